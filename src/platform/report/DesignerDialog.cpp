/*
 * Edits a TfrxReport in place through a graphics scene built from the report's objects. The add
 * tools and field drops hand new objects to a band through Place, which rebuilds the scene;
 * selection changes in the scene feed the property panel, and edits in the panel come back through
 * its Changed callback. Scene items hold plain pointers to report objects, so adding or deleting
 * an object must be followed by BuildScene, and m_rebuilding mutes selection handling meanwhile.
 * The report is held by reference and must outlive the dialog.
 */
#include "platform/report/DesignerDialog.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/img/Image.h"
#include "platform/report/DesignerItems.h"
#include "platform/report/PropertyPanel.h"
#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/report/TfrxReport.h"
#include "platform/report/TfrxViews.h"
#include "platform/ui/Prompts.h"

namespace plat::report {

namespace {

// Vertical space between two band strips on the canvas; it is no part of the report's own
// measures.
constexpr double kBandGap = 8;
// Item data slot for the drop expression, set on field items only; dataset nodes leave it empty.
constexpr int kFieldRole = Qt::UserRole + 1;

// Field items carry the expression they drop.
class FieldListTree : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;

 protected:
  // The caller owns the returned object. Only the first item is carried, as plain text, because
  // text is what DesignerView accepts.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    auto* data = new QMimeData;
    if (!items.isEmpty()) data->setText(items.first()->data(0, kFieldRole).toString());
    return data;
  }
};

// Accepts fields dropped from the field list.
class DesignerView : public QGraphicsView {
 public:
  DesignerView(QGraphicsScene* scene, DesignerDialog* dialog) : QGraphicsView(scene), m_dialog(dialog) {
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasText()) e->acceptProposedAction();
  }
  // The base view would pass the move to the scene, whose items accept no drops, and the drag
  // would be refused on the way.
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (e->mimeData()->hasText()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    const QString text = e->mimeData()->text();
    if (text.isEmpty()) return;
    // The event gives viewport pixels, while DropField looks items up in scene coordinates, so
    // scrolling must be taken out first.
    m_dialog->DropField(text, mapToScene(e->position().toPoint()));
    e->acceptProposedAction();
  }

 private:
  DesignerDialog* m_dialog;
};

// Gives a report without pages something to edit. The data band is bound to the first dataset if
// there is one; otherwise it stays unbound and can be set later.
void MakeDefaultTemplate(TfrxReport& report) {
  TfrxPage* page = report.AddPage();
  page->PaperSize = 9;
  TfrxBand* title = report.AddBand(page, QStringLiteral("TfrxReportTitle"));
  title->Name = QStringLiteral("ReportTitle1");
  title->Height = 60;
  TfrxBand* master = report.AddBand(page, QStringLiteral("TfrxMasterData"));
  master->Name = QStringLiteral("MasterData1");
  master->Height = 24;
  const QStringList datasets = report.DatasetUserNames();
  if (!datasets.isEmpty()) master->DataSetName = datasets.first();
  TfrxBand* footer = report.AddBand(page, QStringLiteral("TfrxPageFooter"));
  footer->Name = QStringLiteral("PageFooter1");
  footer->Height = 30;
}

QToolButton* Tool(QWidget* parent, QHBoxLayout* bar, const QString& text) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setMinimumWidth(64);
  bar->addWidget(button);
  return button;
}

}  // namespace

