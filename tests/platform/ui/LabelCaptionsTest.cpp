// Editor labels relabelled from a grid layout.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/dataset/MemTable.h"
#include "platform/ui/LabelCaptions.h"

namespace {

using namespace plat::ui;

// Adds no behaviour and has no Q_OBJECT, so its metaObject still says QLabel and a search for
// QLabel children finds it too. The first case expects such a label to keep its caption.
class ClickableLabel : public QLabel {
 public:
  using QLabel::QLabel;
};

TEST(LabelCaptionsTest, RelabelsPlainVisibleLabelsAtEveryDepth) {
  QWidget form;
  auto* tabs = new QTabWidget(&form);
  // Made without a parent; addTab puts it inside the tab widget, so labels in the group box lie
  // several levels below the form.
  auto* page = new QWidget;
  tabs->addTab(page, QStringLiteral("基本信息"));
  auto* group = new QGroupBox(page);

  struct Case {
    const char* name;
    QWidget* parent;
    QString objectName;
    QString caption;
    bool hidden;
    QString expected;
    int pointSize;  // 0: untouched
  };
  // The size goes by the text with its colon: 12 characters and "：" make 13, which gives 7 points,
  // while 12 alone would give 8.
  const QString longCaption = QStringLiteral("往来单位联系人的手机号码");  // 12 characters
  const Case cases[] = {
      {"renamed", &form, "LB_Birthday", QStringLiteral("出生日期："), false, QStringLiteral("生日："), 9},
      {"inside group box in a tab page", group, "LB_Phone", QStringLiteral("电话："), false,
       longCaption + QStringLiteral("："), 7},
      {"seven to twelve characters", group, "LB_Addr", QStringLiteral("地址："), false,
       QStringLiteral("公司详细地址信息："), 8},
      {"column hidden in the layout", &form, "LB_Fax", QStringLiteral("传真："), false, QString(), 9},
      {"excluded by name", &form, "LB_UpdateLog", QStringLiteral("出生日期："), false,
       QStringLiteral("出生日期："), 0},
      {"name holding LB_Fixed", &form, "LB_Fixed_Print", QStringLiteral("出生日期："), false,
       QStringLiteral("出生日期："), 0},
      {"hidden label", &form, "LB_Hidden", QStringLiteral("出生日期："), true, QStringLiteral("出生日期："),
       0},
  };
  QList<QLabel*> labels;
  for (const Case& c : cases) {
    auto* label = new QLabel(c.caption, c.parent);
    label->setObjectName(c.objectName);
    // The form is never shown, so isVisible() is false for every label here. Labels not hidden
    // themselves must be relabelled all the same.
    label->setHidden(c.hidden);
    QFont font = label->font();
    // 12 is none of the sizes the relabelling sets (9, 8, 7), so a label left alone can be told
    // from a changed one.
    font.setPointSize(12);
    label->setFont(font);
    labels << label;
  }
  auto* derived = new ClickableLabel(QStringLiteral("出生日期："), &form);

  // Rows hold captions without the colon: "出生日期：" is matched as "出生日期" and comes back as "生日：". No
  // row exists for "传真", so that label is emptied.
  const QVector<LabelCaptionRow> rows = {
      {QStringLiteral("出生日期"), QStringLiteral("生日")},
      {QStringLiteral("出生日期"), QStringLiteral("不会用到")},  // the first match counts
      {QStringLiteral("电话"), longCaption},
      {QStringLiteral("地址"), QStringLiteral("公司详细地址信息")},
  };
  ApplyLabelCaptions(&form, rows);

  for (int i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(labels[i]->text(), cases[i].expected);
    EXPECT_EQ(labels[i]->font().pointSize(), cases[i].pointSize == 0 ? 12 : cases[i].pointSize);
  }
  EXPECT_EQ(derived->text(), QStringLiteral("出生日期："));
}

TEST(LabelCaptionsTest, ReadsTheLayoutTableAndAClosedOneClearsEveryVisibleLabel) {
  plat::db::MemTable layout;
  layout.SetStructure({{"d_colcaption", plat::db::FieldKind::String},
                       {"m_colcaption", plat::db::FieldKind::String},
                       {"m_colno", plat::db::FieldKind::Integer}});
  QWidget form;
  auto* birthday = new QLabel(QStringLiteral("出生日期："), &form);
  auto* other = new QLabel(QStringLiteral("任意文字"), &form);
  // With no rows nothing matches, so even a text without a colon is cleared.
  ApplyLabelCaptions(&form, layout);  // closed: no rows
  EXPECT_TRUE(birthday->text().isEmpty());
  EXPECT_TRUE(other->text().isEmpty());

  // Values follow the order of SetStructure: the caption to match, the one to show, the number.
  // Both rows match the same label, and the first must win.
  layout.AppendLoadedRow({QStringLiteral("出生日期"), QStringLiteral("生日"), 1});
  layout.AppendLoadedRow({QStringLiteral("出生日期"), QStringLiteral("第二行"), 2});
  layout.OpenLoaded();
  // The closed table emptied this label, and an empty text could no longer match a row.
  birthday->setText(QStringLiteral("出生日期："));
  ApplyLabelCaptions(&form, layout);
  EXPECT_EQ(birthday->text(), QStringLiteral("生日："));
}

TEST(LabelCaptionsTest, PointSizeFollowsTheLength) {
  // Pairs of length and points on both sides of each limit: 6 to 7 drops from 9 to 8, and 12 to 13
  // from 8 to 7.
  const std::pair<int, int> cases[] = {{0, 9}, {6, 9}, {7, 8}, {12, 8}, {13, 7}};
  for (auto [length, size] : cases)
    EXPECT_EQ(LabelPointSizeFor(QString(length, QChar(u'字'))), size) << length;
}

}  // namespace
