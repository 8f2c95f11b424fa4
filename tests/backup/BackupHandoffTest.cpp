// The hand-off after a written backup: order, gates, the single retry.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <thread>

#include "BackupFixture.h"
#include "backup/BackupHandoff.h"
#include "backup/FtpTransfer.h"
#include "backup/MailTransfer.h"

namespace backuptest {
namespace {

using backup::HandOffArchive;

// Starts each test with two logged backups: row 3 from 2023-06-01, far beyond the 30 days that
// DefaultSettings keeps, and row 4 for the archive being handed off. Whether old.zip still exists
// then tells if the pruning ran.
class BackupHandoffTest : public BackupTest {
 protected:
  void SetUp() override {
    // Comes first, since the paths and the database used below are set up by the base class.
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
  // Judged by the file alone; the log row is not looked at.
  bool Pruned() { return !QFile::exists(AppPath(QStringLiteral("old.zip"))); }
  QString m_archive;
};

TEST_F(BackupHandoffTest, TargetsRunInOrderWhenSwitchedOnAndComplete) {
  struct Case {
    const char* name;
    // Applied to settings with all targets on and complete, so a case states only what differs.
    std::function<void(data::BackupSettings&)> change;
    QStringList calls;
    // Whether the archive's three strings are put into the transfer list; false just in the cases
    // where no target is called.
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
         // The switch counts as on only at 1. With the other two off, a 2 therefore leads to no
         // call at all.
         s.MailEnabled = 2;
         s.NetdiskEnabled = s.FtpEnabled = 0;
       },
       {},
       false},
      {"mail alone, others incomplete",
       [](data::BackupSettings& s) {
         // Both targets stay switched on but lack one required value, so they are skipped and mail
         // still goes.
         s.NetdiskAuthCode.clear();
         s.FtpFolder.clear();
       },
       {"mail"},
       true},
      {"ftp port 0", [](data::BackupSettings& s) { s.FtpPort = 0; }, {"mail", "netdisk"}, true},
      {"ftp alone, blank host counts as set",
       [](data::BackupSettings& s) {
         s.MailEnabled = s.NetdiskEnabled = 0;
         // One space is not empty, and the completeness check does not trim it, so the call is
         // made.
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
    // The journal and the file list belong to the fixture and would carry over from the case
    // before; the recorders are new for each case.
    m_journal.clear();
    m_transferFiles.clear();
    // Set beforehand so that the false expected below can only come from the hand-off, even when
    // no target is on.
    m_cancel = true;
    HandOffArchive(m_archive, s, transfers, m_transferFiles, m_cancel);
    EXPECT_EQ(m_journal, c.calls);
    EXPECT_EQ(m_transferFiles,
              c.groupAdded ? QStringList({QString(), m_archive, QStringLiteral("26.1.zip")}) : QStringList());
    EXPECT_FALSE(m_cancel);
    for (const auto& t : {m_mail, m_netdisk, m_ftp}) {
      // Each recorder copied the list when it was called; equality with the final list shows that
      // it was complete before the first target ran. Targets that were not called have nothing to
      // compare.
      for (const QStringList& seen : t->files) EXPECT_EQ(seen, m_transferFiles);
    }
  }
}

// A password or code another account saved reads as empty here: the line
// says so and where to enter it, instead of calling the settings incomplete.
TEST_F(BackupHandoffTest, ASecretOfAnotherAccountIsNamedWithWhereToEnterIt) {
  data::BackupSettings s = AllTargetsSettings();
  s.MailPassword.clear();
  s.MailPasswordLocked = true;
  s.NetdiskAuthCode.clear();
  s.NetdiskCodeLocked = true;
  // Empty without a locked flag, so this target gets the general text about incomplete settings
  // while the other two name the secret.
  s.FtpFolder.clear();  // incomplete for a reason of its own
  const QStringList failures = HandOffArchive(m_archive, s, Transfers(), m_transferFiles, m_cancel);
  EXPECT_EQ(
      failures,
      QStringList(
          {QStringLiteral("邮件备份：本账户没有这项备份的邮箱密码（它由另一个账户保存，只有该账户能读取），"
                          "未发送；请在【工具】→【备份配置】中重新输入邮箱密码并保存！"),
           QStringLiteral(
               "百度网盘备份：本账户没有这项备份的百度网盘授权码（它由另一个账户保存，"
               "只有该账户能读取），未发送；请在【工具】→【备份配置】中重新输入百度网盘授权码并保存！"),
           QStringLiteral("ftp服务器备份：备份设置不完整，未发送！")}));
  // All three targets were reported without a single call being made.
  EXPECT_TRUE(m_journal.isEmpty());
}

TEST_F(BackupHandoffTest, AFailedFirstCallIsRepeatedOnceAfterAPause) {
  data::BackupSettings s = AllTargetsSettings();
  // Mail fails twice and its third answer stays unused. Netdisk fails once, then its list is empty
  // and the repeat succeeds. Ftp succeeds at once. That gives the two, two and one calls expected
  // below.
  const backup::TransferSet transfers =
      Transfers({QStringLiteral("验证失败！"), QStringLiteral("验证失败！"), QStringLiteral("never asked")},
                {QStringLiteral("序号1：上传图文失败！")}, {});
  HandOffArchive(m_archive, s, transfers, m_transferFiles, m_cancel);
  EXPECT_EQ(m_journal, QStringList({"mail", "mail", "netdisk", "netdisk", "ftp"}));
  ASSERT_EQ(m_mail->callTimesMs.size(), 2);
  // Only a lower bound in milliseconds, so a slow machine cannot fail it.
  EXPECT_GE(m_mail->callTimesMs[1] - m_mail->callTimesMs[0], 10);
  // Mail failed for good, yet the pruning still ran.
  EXPECT_TRUE(Pruned());
}

// A server on 127.0.0.1 that counts the connections made to it: a silent one
// leaves them in its queue and never says a word; one that hangs up closes
// each at once.
class CountingServer {
 public:
  // Binds to port 0, so the system picks a free port, and getsockname reads it back. If a step
  // fails, the port stays 0, which the test checks before going on. Once listening, the system
  // completes connections by itself, so clients of a silent server connect although nobody accepts
  // them.
  explicit CountingServer(bool hangUp) {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_socket, 8) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    m_port = ntohs(address.sin_port);
    if (hangUp)
      m_thread = std::thread([this] {
        while (!m_stop) {
          pollfd p{m_socket, POLLIN, 0};
          // The 20 ms limit lets the loop notice m_stop soon, even when no client comes.
          if (::poll(&p, 1, 20) > 0) Take();
        }
      });
  }
  ~CountingServer() {
    m_stop = true;
    // The thread polls m_socket, so it must have ended before the socket is closed. A silent
    // server never started one.
    if (m_thread.joinable()) m_thread.join();
    if (m_socket >= 0) ::close(m_socket);
  }
  int Port() const { return m_port; }
  // Every connection made so far, taken from the queue.
  int Connections() {
    // A wait of 0 takes only what is already queued. For a silent server this is where its
    // connections get counted, so ask after the hand-off has returned.
    pollfd p{m_socket, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) Take();
    return m_connections;
  }

