// The hand-off after a written backup: order, gates, the single retry.
#include <QFile>

#include "BackupFixture.h"
#include "backup/BackupHandoff.h"

namespace backuptest {
namespace {

using backup::HandOffArchive;

class BackupHandoffTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    m_archive = AppPath(QStringLiteral("a.zip"));
    MakeFile(QStringLiteral("a.zip"), "archive");
    // A backup old enough for the pruning: it shows that the pruning ran.
    MakeFile(QStringLiteral("old.zip"), "old");
    ExecData({QStringLiteral("insert into xt_baklog(baklogid,accountname,bakdate,bakfile,operator) values "
                             "(3,'手动备份','2023-06-01 10:00:00','%1','出纳')")
                  .arg(AppPath(QStringLiteral("old.zip")))});
    // The hand-off follows the row of the archive it hands off.
    ExecData({QStringLiteral("insert into xt_baklog(baklogid,accountname,bakdate,bakfile,operator) values "
                             "(4,'手动备份','2024-03-05 09:00:00','%1','出纳')")
                  .arg(m_archive)});
  }
  bool Pruned() { return !QFile::exists(AppPath(QStringLiteral("old.zip"))); }
  QString m_archive;
};

TEST_F(BackupHandoffTest, TargetsRunInOrderWhenSwitchedOnAndComplete) {
  struct Case {
    const char* name;
    std::function<void(data::BackupSettings&)> change;
    QStringList calls;
    bool groupAdded;
  };
  const Case cases[] = {
      {"all on", [](data::BackupSettings&) {}, {"mail", "netdisk", "ftp"}, true},
      {"all off",
       [](data::BackupSettings& s) { s.MailEnabled = s.NetdiskEnabled = s.FtpEnabled = 0; },
       {},
       false},
      {"mail without recipients",
       [](data::BackupSettings& s) { s.MailRecipients.clear(); },
       {"netdisk", "ftp"},
       true},
      {"mail without port", [](data::BackupSettings& s) { s.MailPort = 0; }, {"netdisk", "ftp"}, true},
      {"mail switch 2 only",
       [](data::BackupSettings& s) {
         s.MailEnabled = 2;
         s.NetdiskEnabled = s.FtpEnabled = 0;
       },
       {},
       false},
      {"mail alone, others incomplete",
       [](data::BackupSettings& s) {
         s.NetdiskAuthCode.clear();
         s.FtpFolder.clear();
       },
       {"mail"},
       true},
      {"ftp port 0", [](data::BackupSettings& s) { s.FtpPort = 0; }, {"mail", "netdisk"}, true},
      {"ftp alone, blank host counts as set",
       [](data::BackupSettings& s) {
         s.MailEnabled = s.NetdiskEnabled = 0;
         s.FtpHost = QStringLiteral(" ");
       },
       {"ftp"},
       true},
      {"netdisk alone", [](data::BackupSettings& s) { s.MailEnabled = s.FtpEnabled = 0; }, {"netdisk"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data::BackupSettings s = AllTargetsSettings();
    s.BakRetentionDays = 0;
    c.change(s);
    const backup::TransferSet transfers = Transfers();
    m_journal.clear();
    m_transferFiles.clear();
    m_cancel = true;
    HandOffArchive(m_archive, s, transfers, m_transferFiles, m_cancel);
    EXPECT_EQ(m_journal, c.calls);
    EXPECT_EQ(m_transferFiles,
              c.groupAdded ? QStringList({QString(), m_archive, QStringLiteral("26.1.zip")}) : QStringList());
    EXPECT_FALSE(m_cancel);
    for (const auto& t : {m_mail, m_netdisk, m_ftp}) {
      for (const QStringList& seen : t->files) EXPECT_EQ(seen, m_transferFiles);
    }
  }
}

TEST_F(BackupHandoffTest, AFailedFirstCallIsRepeatedOnceAfterAPause) {
  data::BackupSettings s = AllTargetsSettings();
  const backup::TransferSet transfers =
      Transfers({QStringLiteral("验证失败！"), QStringLiteral("验证失败！"), QStringLiteral("never asked")},
                {QStringLiteral("序号1：上传图文失败！")}, {});
  HandOffArchive(m_archive, s, transfers, m_transferFiles, m_cancel);
  EXPECT_EQ(m_journal, QStringList({"mail", "mail", "netdisk", "netdisk", "ftp"}));
  ASSERT_EQ(m_mail->callTimesMs.size(), 2);
  EXPECT_GE(m_mail->callTimesMs[1] - m_mail->callTimesMs[0], 10);
  EXPECT_TRUE(Pruned());
}

TEST_F(BackupHandoffTest, MissingArchiveSendsNothingButStillPrunes) {
  QFile::remove(m_archive);
  m_cancel = true;
  HandOffArchive(m_archive, AllTargetsSettings(), Transfers(), m_transferFiles, m_cancel);
  EXPECT_TRUE(m_journal.isEmpty());
  EXPECT_TRUE(m_transferFiles.isEmpty());
  EXPECT_TRUE(m_cancel) << "left as it was";
  EXPECT_TRUE(Pruned());
}

TEST_F(BackupHandoffTest, TargetsWithoutAnInstalledTransferArePassedOver) {
  backup::TransferSet partial = Transfers();
  partial.mail = nullptr;
  HandOffArchive(m_archive, AllTargetsSettings(), partial, m_transferFiles, m_cancel);
  EXPECT_EQ(m_journal, QStringList({"netdisk", "ftp"}));
}

}  // namespace
}  // namespace backuptest
