/*
 * Shows one report object in a form of editors and writes edits straight back into it. SetObject
 * takes the object and the dataset names, Load copies the object into the widgets, and a change
 * signal from a widget runs Store, which copies the whole form back and calls Changed. The
 * m_loading flag keeps the two directions apart: filling a widget fires the same signals as typing
 * does, so Store must stay idle until Load is done. Fonts take their own path through ChooseFont.
 * The panel holds a bare pointer and does not own the object.
 */
#include "platform/report/PropertyPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/ui/RunModal.h"

namespace plat::report {

namespace {

// One decimal is kept, so a Left of 12.34 shows as 12.3 and the next Store writes 12.3 to the
// object.
QDoubleSpinBox* Spin(QWidget* parent) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setRange(-10000, 10000);
  spin->setDecimals(1);
  return spin;
}

QString FontText(const ReportFont& f) {
  QString text = QStringLiteral("%1, %2").arg(f.family).arg(f.size);
  if (f.bold) text += QStringLiteral(", 粗体");
  if (f.italic) text += QStringLiteral(", 斜体");
  return text;
}

}  // namespace

PropertyPanel::PropertyPanel(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  outer->addLayout(form);
  outer->addStretch(1);
  m_class = new QLabel(this);
  form->addRow(QStringLiteral("类型："), m_class);
  m_name = new QLineEdit(this);
  form->addRow(QStringLiteral("名称："), m_name);
  m_text = new QPlainTextEdit(this);
  m_text->setMaximumHeight(90);
  form->addRow(QStringLiteral("文本："), m_text);
  m_font = new QPushButton(this);
  form->addRow(QStringLiteral("字体："), m_font);
  m_hAlign = new QComboBox(this);
  // Entry order must match the values of HAlign, and below of VAlign, because Load and Store cast
  // between index and enum.
  m_hAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中"),
                      QStringLiteral("两端对齐")});
  form->addRow(QStringLiteral("水平对齐："), m_hAlign);
  m_vAlign = new QComboBox(this);
  m_vAlign->addItems({QStringLiteral("顶端"), QStringLiteral("底端"), QStringLiteral("居中")});
  form->addRow(QStringLiteral("垂直对齐："), m_vAlign);
  m_frame = new QCheckBox(QStringLiteral("四周边框"), this);
  form->addRow(QStringLiteral("边框："), m_frame);
  m_autoWidth = new QCheckBox(QStringLiteral("按文字调整宽度"), this);
  form->addRow(QString(), m_autoWidth);
  m_left = Spin(this);
  m_top = Spin(this);
  m_width = Spin(this);
  m_height = Spin(this);
  form->addRow(QStringLiteral("左："), m_left);
  form->addRow(QStringLiteral("上："), m_top);
  form->addRow(QStringLiteral("宽："), m_width);
  form->addRow(QStringLiteral("高："), m_height);
  m_visible = new QCheckBox(QStringLiteral("可见"), this);
  form->addRow(QString(), m_visible);
  m_dataset = new QComboBox(this);
  form->addRow(QStringLiteral("数据集："), m_dataset);

  // The name is stored once editing ends, while the text is stored on each change.
  connect(m_name, &QLineEdit::editingFinished, this, [this] { Store(); });
  connect(m_text, &QPlainTextEdit::textChanged, this, [this] { Store(); });
  connect(m_font, &QPushButton::clicked, this, [this] { ChooseFont(); });
  for (QComboBox* box : {m_hAlign, m_vAlign, m_dataset})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Store(); });
  for (QCheckBox* box : {m_frame, m_visible, m_autoWidth})
    connect(box, &QCheckBox::toggled, this, [this] { Store(); });
  for (QDoubleSpinBox* spin : {m_left, m_top, m_width, m_height})
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { Store(); });
  SetObject(nullptr, {});
}

void PropertyPanel::SetObject(TfrxComponent* object, const QStringList& datasets) {
  m_object = object;
  // m_object already points to the new object here, so a Store set off by refilling the list would
  // overwrite it with the old object's values.
  m_loading = true;
  m_dataset->clear();
  // Index 0 is the blank entry, which stands for a band with no dataset.
  m_dataset->addItem(QString());
  m_dataset->addItems(datasets);
  m_loading = false;
  Load();
}