DesignerDialog::DesignerDialog(TfrxReport& report, QWidget* parent) : QDialog(parent), m_report(report) {
  setWindowTitle(QStringLiteral("报表设计"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(1200, 800);
  if (m_report.PagesCount() == 0) MakeDefaultTemplate(m_report);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* bar = new QHBoxLayout;
  // No band is passed, so TargetBand picks one from the current selection.
  connect(Tool(this, bar, QStringLiteral("添加文本")), &QToolButton::clicked, this,
          [this] { Select(AddMemo()); });
  connect(Tool(this, bar, QStringLiteral("添加图片")), &QToolButton::clicked, this, [this] {
    const QStringList files =
        ui::Prompt::OpenFiles(QStringLiteral("图片|*.png;*.jpg;*.jpeg;*.bmp;*.gif"), false);
    if (!files.isEmpty()) Select(AddPicture(nullptr, files.first()));
  });
  connect(Tool(this, bar, QStringLiteral("添加线条")), &QToolButton::clicked, this,
          [this] { Select(AddLine()); });
  connect(Tool(this, bar, QStringLiteral("删除")), &QToolButton::clicked, this, [this] { DeleteSelected(); });
  bar->addSpacing(16);
  connect(Tool(this, bar, QStringLiteral("预览")), &QToolButton::clicked, this, [this] { Preview(); });
  connect(Tool(this, bar, QStringLiteral("保存")), &QToolButton::clicked, this, [this] { Save(); });
  bar->addSpacing(16);
  m_pages = new QComboBox(this);
  // Filled before the signal is connected: the first addItem makes index 0 current and would
  // otherwise run BuildScene while m_scene is still null.
  for (int i = 0; i < m_report.PagesCount(); ++i) m_pages->addItem(m_report.Pages(i)->Name);
  connect(m_pages, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The combo reports -1 when nothing is current; qMax turns that into page 0.
    m_pageIndex = qMax(0, i);
    BuildScene();
  });
  bar->addWidget(m_pages);
  bar->addStretch(1);
  // Closing takes nothing back: edits have already gone into the report object, saved or not.
  connect(Tool(this, bar, QStringLiteral("关闭")), &QToolButton::clicked, this, &QDialog::reject);
  layout->addLayout(bar);

  auto* splitter = new QSplitter(this);
  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* fieldBox = new QGroupBox(QStringLiteral("数据字段（拖到文本或数据区）"), left);
  auto* fieldLayout = new QVBoxLayout(fieldBox);
  m_fields = new FieldListTree(fieldBox);
  m_fields->setHeaderHidden(true);
  m_fields->setDragEnabled(true);
  m_fields->setDragDropMode(QAbstractItemView::DragOnly);
  fieldLayout->addWidget(m_fields);
  leftLayout->addWidget(fieldBox, 1);
  auto* functionBox = new QGroupBox(QStringLiteral("函数"), left);
  auto* functionLayout = new QVBoxLayout(functionBox);
  m_functions = new QTreeWidget(functionBox);
  m_functions->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("说明")});
  m_functions->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  functionLayout->addWidget(m_functions);
  leftLayout->addWidget(functionBox, 1);

  m_scene = new QGraphicsScene(this);
  m_view = new DesignerView(m_scene, this);
  m_view->setBackgroundBrush(QColor(0xe8, 0xe8, 0xe8));
  m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  splitter->addWidget(left);
  splitter->addWidget(m_view);
  auto* scroll = new QScrollArea(splitter);
  m_properties = new PropertyPanel(scroll);
  scroll->setWidget(m_properties);
  scroll->setWidgetResizable(true);
  splitter->addWidget(scroll);
  // Index 1 is the view, so extra width goes to the canvas and the side panes keep theirs.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({300, 620, 280});
  layout->addWidget(splitter, 1);

  // A band's height moves the strips below it, so a band edit rebuilds everything; that loses the
  // selection, which Select restores so the panel keeps showing the band. For an object it is
  // enough to refresh its own item.
  m_properties->Changed = [this](TfrxComponent* object) {
    if (auto* band = dynamic_cast<TfrxBand*>(object)) {
      BuildScene();
      Select(band);
    } else if (ObjectItem* item = ItemOf(object)) {
      item->Sync();
    }
  };
  connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] { SelectionChanged(); });
  FillFields();
  FillFunctions();
  BuildScene();
}

DesignerDialog::~DesignerDialog() {
  m_rebuilding = true;  // the scene goes first: no selection callbacks into a half-destroyed dialog
  m_scene->clear();
}

TfrxPage* DesignerDialog::Page() const { return m_report.Pages(m_pageIndex); }

QString DesignerDialog::FieldExpression(const QString& dataset, const QString& field) {
  return QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
}

