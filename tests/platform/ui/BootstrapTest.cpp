// Process set-up and the guard around event dispatch.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/base/AppException.h"
#include "platform/ui/Bootstrap.h"
#include "platform/ui/ButtonEnterKey.h"
#include "platform/ui/EventDispatchGuard.h"
#include "platform/ui/FileListFormats.h"
#include "platform/ui/ScriptedPrompts.h"
#include "support/MissingTool.h"

namespace {

using namespace plat::ui;

// Both locale halves, the C library's and Qt's, are first turned to German, where 1.5 is written
// "1,5". FixProcessFormats must then bring back the decimal point in printf as well as in a
// default-constructed QLocale.
TEST(BootstrapTest, NumbersStayInTheCFormatUnderAnotherLocale) {
  // Copied into a string because setlocale returns a pointer to storage that a later call may
  // overwrite, and the name is needed again at the end.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // A null result means the locale does not exist and the C library kept its old one, so the
  // snprintf check below then runs without a German starting point.
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  QLocale::setDefault(QLocale(QLocale::German));
  FixProcessFormats();
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_STREQ(text, "1.5");
  EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1.5"));
  EXPECT_EQ(QLocale().toString(1234567.25, 'f', 2), QStringLiteral("1234567.25"));  // no group separators
  bool ok = true;
  // Reading is as strict as writing: a number with a group comma must be refused, not quietly read
  // as 1234.5.
  QLocale().toDouble(QStringLiteral("1,234.5"), &ok);
  EXPECT_FALSE(ok);
  // Locales belong to the whole process, so they are put back for the cases that follow. The
  // checks above are all EXPECT, which lets a failing run reach this point too.
  std::setlocale(LC_ALL, before.c_str());
  QLocale::setDefault(QLocale::c());
  // setup.sh generates the locale, so under CI the C library's half must have run too.
  if (!german && testsupport::RunsUnderCi())
    ADD_FAILURE() << "de_DE.UTF-8 is not installed (scripts/setup.sh makes it)";
  if (!german) GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; only Qt's locale was switched";
}

TEST(BootstrapTest, QtTranslationsLoadWhenInstalledAndMissingOnesAreReported) {
  EXPECT_FALSE(LoadQtTranslations(*QCoreApplication::instance(), QStringLiteral("xx_XX")));
  const bool loaded = LoadQtTranslations(*QCoreApplication::instance());
  if (!loaded) SKIP_OR_FAIL_MISSING_TOOL() << "qtbase_zh_CN.qm is not installed";
  // translate returns its source text when no catalogue has an entry, so Chinese here shows that
  // the loaded file is really in use by the application.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

// Run with LANG=de_DE.UTF-8 as well (ctest "plat_ui_tests_de_DE"): Qt's own
// texts stay Chinese and the program's formats stay its own.
class WidgetLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FixProcessFormats();
    LoadQtTranslations(*QCoreApplication::instance());
  }
  // Undoes just the default QLocale; whatever else SetUp changed stays in force for later cases.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(WidgetLocaleTest, CalendarsOfDateBoxesSpeakChinese) {
  LoadQtTranslations(*QCoreApplication::instance());
  QDateEdit edit;
  // Needed before calendarWidget(), which gives null for a box without a calendar popup.
  edit.setCalendarPopup(true);
  edit.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  edit.setDate(QDate(2026, 2, 17));
  EXPECT_EQ(edit.text(), QStringLiteral("2026-02-17"));
  QCalendarWidget* calendar = edit.calendarWidget();
  ASSERT_NE(calendar, nullptr);
  // The button is found by Qt's internal object name, so the ASSERT below is what catches a Qt
  // release that names it otherwise.
  auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->text(), QStringLiteral("二月"));
  // Qt counts weekdays from Monday as 1 to Sunday as 7.
  EXPECT_EQ(calendar->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
  // Under a Chinese desktop the checks above could pass without any help from the program, so such
  // a run is made to fail. QLocale::system() reads the environment and is not affected by the
  // default set in SetUp.
  EXPECT_NE(QLocale::system().language(), QLocale::Chinese) << "run this test under a non-Chinese LANG too";
}