void PropertyPanel::Load() {
  m_loading = true;
  auto* memo = dynamic_cast<TfrxMemoView*>(m_object);
  auto* band = dynamic_cast<TfrxBand*>(m_object);
  for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_left, m_top, m_width, m_height, m_visible})
    w->setEnabled(m_object != nullptr);
  for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_font, m_hAlign, m_vAlign, m_frame, m_autoWidth})
    w->setEnabled(memo != nullptr);
  m_dataset->setEnabled(band != nullptr);
  // For a band only the height stays editable, which narrows the enabling above.
  m_left->setEnabled(m_object && !band);
  m_top->setEnabled(m_object && !band);
  m_width->setEnabled(m_object && !band);
  m_class->setText(m_object ? m_object->ClassName() : QString());
  m_name->setText(m_object ? m_object->Name : QString());
  m_left->setValue(m_object ? m_object->Left : 0);
  m_top->setValue(m_object ? m_object->Top : 0);
  m_width->setValue(m_object ? m_object->Width : 0);
  m_height->setValue(m_object ? m_object->Height : 0);
  m_visible->setChecked(m_object && m_object->Visible);
  m_text->setPlainText(memo ? memo->Lines.join(u'\n') : QString());
  m_font->setText(memo ? FontText(memo->Font) : QString());
  m_hAlign->setCurrentIndex(memo ? int(memo->HAlign) : 0);
  m_vAlign->setCurrentIndex(memo ? int(memo->VAlign) : 0);
  m_frame->setChecked(memo && memo->Frame.lines == FrameAll);
  m_autoWidth->setChecked(memo && memo->AutoWidth);
  // findText gives -1 for a name not in the list, and that becomes the blank entry 0.
  m_dataset->setCurrentIndex(band ? qMax(0, m_dataset->findText(band->DataSetName)) : 0);
  m_loading = false;
}

void PropertyPanel::Store() {
  if (m_loading || !m_object) return;
  // A blank name is ignored and the object keeps its old one.
  if (!m_name->text().trimmed().isEmpty()) m_object->Name = m_name->text().trimmed();
  m_object->Visible = m_visible->isChecked();
  m_object->Height = m_height->value();
  if (auto* band = dynamic_cast<TfrxBand*>(m_object)) {
    band->DataSetName = m_dataset->currentText();
  } else {
    m_object->SetBounds(m_left->value(), m_top->value(), m_width->value(), m_height->value());
  }
  if (auto* memo = dynamic_cast<TfrxMemoView*>(m_object)) {
    memo->SetMemoText(m_text->toPlainText());
    memo->HAlign = HAlign(m_hAlign->currentIndex());
    memo->VAlign = VAlign(m_vAlign->currentIndex());
    // Unchecking removes only a full frame. With just left and top lines the box is already
    // unchecked, and the partial frame survives edits to other fields.
    if (m_frame->isChecked())
      memo->Frame.lines = FrameAll;
    else if (memo->Frame.lines == FrameAll)
      memo->Frame.lines = 0;
    memo->AutoWidth = m_autoWidth->isChecked();
  }
  if (Changed) Changed(m_object);
}

void PropertyPanel::ChooseFont() {
  auto* memo = dynamic_cast<TfrxMemoView*>(m_object);
  if (!memo) return;
  QFont current(memo->Font.family);
  current.setPointSizeF(memo->Font.size);
  current.setBold(memo->Font.bold);
  current.setItalic(memo->Font.italic);
  QFontDialog dialog(current, this);
  dialog.setWindowTitle(QStringLiteral("字体"));
  if (ui::RunModal(&dialog) != QDialog::Accepted) return;
  const QFont chosen = dialog.selectedFont();
  memo->Font.family = chosen.family();
  memo->Font.size = chosen.pointSizeF();
  memo->Font.bold = chosen.bold();
  memo->Font.italic = chosen.italic();
  memo->Font.underline = chosen.underline();
  // Layout uses the container's font while ParentFont is set, so the chosen font shows only once
  // it is off.
  memo->ParentFont = false;
  // Load refreshes the font button without running Store, so Changed has to be called here.
  Load();
  if (Changed) Changed(m_object);
}

}  // namespace plat::report
