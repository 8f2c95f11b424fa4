// The word on the last online upgrade: what the upgrader wrote after the
// program handed over to it decides whether the next start says anything.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/UpgradeOutcome.h"

namespace {

void Append(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write(text);
}

TEST(UpgradeOutcome, TheNextStartSaysWhyAnUpgraderDidNotFinish) {
  QTemporaryDir folder;
  const QString log = folder.filePath("Upgrader_2026-12-17.txt");
  // An earlier upgrade that finished stands in the same record.
  Append(log, "2026-12-01 09:00:00 upgrade done\n");
  struct Case {
    const char* what;
    QByteArray written;  // by the upgrader after the hand-over
    QString reason;      // "" when nothing is said
  } const cases[] = {
      {"finished", "2026-12-17 18:00:01 upgrade of /opt/x\n2026-12-17 18:00:03 upgrade done\n", ""},
      {"refused a folder",
       "2026-12-17 18:00:01 upgrade of /opt/x\n2026-12-17 18:00:02 "
       "升级失败：当前用户不能写入安装目录【/opt/x/bin】\n",
       "当前用户不能写入安装目录【/opt/x/bin】"},
      {"never ran", "", "升级程序没有运行"},
      {"stopped without a reason", "cp: cannot create regular file\n", "升级程序没有完成"},
  };
  for (const Case& c : cases) {
    data::RecordUpgradeHandOver(folder.path(), log);
    Append(log, c.written);
    const QString said = data::TakeUpgradeFailure(folder.path());
    if (c.reason.isEmpty()) {
      EXPECT_EQ(said, QString()) << c.what;
    } else {
      EXPECT_EQ(said, QStringLiteral("上次在线升级没有完成，本软件仍是原来的版本！\r\n详细信息：") +
                          c.reason + QStringLiteral("\r\n升级记录：") + log +
                          QStringLiteral("\r\n请按上面的原因处理后重新升级，或到官方网站下载新版本安装。"))
          << c.what;
    }
    EXPECT_EQ(data::TakeUpgradeFailure(folder.path()), QString()) << c.what << ": said once only";
  }
  // No hand-over, and an upgrader that has not written its record at all.
  EXPECT_EQ(data::TakeUpgradeFailure(folder.path()), QString());
  data::RecordUpgradeHandOver(folder.path(), folder.filePath("none.txt"));
  EXPECT_TRUE(data::TakeUpgradeFailure(folder.path()).contains(QStringLiteral("详细信息：升级程序没有运行")));
}

}  // namespace
