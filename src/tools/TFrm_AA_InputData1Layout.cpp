// The wizard's controls: header, the three pages and the footer.
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "tools/TFrm_AA_InputData1.h"

namespace tools {
namespace {

// Rows of a result list as high as their wrapped line: the view asks a row's
// height without a width, so the line's width is the column's. The list
// lays out every row again whenever a row joins it (an import adds one a
// bill), so each line is measured once for a width and kept: a layout then
// measures only the rows that joined since, and a new width measures anew.
class WrappedLineDelegate : public QStyledItemDelegate {
 public:
  // The list is the delegate's QObject parent, so the delegate dies with it and m_list stays valid
  // for the delegate's whole life.
  explicit WrappedLineDelegate(QTreeWidget* list) : QStyledItemDelegate(list), m_list(list) {}
  // Returns the kept size when this text was measured before, otherwise lets the base class
  // measure it with wrapping on and keeps the answer. The view calls this const method during
  // layout, which is why the cache fields are mutable.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int width = m_list->columnWidth(index.column());
    // Kept sizes hold for one width and one font, so a change in either empties the cache before
    // the lookup. A line measured at 300 pixels may need two text lines at 200, and its old height
    // would cut it off.
    if (width != m_width || option.font != m_font) {
      m_sizes.clear();
      m_width = width;
      m_font = option.font;
    }
    // The text alone is the key: rows with the same line share one measurement. Anything else that
    // may alter a row's height, such as an icon or a font set on a single item, would have to join
    // the key.
    const QString text = index.data(Qt::DisplayRole).toString();
    const auto kept = m_sizes.constFind(text);
    if (kept != m_sizes.constEnd()) return *kept;
    QStyleOptionViewItem wrapped = option;
    wrapped.rect = QRect(0, 0, width, 1);  // a valid rectangle: the style wraps
    wrapped.features |= QStyleOptionViewItem::WrapText;
    const QSize size = QStyledItemDelegate::sizeHint(wrapped, index);
    m_sizes.insert(text, size);
    return size;
  }