TEST_F(WidgetLocaleTest, FileDialogsListTimesAndSizesInTheProgramsFormat) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile file(folder.filePath(QStringLiteral("账本.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 1536 bytes are 1.5 times 1024, which the size column must show as "1.5 kB".
  file.write(QByteArray(1536, 'x'));
  file.flush();  // before the time is set: closing would not write again
  // The 57 seconds tell cutting from rounding: the list must show 11:36, where rounding would give
  // 11:37.
  const QDateTime stamp(QDate(2026, 12, 17), QTime(11, 36, 57));
  // setFileTime works on an open file, so it has to come before close().
  ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
  file.close();
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("备份")));

  QFileDialog dialog(nullptr, QString(), folder.path());
  // A native dialog has no QTreeView child for findChild to return; only Qt's own dialog does.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  FileListFormats::Apply(dialog);
  auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(list, nullptr);
  // Taken from the view and not from a QFileSystemModel, so the texts checked are those the user
  // sees. Columns are 0 name, 1 size, 2 type and 3 time of change.
  QAbstractItemModel* model = list->model();
  QModelIndex row;
  // The file system model reads folders in a background thread and adds rows while events run.
  // Each pass therefore asks for the root and searches the rows again.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QModelIndex root = list->rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i) {
          if (model->index(i, 0, root).data().toString() == QStringLiteral("账本.txt"))
            row = model->index(i, 0, root);
        }
        // The name alone is not enough to stop waiting; the time text must have arrived too, or
        // the checks below could read an empty cell.
        return row.isValid() && model->index(row.row(), 3, row.parent()).data().toString().size() > 0;
      },
      5000));
  EXPECT_EQ(model->index(row.row(), 3, row.parent()).data().toString(), QStringLiteral("2026-12-17 11:36"));
  EXPECT_EQ(model->index(row.row(), 1, row.parent()).data().toString(), QStringLiteral("1.5 kB"));
  EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
  // A folder's type in Chinese under any desktop language, and the whole time in view.
  QModelIndex sub;
  for (int i = 0; i < model->rowCount(row.parent()); ++i) {
    if (model->index(i, 0, row.parent()).data().toString() == QStringLiteral("备份"))
      sub = model->index(i, 2, row.parent());
  }
  ASSERT_TRUE(sub.isValid());
  EXPECT_EQ(sub.data().toString(), QStringLiteral("文件夹"));
  // The 8 extra pixels leave room for the margins a cell draws around its text.
  EXPECT_GE(list->header()->sectionSize(3),
            list->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-17 11:36")) + 8);
}

// A backup's long name and a workbook's type read whole in the list, not
// "26.1_出纳_手…" or "Ex…表格".
TEST_F(WidgetLocaleTest, FileDialogsShowNamesAndTypesWhole) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QStringList names = {QStringLiteral("26.1_出纳_手动备份_20240305083005.zip"),
                             QStringLiteral("收支明细账.xlsx"), QStringLiteral("a.xls")};
  // Each QFile is closed at the end of its turn, which writes the byte out before the dialog lists
  // the folder.
  for (const QString& name : names) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  QFileDialog dialog(nullptr, QString(), folder.path());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  FileListFormats::Apply(dialog);
  dialog.resize(760, 480);  // as on a 1024x700 screen
  dialog.show();
  auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* model = list->model();
  // Whole when every name and type of the folder fits its column.
  auto whole = [&] {
    const QModelIndex root = list->rootIndex();
    // Without this an empty or half-read list would count as fitting, since the loop below would
    // find nothing too wide.
    if (model->rowCount(root) < names.size()) return false;
    for (int i = 0; i < model->rowCount(root); ++i) {
      for (int column : {0, 2}) {
        const QString text = model->index(i, column, root).data().toString();
        // An empty cell has not been filled yet and would fit any width, so it counts as not
        // ready.
        if (text.isEmpty() ||
            list->fontMetrics().horizontalAdvance(text) + 8 > list->header()->sectionSize(column))
          return false;
      }
    }
    return true;
  };
  QStringList shown;  // what did not fit, for the failure message
  // After a timeout every name and type is noted as "text needed/column". The needed width leaves
  // out the 8 spare pixels, so a cell noted as 300/304 still did not fit: 300 + 8 is more than
  // 304.
  if (!QTest::qWaitFor(whole, 5000)) {
    const QModelIndex root = list->rootIndex();
    for (int i = 0; i < model->rowCount(root); ++i)
      for (int column : {0, 2})
        shown << QStringLiteral("%1 %2/%3")
                     .arg(model->index(i, column, root).data().toString())
                     .arg(list->fontMetrics().horizontalAdvance(
                         model->index(i, column, root).data().toString()))
                     .arg(list->header()->sectionSize(column));
  }
  EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
  // UI_SHOTS names a folder for a picture to look at.
  const QString shots = qEnvironmentVariable("UI_SHOTS");
  // Taken after the wait, so the picture shows the settled column widths.
  if (!shots.isEmpty()) dialog.grab().save(QDir(shots).filePath(QStringLiteral("file_dialog.png")));
}