void DesignerDialog::FillFields() {
  m_fields->clear();
  for (const QString& name : m_report.DatasetUserNames()) {
    auto* top = new QTreeWidgetItem(m_fields, {name});
    // Without the selectable and drag flags a dataset node cannot be dragged; only its fields can.
    top->setFlags(Qt::ItemIsEnabled);
    db::MemTable* table = m_report.Dataset(name);
    QStringList fields;
    if (table) {
      // An open table is asked for its field names; a closed one still knows its structure, so
      // fields can be placed before any data is loaded. A dataset name without a table gives a
      // node with no children.
      if (table->Active()) {
        fields = table->FieldNames();
      } else {
        for (const auto& def : table->Structure()) fields << def.name;
      }
    }
    for (const QString& field : fields) {
      auto* item = new QTreeWidgetItem(top, {field});
      item->setData(0, kFieldRole, FieldExpression(name, field));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    top->setExpanded(true);
  }
}

void DesignerDialog::FillFunctions() {
  m_functions->clear();
  QHash<QString, QTreeWidgetItem*> categories;
  for (const ReportFunction& f : m_report.Functions().Functions()) {
    // A reference into the hash: a new category starts as a null pointer, and assigning to it
    // below stores the node for later functions of the same category.
    QTreeWidgetItem*& category = categories[f.category];
    if (!category) {
      category = new QTreeWidgetItem(m_functions, {f.category});
      category->setExpanded(true);
    }
    // A function registered without a name is listed by its declaration instead.
    auto* item = new QTreeWidgetItem(category, {f.name.isEmpty() ? f.declaration : f.name, f.description});
    item->setToolTip(0, f.declaration);
    item->setToolTip(1, f.description);
  }
}

// Throws all items away and lays out the current page again, one strip per band with its objects
// as child items. Pointers to ObjectItem or BandStrip taken before this call are dangling after
// it, so callers keep the report object and look its item up again. The selection is lost too.
void DesignerDialog::BuildScene() {
  // Clearing and refilling may change the selection; the flag keeps SelectionChanged from running
  // on a half-built scene.
  m_rebuilding = true;
  m_scene->clear();
  TfrxPage* page = Page();
  double y = 0;
  if (page) {
    const double width = page->PrintableWidth();
    for (const auto& child : page->Children()) {
      auto* band = dynamic_cast<TfrxBand*>(child.get());
      if (!band) continue;
      auto* strip = new BandStrip(band, width);
      strip->setPos(0, y);
      m_scene->addItem(strip);
      // The strip as parent owns the item: it enters the scene with the strip, is placed relative
      // to it and is deleted with it.
      for (const auto& object : band->Children()) new ObjectItem(object.get(), strip);
      // With a caption of 18 and a gap of 8, a first band of height 60 fills 0 to 78, so the next
      // strip starts at 86.
      y += strip->rect().height() + kBandGap;
    }
    m_scene->setSceneRect(-20, -20, width + 40, y + 40);
  }
  for (QGraphicsItem* item : m_scene->items())
    if (auto* object = dynamic_cast<ObjectItem*>(item))
      object->Changed = [this](ObjectItem* changed) {
        // After a mouse move or resize the panel is reloaded only if it shows that very object, so
        // its figures follow the item.
        if (m_properties->Object() == changed->Object())
          m_properties->SetObject(changed->Object(), m_report.DatasetUserNames());
      };
  // Must be reset before the call, since SelectionChanged returns at once while it is set; the
  // call then empties the panel, as nothing is selected yet.
  m_rebuilding = false;
  SelectionChanged();
}

// Searches the scene, which holds the current page only: an object on another page gives null. The
// result lives until the next BuildScene.
ObjectItem* DesignerDialog::ItemOf(TfrxComponent* object) const {
  for (QGraphicsItem* item : m_scene->items())
    if (auto* o = dynamic_cast<ObjectItem*>(item); o && o->Object() == object) return o;
  return nullptr;
}

BandStrip* DesignerDialog::StripOf(TfrxBand* band) const {
  for (QGraphicsItem* item : m_scene->items())
    if (auto* s = dynamic_cast<BandStrip*>(item); s && s->Band() == band) return s;
  return nullptr;
}

// Null, or an object without an item in the scene, just leaves nothing selected. The panel follows
// through the scene's selection signal, not from here.
void DesignerDialog::Select(TfrxComponent* object) {
  m_scene->clearSelection();
  if (!object) return;
  if (ObjectItem* item = ItemOf(object))
    item->setSelected(true);
  else if (auto* band = dynamic_cast<TfrxBand*>(object); band && StripOf(band))
    StripOf(band)->setSelected(true);
}

// With several items selected the scene gives them in no set order, so the answer is one of them,
// not the first one clicked.
TfrxComponent* DesignerDialog::Selected() const {
  for (QGraphicsItem* item : m_scene->selectedItems()) {
    if (auto* o = dynamic_cast<ObjectItem*>(item)) return o->Object();
    if (auto* s = dynamic_cast<BandStrip*>(item)) return s->Band();
  }
  return nullptr;
}

void DesignerDialog::SelectionChanged() {
  if (m_rebuilding) return;
  m_properties->SetObject(Selected(), m_report.DatasetUserNames());
}

// Picks the band for a new object: the one given, else the selected band, else the band owning the
// selected object, else the page's first band. Null is left for a page without bands, and the add
// tools pass that on.
TfrxBand* DesignerDialog::TargetBand(TfrxBand* band) const {
  if (band) return band;
  TfrxComponent* selected = Selected();
  if (auto* b = dynamic_cast<TfrxBand*>(selected)) return b;
  if (selected) {
    if (auto* b = dynamic_cast<TfrxBand*>(selected->Owner())) return b;
  }
  if (TfrxPage* page = Page())
    for (const auto& child : page->Children())
      if (auto* b = dynamic_cast<TfrxBand*>(child.get())) return b;
  return nullptr;
}

// Common end of the add tools. The band takes ownership through Adopt; with no band to take it,
// the object is destroyed here and null is returned. The rebuild gives the object its item, so
// callers can only Select it after this.
TfrxComponent* DesignerDialog::Place(std::unique_ptr<TfrxComponent> object, TfrxBand* band) {
  TfrxBand* target = TargetBand(band);
  if (!target) return nullptr;
  TfrxComponent* placed = target->Adopt(std::move(object));
  placed->CreateUniqueName();
  BuildScene();
  return placed;
}

// The band is settled first because the memo's constructor takes it; handing it on makes
// TargetBand in Place return it unchanged.
TfrxComponent* DesignerDialog::AddMemo(TfrxBand* band, const QPointF& at, const QString& text) {
  TfrxBand* target = TargetBand(band);
  if (!target) return nullptr;
  auto memo = std::make_unique<TfrxMemoView>(target);
  // The point counts from the band's body, below the caption, as Left and Top do.
  memo->SetBounds(at.x(), at.y(), 120, 20);
  memo->SetMemoText(text.isEmpty() ? QStringLiteral("文本") : text);
  return Place(std::move(memo), target);
}

TfrxComponent* DesignerDialog::AddPicture(TfrxBand* band, const QString& path) {
  auto pic = std::make_unique<TfrxPictureView>();
  pic->SetBounds(8, 4, 80, 60);
  if (!path.isEmpty()) pic->Picture = img::Load(path);
  return Place(std::move(pic), band);
}

TfrxComponent* DesignerDialog::AddLine(TfrxBand* band) {
  auto line = std::make_unique<TfrxLineView>();
  // Height 0 makes a level line; ObjectItem widens its own rect so that the line can still be
  // clicked.
  line->SetBounds(8, 4, 200, 0);
  return Place(std::move(line), band);
}

// Bands are left alone here; only objects inside them can be deleted.
void DesignerDialog::DeleteSelected() {
  TfrxComponent* selected = Selected();
  if (!selected || dynamic_cast<TfrxBand*>(selected) || !selected->Owner()) return;
  // The panel lets go first, so it holds no pointer to the object once the owner has released it.
  m_properties->SetObject(nullptr, {});
  selected->Owner()->Release(selected);
  BuildScene();
}

TfrxComponent* DesignerDialog::DropField(const QString& expression, const QPointF& scenePos) {
  // Items come topmost first and children lie above their parent, so a text wins over the band
  // under it. Over a picture, line or shape the loop goes on to the strip, and a new text is made
  // on top.
  for (QGraphicsItem* item : m_scene->items(scenePos)) {
    if (auto* o = dynamic_cast<ObjectItem*>(item)) {
      auto* memo = dynamic_cast<TfrxMemoView*>(o->Object());
      if (!memo) continue;
      // The lines are joined into one string, so the expression lands at the end of the last line
      // rather than on a new one.
      memo->SetMemoText(memo->Lines.join(QStringLiteral("\r\n")) + expression);
      o->Sync();
      Select(memo);
      m_properties->SetObject(memo, m_report.DatasetUserNames());
      return memo;
    }
    if (auto* strip = dynamic_cast<BandStrip*>(item)) {
      const QPointF local = strip->mapFromScene(scenePos);
      // Turns the strip position into one in the band's body, on whole units. A drop at (12.4, 28)
      // gives (12, 10); one on the caption at y 5 would give -13 and is held at 0.
      const QPointF at(qMax(0.0, std::round(local.x())),
                       qMax(0.0, std::round(local.y() - BandStrip::kCaptionHeight)));
      TfrxComponent* memo = AddMemo(strip->Band(), at, expression);
      // AddMemo has rebuilt the scene, so strip and item point to deleted items by now; only the
      // memo may be used, and the loop must end here.
      Select(memo);
      return memo;
    }
  }
  return nullptr;
}

// Asks for a path only if the report has none yet. False means cancelled or not written.
bool DesignerDialog::Save() {
  QString path = m_report.FileName;
  if (path.isEmpty()) {
    const ui::SaveChoice choice =
        ui::Prompt::SaveFile(QString(), QStringLiteral("报表文件|*.fr3"), QStringLiteral("fr3"));
    if (!choice.accepted || choice.path.isEmpty()) return false;
    path = choice.path;
  }
  try {
    m_report.SaveToFile(path);
    // Set only once the write has gone through: if SaveToFile throws on a first save, the next
    // attempt asks for a path again.
    m_report.FileName = path;
    return true;
  } catch (const AppException& e) {
    ui::Prompt::Info(e.Message());
    return false;
  }
}

// An AppException raised while the report runs ends in a message, and the designer stays open with
// its edits.
void DesignerDialog::Preview() {
  try {
    m_report.ShowReport(this);
  } catch (const AppException& e) {
    ui::Prompt::Info(e.Message());
  }
}

}  // namespace plat::report
