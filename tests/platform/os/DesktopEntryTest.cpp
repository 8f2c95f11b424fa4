/*
 * Checks the .desktop files written for file manager menus and for the desktop shortcut. Each test
 * works in its own temporary folder and passes Home() or a Desktop folder below it, so the user's
 * real entries stay untouched. The tests call SetExplorerMenuEntry, CreateDesktopShortcut or
 * RefreshDesktopShortcut and read the files back. ExecCommand recovers the shell command from a
 * file, which one test runs and others compare with the program's path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/base/AppException.h"
#include "platform/os/DesktopEntry.h"
#include "support/MissingTool.h"

namespace {

using plat::os::LaunchEntry;
using plat::os::SetExplorerMenuEntry;

// A missing file reads as empty, so two equal reads do not prove that the files exist.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, as QFile does not. A failed ASSERT leaves just this helper,
// and the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The Exec value of a written entry, its string escapes and "%%" undone.
QString ExecCommand(const QByteArray& entry) {
  for (const QByteArray& line : entry.split('\n')) {
    if (!line.startsWith("Exec=")) continue;
    QString value = QString::fromUtf8(line.mid(5)), out;
    for (qsizetype i = 0; i < value.size(); ++i) {
      // Drops one level of backslashes and keeps the character after each: \\$HOME becomes \$HOME,
      // which is still quoted for the shell. A lone backslash at the end is kept.
      if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
      out += value[i];
    }
    return out.replace(QStringLiteral("%%"), QStringLiteral("%"));
  }
  // An entry without an Exec line gives an empty string, which callers can tell from a command.
  return QString();
}

class DesktopEntryTest : public ::testing::Test {
 protected:
  QString Home() const { return m_dir.filePath(QStringLiteral("share")); }
  // The paths are just text for the entry; no program or icon is created there.
  LaunchEntry Entry(const QString& title) const {
    return {title, m_dir.filePath(QStringLiteral("app/zoravin-cashier")), m_dir.filePath("app/clt_logo.ico")};
  }
  QTemporaryDir m_dir;
};

TEST_F(DesktopEntryTest, AddKeepsExistingEntriesAndRemoveLeavesOtherVersions) {
  const QStringList mine = plat::os::ExplorerMenuFiles(QStringLiteral("divovuv_clt_d_26.1"), Home());
  const QStringList older = plat::os::ExplorerMenuFiles(QStringLiteral("divovuv_clt_d_26.0"), Home());
  SetExplorerMenuEntry(1, Entry(QStringLiteral("Zoravin出纳记账管理软件26.0")), QStringLiteral("26.0"),
                       Home());
  // Kept to show at the end that adding and removing 26.1 left the 26.0 file byte for byte the
  // same.
  const QByteArray olderText = ReadFile(older[0]);

  SetExplorerMenuEntry(1, Entry(QStringLiteral("Zoravin出纳记账管理软件26.1")), QStringLiteral("26.1"),
                       Home());
  ASSERT_EQ(mine.size(), 2);
  // Holds both files as first written, for the comparison after the second add.
  QList<QByteArray> first;
  for (const QString& f : mine) {
    first << ReadFile(f);
    EXPECT_TRUE(first.back().contains("Name=Zoravin出纳记账管理软件26.1\n")) << f.toStdString();
    EXPECT_TRUE(QFileInfo(f).permissions().testFlag(QFile::ExeOwner));
  }
  EXPECT_TRUE(mine[0].endsWith(QStringLiteral("/kio/servicemenus/divovuv_clt_d_26.1.desktop")));
  EXPECT_TRUE(mine[1].endsWith(QStringLiteral("/file-manager/actions/divovuv_clt_d_26.1.desktop")));

  // The program and icon are the same as before and the title alone differs, so the existing files
  // must stay as they are.
  SetExplorerMenuEntry(1, Entry(QStringLiteral("another title")), QStringLiteral("26.1"), Home());
  EXPECT_EQ(QList<QByteArray>({ReadFile(mine[0]), ReadFile(mine[1])}), first) << "never rewritten";
  SetExplorerMenuEntry(2, Entry(QStringLiteral("x")), QStringLiteral("26.1"), Home());
  EXPECT_TRUE(QFile::exists(mine[0]) && QFile::exists(mine[1])) << "other modes change nothing";

  // The title is empty here, yet both files must go: the version is what picks them.
  SetExplorerMenuEntry(0, Entry(QString()), QStringLiteral("26.1"), Home());
  EXPECT_FALSE(QFile::exists(mine[0]) || QFile::exists(mine[1]));
  SetExplorerMenuEntry(0, Entry(QString()), QStringLiteral("26.1"), Home());  // nothing left to remove
  EXPECT_EQ(ReadFile(older[0]), olderText);
  EXPECT_TRUE(QFile::exists(older[1]));
}

TEST_F(DesktopEntryTest, UnwritableFolderRaisesTheRegistryText) {
  // A plain file now has the folder's name, so no subfolder can be created beneath it and the
  // write must fail, whatever the user's rights.
  WriteFile(Home(), "a file where the folder should be");
  try {
    SetExplorerMenuEntry(1, Entry(QStringLiteral("t")), QStringLiteral("26.1"), Home());
    // Reached when nothing was thrown. An exception of another type is not caught here, and the
    // test framework reports it as a failure.
    FAIL() << "expected a failure";
  } catch (const plat::FileError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Failed to set data for ''"));
  }
}

TEST_F(DesktopEntryTest, ExecStartsAProgramWhosePathHasBlanksAndSpecialCharacters) {
  // A program folder with a blank and characters that need quoting.
  const QString program = m_dir.filePath(QStringLiteral("my app/run \"q\" $HOME `x` 100% a\\b.sh"));
  // The script creates this file, so its existence proves that the program itself ran and not just
  // that the shell returned 0.
  const QString marker = m_dir.filePath(QStringLiteral("started"));
  WriteFile(program, "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n");
  // The shell can start the script by its path only with the execute bit set.
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  SetExplorerMenuEntry(1, {QStringLiteral("t"), program, QString()}, QStringLiteral("26.1"), Home());

  for (const QString& file : plat::os::ExplorerMenuFiles(QStringLiteral("divovuv_clt_d_26.1"), Home())) {
    // Without this, the file left by the first entry's run would make the second entry pass even
    // if its command started nothing.
    QFile::remove(marker);
    const QString command = ExecCommand(ReadFile(file));
    ASSERT_FALSE(command.isEmpty()) << file.toStdString();
    // The desktop-entry quoting rules are those of a POSIX shell's double quotes.
    EXPECT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}), 0);
    EXPECT_TRUE(QFile::exists(marker)) << command.toStdString();
  }
}

// Unlike a menu entry, which is kept when its program and icon match, a shortcut is written anew
// over whatever has its name.
TEST_F(DesktopEntryTest, ShortcutIsReplacedWhenPresent) {
  const QString desktop = m_dir.filePath(QStringLiteral("Desktop"));
  const QString link = desktop + QStringLiteral("/zoravin-cashier.desktop");
  WriteFile(link, "old link");
  ASSERT_TRUE(plat::os::CreateDesktopShortcut(QStringLiteral("zoravin-cashier"),
                                              Entry(QStringLiteral("Zoravin出纳记账管理软件26.1")), desktop));
  const QByteArray text = ReadFile(link);
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));
  EXPECT_TRUE(text.contains("Name=Zoravin出纳记账管理软件26.1\n"));
  // This path has no characters that need escaping, so the command is just the path in double
  // quotes.
  EXPECT_EQ(ExecCommand(text), QLatin1Char('"') + Entry(QString()).programPath + QLatin1Char('"'));
  EXPECT_TRUE(QFileInfo(link).permissions().testFlag(QFile::ExeOwner));

  // Here the target folder is a plain file. The shortcut call reports that by returning false,
  // where the menu call throws.
  WriteFile(m_dir.filePath(QStringLiteral("blocked")), "a file, not a folder");
  EXPECT_FALSE(plat::os::CreateDesktopShortcut(QStringLiteral("x"), Entry(QStringLiteral("t")),
                                               m_dir.filePath(QStringLiteral("blocked"))));
}

// An installation that moved (or got its icon) leaves entries that start a
// program that is gone: each launcher the program made is rewritten when its
// program or icon differs, and kept as it is otherwise. A desktop shortcut
// that was never made is not made by a start.
TEST_F(DesktopEntryTest, ALauncherThatStartsAnotherProgramIsRewritten) {
  const LaunchEntry old = Entry(QStringLiteral("Zoravin出纳记账管理软件26.1"));
  LaunchEntry moved = old;
  moved.programPath = m_dir.filePath(QStringLiteral("moved/bin/zoravin-cashier"));
  // Each variant differs from old in a single field, so a rewrite can be traced to that field.
  LaunchEntry iconed = old;
  iconed.iconPath = m_dir.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/zoravin-cashier.svg"));
  LaunchEntry retitled = old;
  retitled.title = QStringLiteral("another title");
  const QString desktop = m_dir.filePath(QStringLiteral("Desktop"));
  const QString shortcut = desktop + QStringLiteral("/zoravin-cashier.desktop");
  const QStringList menus = plat::os::ExplorerMenuFiles(QStringLiteral("divovuv_clt_d_26.1"), Home());
  struct Case {
    const char* what;
    // A reference to one of the locals above, which outlive the table.
    const LaunchEntry& now;
    bool rewritten;
  } const cases[] = {
      {"the program moved", moved, true},
      {"the icon changed", iconed, true},
      {"only the title differs", retitled, false},
  };
  for (const Case& c : cases) {
    // Remove, then add, to start each round from the old entry. An add alone keeps a file whose
    // program and icon match, so a title from an earlier round could survive.
    SetExplorerMenuEntry(0, old, QStringLiteral("26.1"), Home());
    SetExplorerMenuEntry(1, old, QStringLiteral("26.1"), Home());
    ASSERT_TRUE(plat::os::CreateDesktopShortcut(QStringLiteral("zoravin-cashier"), old, desktop));
    // Taken before the refresh, for the title case, where the bytes must not change.
    const QByteArray oldShortcut = ReadFile(shortcut);
    const QByteArray oldMenu = ReadFile(menus[1]);
    SetExplorerMenuEntry(1, c.now, QStringLiteral("26.1"), Home());
    // The return value tells whether the shortcut was rewritten: true for a new program or icon,
    // false for a new title.
    EXPECT_EQ(plat::os::RefreshDesktopShortcut(QStringLiteral("zoravin-cashier"), c.now, desktop),
              c.rewritten)
        << c.what;
    // Every launcher starts the program that is there now, with its icon.
    for (const QString& file : QStringList{shortcut, menus[0], menus[1]}) {
      const QByteArray text = ReadFile(file);
      EXPECT_EQ(ExecCommand(text), QLatin1Char('"') + c.now.programPath + QLatin1Char('"'))
          << c.what << ": " << file.toStdString();
      // The line breaks on both sides make this match a whole line, so a longer path with the same
      // beginning does not pass.
      EXPECT_TRUE(text.contains("\nIcon=" + c.now.iconPath.toUtf8() + "\n"))
          << c.what << ": " << file.toStdString();
    }
    // The old title stays in the files, because a title alone is no reason to rewrite.
    if (!c.rewritten) {
      EXPECT_EQ(ReadFile(shortcut), oldShortcut) << c.what;
      EXPECT_EQ(ReadFile(menus[1]), oldMenu) << c.what;
    }
  }
  // With the shortcut gone, a refresh must return false and leave the desktop empty, even though
  // the program has moved.
  ASSERT_TRUE(QFile::remove(shortcut));
  EXPECT_FALSE(plat::os::RefreshDesktopShortcut(QStringLiteral("zoravin-cashier"), moved, desktop));
  EXPECT_FALSE(QFile::exists(shortcut)) << "a start made a shortcut nobody asked for";
}

// What the desktop reads of a shortcut: the validator of the desktop-entry
// rules passes it, whatever the program's path holds.
TEST_F(DesktopEntryTest, AShortcutPassesTheDesktopEntryValidator) {
  const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  if (validator.isEmpty()) SKIP_OR_FAIL_MISSING_TOOL() << "desktop-file-utils is not installed";
  const QString desktop = m_dir.filePath(QStringLiteral("Desktop"));
  LaunchEntry entry = Entry(QStringLiteral("Zoravin出纳记账管理软件26.1"));
  // The validator checks the text of the entry, so the path can hold a blank, quotes, a dollar
  // sign, a percent sign and a backslash without such a program being there.
  entry.programPath = m_dir.filePath(QStringLiteral("my app/run \"q\" $HOME 100% a\\b"));
  ASSERT_TRUE(plat::os::CreateDesktopShortcut(QStringLiteral("zoravin-cashier"), entry, desktop));
  QProcess check;
  check.start(validator, {desktop + QStringLiteral("/zoravin-cashier.desktop")});
  // The exit code is valid only after the process has finished.
  ASSERT_TRUE(check.waitForFinished());
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

}  // namespace