 private:
  void Take() {
    const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    ++m_connections;
    ::close(connection);
  }
  int m_socket = -1;
  int m_port = 0;
  // Atomic because the thread and the test's own call to Connections can both raise it.
  std::atomic<int> m_connections{0};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A server that never greets is asked once: the operator waits the time the
// text names, not twice that. A server that hangs up is asked again.
TEST_F(BackupHandoffTest, ASilentServerIsAskedOnceAndOneThatHangsUpTwice) {
  for (const bool hangUp : {false, true}) {
    SCOPED_TRACE(hangUp ? "hangs up" : "silent");
    CountingServer mailServer(hangUp);
    CountingServer ftpServer(hangUp);
    ASSERT_NE(mailServer.Port(), 0);
    ASSERT_NE(ftpServer.Port(), 0);
    data::BackupSettings s = AllTargetsSettings();
    // Only mail and ftp have a local server here, and the set below holds no netdisk transfer.
    s.NetdiskEnabled = 0;
    s.MailHost = s.FtpHost = QStringLiteral("127.0.0.1");
    s.MailPort = mailServer.Port();
    s.FtpPort = ftpServer.Port();
    backup::TransferSet transfers;
    // The greeting within 0.3 + 0.5 s; the FTP server's first reply within 1 s.
    transfers.mail =
        std::make_shared<backup::MailTransfer>(backup::MailTransferOptions{QString(), 300, 20000, 1000, 500});
    transfers.ftp = std::make_shared<backup::FtpTransfer>(backup::FtpTransferOptions{1000});
    const QStringList failures = HandOffArchive(m_archive, s, transfers, m_transferFiles, m_cancel);
    // One line for each target, also when the target was tried twice.
    ASSERT_EQ(failures.size(), 2) << failures.join('\n').toStdString();
    // The count tells the two kinds of failure apart: a timeout is final, while a closed
    // connection earns the single repeat.
    EXPECT_EQ(mailServer.Connections(), hangUp ? 2 : 1);
    EXPECT_EQ(ftpServer.Connections(), hangUp ? 2 : 1);
    // The wait of 300 + 500 ms, 0.8 s, appears in the text as 1 second.
    if (!hangUp) {
      EXPECT_EQ(
          failures[0],
          QStringLiteral("邮件备份：连接邮件服务器失败！详细信息：服务器【127.0.0.1:%1】在1秒内没有应答，"
                         "请检查服务器地址和端口，或稍后再试！")
              .arg(mailServer.Port()));
      EXPECT_TRUE(failures[1].contains(QStringLiteral("没有应答"))) << failures[1].toStdString();
    }
  }
}

TEST_F(BackupHandoffTest, MissingArchiveSendsNothingButStillPrunes) {
  QFile::remove(m_archive);
  // Starts as true so that the check below can show the hand-off did not reset the flag, as it
  // does when the archive exists.
  m_cancel = true;
  HandOffArchive(m_archive, AllTargetsSettings(), Transfers(), m_transferFiles, m_cancel);
  EXPECT_TRUE(m_journal.isEmpty());
  EXPECT_TRUE(m_transferFiles.isEmpty());
  EXPECT_TRUE(m_cancel) << "left as it was";
  EXPECT_TRUE(Pruned());
}

TEST_F(BackupHandoffTest, TargetsWithoutAnInstalledTransferArePassedOver) {
  backup::TransferSet partial = Transfers();
  // Mail remains switched on and complete in the settings; the null pointer alone makes the
  // hand-off pass it over and go on with the next target.
  partial.mail = nullptr;
  HandOffArchive(m_archive, AllTargetsSettings(), partial, m_transferFiles, m_cancel);
  EXPECT_EQ(m_journal, QStringList({"netdisk", "ftp"}));
}

}  // namespace
}  // namespace backuptest