// However narrow the dialog, the list's last column (修改日期) ends inside
// the list, not under its right edge: the long names give up the room.
TEST_F(WidgetLocaleTest, FileDialogsShowTheTimeColumnWhole) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const QString& name : {QStringLiteral("26.1_出纳_手动备份_20240305083005.zip"),
                              QStringLiteral("收支明细账.xlsx"), QStringLiteral("a.xls")}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  // A fresh dialog for each width, so no column width carries over from the wider one before it.
  for (int width : {760, 640, 560}) {
    SCOPED_TRACE(width);
    QFileDialog dialog(nullptr, QString(), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    FileListFormats::Apply(dialog);
    dialog.resize(width, 480);
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QHeaderView* header = list->header();
    // The right edge of the time column in viewport coordinates: a column starting at 600 and 120
    // wide ends at 720. Scrolling is included, as the position is relative to the visible part.
    const auto timeEnd = [&] { return header->sectionViewportPosition(3) + header->sectionSize(3); };
    // All three files must be listed first, because columns measured before the long name arrives
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 3; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return timeEnd() <= list->viewport()->width(); }, 2000))
        << timeEnd() << " px for " << list->viewport()->width();
    // Keeps the column from passing the check above by shrinking: the full time must still fit in
    // it.
    EXPECT_GE(header->sectionSize(3),
              list->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-17 11:36")));
  }
}

TEST(ButtonEnterKeyTest, EnterPressesTheFocusedButtonAndLeavesFieldsAlone) {
  ButtonEnterKey::Install(*QCoreApplication::instance());
  // A second Install must not make one key press count twice; the exact counts below would show
  // it.
  ButtonEnterKey::Install(*QCoreApplication::instance());  // once is enough
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit(&window);
  auto* push = new QPushButton(QStringLiteral("保存(&S)"), &window);
  auto* tool = new QToolButton(&window);
  auto* off = new QPushButton(QStringLiteral("退出(&C)"), &window);
  for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(push), static_cast<QWidget*>(tool),
                     static_cast<QWidget*>(off)}) {
    layout->addWidget(w);
  }
  tool->setFocusPolicy(Qt::StrongFocus);
  int pushed = 0, tooled = 0, offed = 0, returned = 0;
  QObject::connect(push, &QPushButton::clicked, [&] { ++pushed; });
  QObject::connect(tool, &QToolButton::clicked, [&] { ++tooled; });
  QObject::connect(off, &QPushButton::clicked, [&] { ++offed; });
  QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returned; });
  window.show();
  window.activateWindow();
  // Keyboard focus is only given inside an active window, so setFocus below depends on this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  struct Case {
    QWidget* focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // Return and keypad Enter on the push button give two clicks, the tool button gets one, and
  // Return in the field fires its own signal once. Shift+Return must add nothing, hence 2, 1 and 1
  // below.
  const Case cases[] = {{push, Qt::Key_Return, Qt::NoModifier},
                        {push, Qt::Key_Enter, Qt::KeypadModifier},
                        {tool, Qt::Key_Return, Qt::NoModifier},
                        {field, Qt::Key_Return, Qt::NoModifier},
                        {push, Qt::Key_Return, Qt::ShiftModifier}};
  for (const Case& c : cases) {
    c.focus->setFocus();
    QTest::keyClick(c.focus, c.key, c.modifiers);
  }
  EXPECT_EQ(pushed, 2);
  EXPECT_EQ(tooled, 1);
  EXPECT_EQ(returned, 1);  // the field keeps its Enter

  // A disabled widget cannot take focus, so the key is sent straight to the button and must still
  // not click it.
  off->setEnabled(false);
  off->setFocus();
  QTest::keyClick(off, Qt::Key_Return);
  EXPECT_EQ(offed, 0);
}

TEST(EventDispatchGuardTest, ExceptionsAreLoggedShownAndStopped) {
  ScriptedPrompts::Scope script;
  QStringList logged;
  // The hook holds a reference to the local list, so it has to be removed before this case
  // returns.
  EventDispatchGuard::SetErrorHook([&](const QString& message) { logged << message; });
  script->ExpectInfo(QStringLiteral("数据库已锁定"))
      .ExpectInfo(QStringLiteral("bad index"))
      .ExpectInfo(QString());

  // True tells the caller that the event is dealt with. The three calls cover the program's own
  // exception, a standard one and a thrown int, which has no what() to report.
  EXPECT_TRUE(EventDispatchGuard::Run([]() -> bool { throw plat::DbError(QStringLiteral("数据库已锁定")); }));
  EXPECT_TRUE(EventDispatchGuard::Run([]() -> bool { throw std::out_of_range("bad index"); }));
  EXPECT_TRUE(EventDispatchGuard::Run([]() -> bool { throw 42; }));
  // False here shows that the true results above come from the guard and are not its constant
  // answer.
  EXPECT_FALSE(EventDispatchGuard::Run([] { return false; }));  // a normal dispatch passes its result

  EXPECT_EQ(logged, QStringList({"数据库已锁定", "bad index", ""}));
  EXPECT_EQ(script->Pending(), 0);
  EXPECT_TRUE(script->Failures().isEmpty());
  EventDispatchGuard::SetErrorHook({});
}

}  // namespace
