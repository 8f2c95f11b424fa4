// The word on the last online upgrade: what the upgrader wrote after the
// program handed over to it decides whether the next start says anything.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "data/UpgradeOutcome.h"

namespace {

void Append(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write(text);
}

const QString kVersion = QStringLiteral("V26.2(Build2026121701)");

QString FailureText(const QString& reason, const QString& log) {
  return QStringLiteral("上次在线升级没有完成，本软件仍是原来的版本！\r\n详细信息：") + reason +
         QStringLiteral("\r\n升级记录：") + log +
         QStringLiteral("\r\n请按上面的原因处理后重新升级，或到官方网站下载新版本安装！");
}

TEST(UpgradeOutcome, TheNextStartSaysHowTheUpgradeEnded) {
  QTemporaryDir folder;
  const QString log = folder.filePath("Upgrader_2026-12-17.txt");
  // An earlier upgrade that finished stands in the same record.
  Append(log, "2026-12-01 09:00:00 upgrade done\n");
  struct Case {
    const char* what;
    QByteArray written;  // by the upgrader after the hand-over
    QString said;
  } const cases[] = {
      {"finished", "2026-12-17 18:00:01 upgrade of /opt/x\n2026-12-17 18:00:03 upgrade done\n",
       QStringLiteral("在线升级已完成，本软件现在的版本是【V26.2(Build2026121701)】！")},
      {"refused a folder",
       "2026-12-17 18:00:01 upgrade of /opt/x\n2026-12-17 18:00:02 "
       "升级失败：当前用户不能写入安装目录【/opt/x/bin】\n",
       FailureText(QStringLiteral("当前用户不能写入安装目录【/opt/x/bin】"), log)},
      {"never ran", "", FailureText(QStringLiteral("升级程序没有运行"), log)},
      {"stopped without a reason", "2026-12-17 18:00:01 upgrade of /opt/x\ncp: cannot create regular file\n",
       FailureText(QStringLiteral("升级程序没有完成，它最后写下：cp: cannot create regular file"), log)},
  };
  for (const Case& c : cases) {
    data::RecordUpgradeHandOver(folder.path(), log);
    Append(log, c.written);
    EXPECT_EQ(data::TakeUpgradeOutcome(folder.path(), kVersion), c.said) << c.what;
    EXPECT_EQ(data::TakeUpgradeOutcome(folder.path(), kVersion), QString()) << c.what << ": said once only";
  }
  // An upgrader that could not be started has its reason written in its place.
  data::RecordUpgradeHandOver(folder.path(), log);
  data::NoteUpgraderStarted(folder.path(), folder.filePath("QxaUpgrader.run"), -1,
                            QStringLiteral("execve: No such file or directory"));
  EXPECT_EQ(
      data::TakeUpgradeOutcome(folder.path(), kVersion),
      FailureText(QStringLiteral("升级程序无法启动（execve: No such file or directory），没有改动任何文件"),
                  log));
}

// While the upgrader handed over to runs and has not said how it ended, the
// program is not started; a process of the same id that is no upgrader, or an
// upgrader that wrote its last line, does not hold the start.
TEST(UpgradeOutcome, AStartWaitsOnlyForARunningUpgrader) {
  QTemporaryDir folder;
  const QString log = folder.filePath("Upgrader_2026-12-17.txt");
  const QString upgrader = folder.filePath("QxaUpgrader.run");
  Append(upgrader, "sleep 30\n");
  QProcess running;
  running.start(QStringLiteral("/bin/sh"), {upgrader, QStringLiteral("/opt/x")});
  ASSERT_TRUE(running.waitForStarted());
  QProcess other;
  other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(other.waitForStarted());

  EXPECT_FALSE(data::UpgradeRunning(folder.path())) << "no hand-over";
  data::RecordUpgradeHandOver(folder.path(), log);
  EXPECT_FALSE(data::UpgradeRunning(folder.path())) << "not started yet: the program still holds the start";
  data::NoteUpgraderStarted(folder.path(), upgrader, other.processId(), QString());
  EXPECT_FALSE(data::UpgradeRunning(folder.path())) << "that id is another program";
  data::NoteUpgraderStarted(folder.path(), upgrader, running.processId(), QString());
  EXPECT_TRUE(data::UpgradeRunning(folder.path()));
  Append(log, "2026-12-17 18:00:03 upgrade done\n");
  EXPECT_FALSE(data::UpgradeRunning(folder.path())) << "it has finished and starts the program itself";
  running.kill();
  other.kill();
  running.waitForFinished();
  other.waitForFinished();
}

}  // namespace