 private:
  QTreeWidget* m_list;
  // The measured size of each line at m_width in m_font.
  mutable QHash<QString, QSize> m_sizes;
  // No column has a width of -1, so the first call takes the reset branch and records the real
  // width and font.
  mutable int m_width = -1;
  mutable QFont m_font;
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// A label that acts as a link: underlined, hand cursor, a click runs `onClick`.
QLabel* MakeLink(QWidget* parent, const char* name, const QString& text, const QString& color, bool bold) {
  // The label starts empty because its text is HTML that has to be put together first. No handler
  // is attached here: a click on the anchor comes out as QLabel's linkActivated signal, for the
  // caller to connect.
  auto* label = MakeLabel(parent, name, QString());
  // The text is escaped so that an ampersand or angle bracket in it shows as typed instead of
  // being read as markup. All three values go through one arg call, so a percent sign followed by
  // a digit inside a value is not replaced again. With blue and bold the style reads
  // color:blue;font-weight:bold; and without bold just color:blue;
  label->setText(
      QStringLiteral("<a href=\"#\" style=\"color:%1;%2\">%3</a>")
          .arg(color, bold ? QStringLiteral("font-weight:bold;") : QString(), text.toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  // Mouse access alone keeps the text from being selected and leaves the link out of keyboard
  // navigation.
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

// Builds a one-column list whose long lines wrap. Wrapping needs several settings together: word
// wrap, no eliding, rows of differing height, and the delegate that works out each height from the
// column's width.
QTreeWidget* MakeResultList(QWidget* parent, const char* name, const QString& column, QMenu* menu) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setColumnCount(1);
  list->setHeaderLabels({column});
  // A line is read whole where it stands: the column keeps to the list's
  // width and a long line (a bill stored under a new code names both codes)
  // wraps onto the next, never hidden to the side.
  list->header()->setStretchLastSection(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setWordWrap(true);
  list->setTextElideMode(Qt::ElideNone);
  // With uniform heights the view would take one row's height for all rows, and wrapped lines
  // would be cut off.
  list->setUniformRowHeights(false);
  // setItemDelegate takes no ownership; the list frees the delegate as its child. After a width
  // change the queued doItemsLayout below runs once the resize signal has been dealt with, and the
  // delegate then finds the new width and measures again.
  list->setItemDelegate(new WrappedLineDelegate(list));
  // A new width wraps the lines anew.
  QObject::connect(
      list->header(), &QHeaderView::sectionResized, list, [list] { list->doItemsLayout(); },
      Qt::QueuedConnection);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setToolTip(QStringLiteral("单击右键操作更多......"));
  // This policy turns a right click into the customContextMenuRequested signal, which the
  // connection below needs.
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area the signal's point is in viewport coordinates. Mapping it through the list
  // itself would put the menu too high by the header's height.
  QObject::connect(list, &QWidget::customContextMenuRequested, list,
                   [list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
  return list;
}

}  // namespace

// Creates the page without a parent, so nothing owns it until it is placed in one. The controls
// belong to the page and go with it.
void TFrm_AA_InputData1::BuildFilePage() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  auto* grid = new QGridLayout(TabSheet1);
  grid->setContentsMargins(40, 20, 40, 20);
  grid->setVerticalSpacing(8);
  Label3 = MakeLabel(TabSheet1, "Label3", QStringLiteral("1、请选择导入类别："));
  Box_InputFlag = new QComboBox(TabSheet1);
  Box_InputFlag->setObjectName(QStringLiteral("Box_InputFlag"));
  Label4 = MakeLabel(TabSheet1, "Label4", QStringLiteral("2、请选择文件："));
  Label5 = MakeLink(TabSheet1, "Label5", QStringLiteral("查看导入模板"), QStringLiteral("blue"), true);
  Label5->setToolTip(QStringLiteral("查看导入模板"));
  Edit1 = new QLineEdit(TabSheet1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  // The path can be set by code but not typed, so the field shows only what the program put there.
  Edit1->setReadOnly(true);
  SpeedButton1 = new QPushButton(QStringLiteral("选择文件"), TabSheet1);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  // Push buttons in a QDialog are auto-default, so without this Enter could press the file button.
  SpeedButton1->setAutoDefault(false);
  Label6 = MakeLabel(TabSheet1, "Label6", QStringLiteral("3、请选择工作表："));
  Box_Sheet = new QComboBox(TabSheet1);
  Box_Sheet->setObjectName(QStringLiteral("Box_Sheet"));
  LB_ShowExcel =
      MakeLabel(TabSheet1, "LB_ShowExcel",
                QStringLiteral("提醒：可导入Excel 97-2003工作簿(*.xls)和Excel 2007及以上工作簿(*.xlsx)；\n"
                               "工作表的第一行为列标题，从第二行起每行导入一条数据；\n"
                               "加密的工作簿和二进制工作簿(*.xlsb)请先在Excel中另存为普通工作簿。"));
  LB_ShowExcel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  LB_ShowExcel->setWordWrap(true);
  grid->addWidget(Label3, 0, 0, 1, 2);
  grid->addWidget(Box_InputFlag, 1, 0, 1, 2);
  grid->addWidget(Label4, 2, 0);
  grid->addWidget(Label5, 2, 1, Qt::AlignRight);
  grid->addWidget(Edit1, 3, 0);
  grid->addWidget(SpeedButton1, 3, 1);
  grid->addWidget(Label6, 4, 0, 1, 2);
  // Takes column 0 only, so the sheet box lines up with the path field above and leaves the space
  // under the button free.
  grid->addWidget(Box_Sheet, 5, 0);
  grid->addWidget(LB_ShowExcel, 6, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  // Row 7 holds no widget; it takes up the spare height so that rows 0 to 6 stay together at the
  // top.
  grid->setRowStretch(7, 1);
}

// Builds an empty two-column table; its rows are added later, once the columns of a sheet are
// known.
void TFrm_AA_InputData1::BuildMappingPage() {
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* box = new QVBoxLayout(TabSheet2);
  auto* top = new QHBoxLayout;
  Label7 = MakeLabel(TabSheet2, "Label7", QStringLiteral("请选择系统和文件字段进行匹配："));
  Label8 = MakeLabel(TabSheet2, "Label8", QStringLiteral("(带*号的为必选字段)"));
  Label8->setStyleSheet(QStringLiteral("color: red;"));
  top->addWidget(Label7);
  top->addStretch(1);
  top->addWidget(Label8);
  ValueListEditor1 = new QTableWidget(0, 2, TabSheet2);
  ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
  ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("系统字段"), QStringLiteral("文件字段")});
  // Fixed stops the user from dragging the first column, while setColumnWidth below can still set
  // it to 300. The second column takes the rest of the width.
  ValueListEditor1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  ValueListEditor1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ValueListEditor1->setColumnWidth(0, 300);
  ValueListEditor1->verticalHeader()->setVisible(false);
  ValueListEditor1->verticalHeader()->setDefaultSectionSize(24);
  // Blocks typing into the cells themselves; a widget placed in a cell would still work.
  ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
  box->addLayout(top);
  box->addWidget(ValueListEditor1, 1);
}

void TFrm_AA_InputData1::BuildResultsPage() {
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  // The menu has to exist before the two lists, because MakeResultList copies the pointer into its
  // right-click handler. Both lists share this menu, so either export can be chosen from either
  // list.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* n1 = PopupMenu1->addAction(QStringLiteral("导出成功信息(Txt)"));
  n1->setObjectName(QStringLiteral("N1"));
  PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
  QAction* n2 = PopupMenu1->addAction(QStringLiteral("导出未导入信息(Txt)"));
  n2->setObjectName(QStringLiteral("N2"));
  connect(n1, &QAction::triggered, this, &TFrm_AA_InputData1::N1Click);
  connect(n2, &QAction::triggered, this, &TFrm_AA_InputData1::N2Click);

  auto* grid = new QGridLayout(TabSheet3);
  Label9 = MakeLabel(TabSheet3, "Label9", QStringLiteral("以下成功导入的单据："));
  Label10 =
      MakeLabel(TabSheet3, "Label10", QStringLiteral("以下未导入的单据（导入失败或按您的选择未导入）："));
  ListView3 = MakeResultList(TabSheet3, "ListView3", QStringLiteral("已导入"), PopupMenu1);
  ListView2 = MakeResultList(TabSheet3, "ListView2", QStringLiteral("未导入（导入失败或按您的选择未导入）"),
                             PopupMenu1);
  grid->addWidget(Label9, 0, 0);
  grid->addWidget(Label10, 0, 1);
  grid->addWidget(ListView3, 1, 0);
  grid->addWidget(ListView2, 1, 1);
  Label11 = MakeLabel(TabSheet3, "Label11", QString());
  Label11->setWordWrap(true);
  grid->addWidget(Label11, 2, 0, 1, 2);
  // The row with the two lists gets all spare height; the headings and the status line keep their
  // own.
  grid->setRowStretch(1, 1);
}

// Builds the footer in its resting state: progress bar, reading text and stop button hidden, the
// back button disabled. Hidden widgets take no room in the row, and the stretch after the link
// keeps the buttons at the right whichever of them are shown.
QWidget* TFrm_AA_InputData1::BuildFooter() {
  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("Panel_Bottom"));
  footer->setFixedHeight(60);
  auto* row = new QHBoxLayout(footer);
  // The address is only the visible text. The anchor's target is a bare #, so a click handler has
  // to take the address from elsewhere than the link.
  LB_OfficialURL = MakeLink(footer, "LB_OfficialURL", core::WebsiteUrl, QStringLiteral("blue"), false);
  ProgressBar1 = new QProgressBar(footer);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setFixedSize(148, 23);
  ProgressBar1->setVisible(false);
  LB_Reading = MakeLabel(footer, "LB_Reading", QString());
  LB_Reading->setVisible(false);
  BitBtn1 = DialogButton(footer, QStringLiteral("BitBtn1"), QStringLiteral("上一步(&P)"), QSize(90, 36));
  BitBtn1->setEnabled(false);
  BitBtn2 = DialogButton(footer, QStringLiteral("BitBtn2"), QStringLiteral("下一步(&N)"), QSize(90, 36));
  BitBtn3 = DialogButton(footer, QStringLiteral("BitBtn3"), QStringLiteral("停止导入(&T)"), QSize(100, 36));
  BitBtn3->setVisible(false);
  BitBtn4 = DialogButton(footer, QStringLiteral("BitBtn4"), QStringLiteral("退出(&C)"), QSize(90, 36));
  row->addWidget(LB_OfficialURL);
  row->addStretch(1);
  row->addWidget(LB_Reading);
  row->addWidget(ProgressBar1);
  row->addWidget(BitBtn3);
  row->addWidget(BitBtn1);
  row->addWidget(BitBtn2);
  row->addWidget(BitBtn4);
  return footer;
}

}  // namespace tools
