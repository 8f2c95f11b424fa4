/*
 * Shows the report's prepared pages one at a time, with buttons for paging and printing and a box
 * for the zoom. Page and zoom changes are clamped first and then go through Refresh, which passes
 * the current page to the drawing widget and brings the label and buttons into line. The drawing
 * itself is left to PageRenderer, with the widget supplying the desk, the shadow and the scale.
 * The page list is read in place, so it has to stay alive while the dialog shows it.
 */
#include "platform/report/PreviewDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/base/AppException.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/TfrxReport.h"
#include "platform/ui/Prompts.h"

namespace plat::report {

// One prepared page drawn at the dialog's zoom, on a grey desk with a shadow.
class PreviewPage : public QWidget {
 public:
  explicit PreviewPage(QWidget* parent) : QWidget(parent) {}
  // Keeps the pointer without copying the page. The fixed size is what the scroll area measures
  // for its scroll bars: a page 800 pixels wide at the current scale makes the widget 832 wide.
  // Without a page a small grey area remains.
  void SetPage(const PreparedPage* page, double zoom) {
    m_page = page;
    m_zoom = zoom;
    const QSizeF size = page ? page->size * Scale() : QSizeF(200, 200);
    setFixedSize(qRound(size.width()) + 2 * kMargin, qRound(size.height()) + 2 * kMargin);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    if (!m_page) return;
    const QSizeF size = m_page->size * Scale();
    const QRectF sheet(kMargin, kMargin, size.width(), size.height());
    painter.fillRect(sheet.translated(4, 4), QColor(0x40, 0x40, 0x40));
    painter.fillRect(sheet, Qt::white);
    // Moving before scaling keeps the margin at 16 pixels for every zoom and in step with the
    // sheet filled above; the other way round it would grow with the page.
    painter.translate(kMargin, kMargin);
    painter.scale(Scale(), Scale());
    PageRenderer::Paint(painter, *m_page);
  }

 private:
  static constexpr int kMargin = 16;
  // Widget pixels per report unit. With 96 units per inch, a 120 dpi screen at 125% gives 1.25 *
  // 120 / 96 = 1.5625.
  double Scale() const { return m_zoom * logicalDpiX() / kUnitsPerInch; }
  const PreparedPage* m_page = nullptr;
  double m_zoom = 1;
};

PreviewDialog::PreviewDialog(TfrxReport& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_pages(report.Prepared()) {
  setWindowTitle(QStringLiteral("打印预览"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(960, 760);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QWidget(this);
  // AddButton appends to this layout, so it must exist before the first button; the order of the
  // calls below is the order on the bar.
  m_bar = new QHBoxLayout(bar);
  m_bar->setContentsMargins(6, 4, 6, 4);
  m_print = AddButton(QStringLiteral("打印"), &PreviewDialog::PrintPages);
  m_bar->addSpacing(12);
  m_first = AddButton(QStringLiteral("首页"), &PreviewDialog::FirstPage);
  m_prior = AddButton(QStringLiteral("上一页"), &PreviewDialog::PriorPage);
  m_pageLabel = new QLabel(bar);
  m_pageLabel->setMinimumWidth(110);
  m_pageLabel->setAlignment(Qt::AlignCenter);
  m_bar->addWidget(m_pageLabel);
  m_next = AddButton(QStringLiteral("下一页"), &PreviewDialog::NextPage);
  m_last = AddButton(QStringLiteral("末页"), &PreviewDialog::LastPage);
  m_bar->addSpacing(12);
  m_bar->addWidget(new QLabel(QStringLiteral("缩放："), bar));
  m_zoomBox = new QComboBox(bar);
  for (int percent : {50, 75, 100, 125, 150, 200})
    m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
  // Entry 2 is 100%. It is chosen before the signal is connected because SetZoom leads to Refresh,
  // which uses the page widget that is created further down.
  m_zoomBox->setCurrentIndex(2);
  connect(m_zoomBox, &QComboBox::currentIndexChanged, this,
          [this](int i) { SetZoom(m_zoomBox->itemData(i).toDouble()); });
  m_bar->addWidget(m_zoomBox);
  m_bar->addStretch(1);
  AddButton(QStringLiteral("关闭"), &QDialog::reject);
  layout->addWidget(bar);
  m_scroll = new QScrollArea(this);
  m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_scroll->setBackgroundRole(QPalette::Dark);
  m_view = new PreviewPage(m_scroll);
  m_scroll->setWidget(m_view);
  layout->addWidget(m_scroll, 1);
  // Comes last, as it touches the label, the buttons and the page widget.
  Refresh();
}

PreviewDialog::~PreviewDialog() = default;

QToolButton* PreviewDialog::AddButton(const QString& text, void (PreviewDialog::*slot)()) {
  auto* button = new QToolButton(this);
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setMinimumWidth(56);
  connect(button, &QToolButton::clicked, this, slot);
  m_bar->addWidget(button);
  return button;
}

int PreviewDialog::PageCount() const { return int(m_pages->size()); }

void PreviewDialog::ShowPage(int index) {
  // Out-of-range requests land on the nearest page: with 5 pages, -1 gives 0 and 9 gives 4. With
  // no pages the inner qMax keeps the upper bound at 0 instead of -1.
  m_page = qBound(0, index, qMax(0, PageCount() - 1));
  Refresh();
}

void PreviewDialog::SetZoom(double zoom) {
  m_zoom = qBound(0.1, zoom, 8.0);
  Refresh();
}

void PreviewDialog::Refresh() {
  const int count = PageCount();
  // The count is tested before indexing, because page index 0 also stands for an empty list.
  m_view->SetPage(count ? &(*m_pages)[std::size_t(m_page)] : nullptr, m_zoom);
  m_pageLabel->setText(count ? QStringLiteral("第 %1 / %2 页").arg(m_page + 1).arg(count)
                             : QStringLiteral("无页面"));
  m_first->setEnabled(m_page > 0);
  m_prior->setEnabled(m_page > 0);
  // On the last page the index plus one equals the count, which disables both forward buttons; an
  // empty list disables them too.
  m_next->setEnabled(m_page + 1 < count);
  m_last->setEnabled(m_page + 1 < count);
  m_print->setEnabled(count > 0);
}

void PreviewDialog::PrintPages() {
  // A copy, so forcing the dialog on leaves the report's own options as they were.
  PrintOptions options = m_report.PrintOptions;
  options.ShowDialog = true;  // printing from the preview lets the user choose
  try {
    // The whole page list is handed over, not just the page on view. An AppException ends in a
    // message and the preview stays open.
    ReportPrinter::Print(*m_pages, options, this);
  } catch (const AppException& e) {
    ui::Prompt::Info(e.Message());
  }
}

}  // namespace plat::report

#include "moc_PreviewDialog.cpp"
