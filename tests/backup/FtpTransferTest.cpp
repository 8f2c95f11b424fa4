#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <atomic>

#include "MailFtpFixture.h"
#include "backup/FtpTransfer.h"
#include "platform/net/LocalFtpServer.h"

using backup::FtpTransfer;

namespace {

const QString kPassword = QStringLiteral("ftp-密码-1");
// Two slashes make three levels, which is the number of MKD commands the first test expects.
const QString kFolder = QStringLiteral("u_DataBackup/26.1/测试公司");

// The bytes repeat every 251 positions, and 1 MiB is no multiple of 251 (remainder 149), so a 1
// MiB block that is lost, doubled or swapped with its neighbour changes the content. The seed
// shifts the sequence: seed 0 starts 0, 31, 62 and seed 1 starts 1, 32, 63, so files mixed up with
// each other differ too.
QByteArray Pattern(qint64 size, int seed) {
  QByteArray data(size, '\0');
  for (qint64 i = 0; i < size; ++i) data[i] = char((i * 31 + seed) % 251);
  return data;
}

// The marker keeps a file that never arrived apart from one that arrived empty; the zero-byte
// archive of the first test relies on it.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class FtpTransferTest : public transfertest::TransferTest {
 protected:
  data::BackupSettings SettingsFor(const nettest::LocalFtpServer& server,
                                   const QString& password = kPassword) {
    data::BackupSettings s;
    s.FtpEnabled = 1;
    s.FtpHost = QStringLiteral("127.0.0.1");
    s.FtpPort = server.Port();
    s.FtpUser = QStringLiteral("bak");
    s.FtpPassword = password;
    s.FtpFolder = kFolder;
    return s;
  }
  // Kind 1 uploads the archives in `files`, three entries for each with the path in the middle;
  // kind 0 uploads the verification file and is normally given an empty list. The cancel flag
  // stays false here, so a test of cancelling calls the transfer itself.
  QString Send(FtpTransfer& transfer, const data::BackupSettings& s, const QStringList& files, int kind = 1) {
    std::atomic<bool> cancel{false};
    return transfer.Send({files, s, cancel, kind});
  }
};

TEST_F(FtpTransferTest, ArchivesArriveByteIdenticalTwiceIntoTheDefaultFolder) {
  nettest::LocalFtpServer server;
  ASSERT_NE(server.Port(), 0);
  // Around the 1 MiB read size: empty, one byte, exactly one and two reads,
  // and a short last read.
  const QList<qint64> sizes = {0, 1, 1048576, 2097152, 2621440};
  QStringList files;
  for (int i = 0; i < sizes.size(); ++i) {
    files << QString() << MakeFile(QStringLiteral("bak/备份_%1.zip").arg(i), Pattern(sizes[i], i))
          << QStringLiteral("26.1.zip");
  }
  FtpTransfer transfer({10000});
  // The second round finds the folders and files already there: it must overwrite them, since
  // appending would double their content.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const QString result = Send(transfer, SettingsFor(server), files);
    EXPECT_EQ(result, QString()) << result.toStdString();
    for (int i = 0; i < sizes.size(); ++i) {
      EXPECT_EQ(ReadAll(server.Home() + QLatin1Char('/') + kFolder + QStringLiteral("/备份_%1.zip").arg(i)),
                Pattern(sizes[i], i))
          << sizes[i];
    }
  }
  const QStringList journal = server.Journal();
  EXPECT_EQ(journal.filter(QStringLiteral("MKD ")).size(), 3);  // three levels, made in the first round only
  EXPECT_EQ(journal.count(QStringLiteral("OPTS UTF8 ON")), 2);
  EXPECT_EQ(journal.filter(QStringLiteral("STOR ")).size(),
            2 * sizes.size());  // one store per file, no appends
  EXPECT_TRUE(journal.filter(QStringLiteral("APPE ")).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(AppPath(QStringLiteral("F_BlockList"))));  // nothing staged locally
  EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(FtpTransferTest, MissingArchiveIsNamedAndTheRestStillGoes) {
  nettest::LocalFtpServer server;
  FtpTransfer transfer({10000});
  // The missing archive comes first, so the arrival of ok.zip shows that the loop went on after
  // the failure.
  const QStringList files{QString(), AppPath(QStringLiteral("gone.zip")),      QStringLiteral("26.1.zip"),
                          QString(), MakeFile(QStringLiteral("ok.zip"), "ok"), QStringLiteral("26.1.zip")};
  EXPECT_EQ(Send(transfer, SettingsFor(server), files),
            QStringLiteral("备份文件【%1】不存在！").arg(AppPath(QStringLiteral("gone.zip"))));
  EXPECT_EQ(ReadAll(server.Home() + QLatin1Char('/') + kFolder + QStringLiteral("/ok.zip")),
            QByteArray("ok"));
}

TEST_F(FtpTransferTest, ConnectionCutMidFileIsReportedAndTheRemoteKeepsWhatArrived) {
  nettest::FtpServerOptions options;
  options.cutAfterBytes = 3 * 1048576;
  nettest::LocalFtpServer server(options);
  FtpTransfer transfer({5000});
  const QByteArray data = Pattern(4 * 1048576 + 10, 9);
  const QString result =
      Send(transfer, SettingsFor(server), {QString(), MakeFile(QStringLiteral("big.zip"), data), QString()});
  EXPECT_EQ(result,
            QStringLiteral("上传备份文件【big.zip】失败！详细信息：与服务器【127.0.0.1:%1】的连接中断！")
                .arg(server.Port()));
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[S_10009] [0_-1_-1] "))) << log[0].toStdString();
  // The server holds exactly the first 3 MiB of the 4 MiB and 10 bytes: the partial file is
  // neither removed nor padded.
  EXPECT_EQ(ReadAll(server.Home() + QLatin1Char('/') + kFolder + QStringLiteral("/big.zip")),
            data.left(3 * 1048576));
}

// A 3 GiB archive (sparse, so it costs no disk) starts going out at once and
// is never held whole: the process's peak memory stays where it was.
TEST_F(FtpTransferTest, ArchiveOverTwoGigabytesStreamsWithoutBeingHeldInMemory) {
  nettest::FtpServerOptions options;
  options.cutAfterBytes = 2 * 1048576;
  nettest::LocalFtpServer server(options);
  const QString path = AppPath(QStringLiteral("sparse.zip"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Extending an empty file leaves a hole that reads as zeros, hence the zeros expected on the
    // server. The LL suffix makes the product 64-bit; 3221225472 does not fit an int.
    ASSERT_EQ(::ftruncate(f.handle(), 3LL * 1024 * 1024 * 1024), 0);
  }
  // ru_maxrss is a high-water mark, in KiB on Linux, and never falls, so the difference shows
  // memory that was taken and freed again during the send. The limit of 256 * 1024 is 256 MiB,
  // against 3 GiB for the whole file.
  const auto peakKiB = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss);
  };
  const qint64 before = peakKiB();
  FtpTransfer transfer({5000});
  const QString result = Send(transfer, SettingsFor(server), {QString(), path, QString()});
  EXPECT_TRUE(result.startsWith(QStringLiteral("上传备份文件【sparse.zip】失败！详细信息：")))
      << result.toStdString();
  EXPECT_LT(peakKiB() - before, 256 * 1024);
  EXPECT_EQ(ReadAll(server.Home() + QLatin1Char('/') + kFolder + QStringLiteral("/sparse.zip")),
            QByteArray(2 * 1048576, '\0'));
}

TEST_F(FtpTransferTest, RefusedLoginTextsForBothKinds) {
  nettest::LocalFtpServer server;
  FtpTransfer transfer({10000});
  const data::BackupSettings wrong = SettingsFor(server, QStringLiteral("wrong-口令"));
  const QString kind1 = Send(transfer, wrong, {QString(), MakeFile("a.zip", "a"), QString()}, 1);
  // Both kinds share this cause; only the words in front of it differ.
  const QString refused =
      QStringLiteral("登录被服务器【127.0.0.1:%1】拒绝，请检查用户名和密码！").arg(server.Port());
  EXPECT_EQ(kind1, QStringLiteral("登录ftp服务器失败！详细信息：") + refused);
  const QString kind0 = Send(transfer, wrong, {}, 0);
  EXPECT_EQ(kind0, QStringLiteral("验证失败！详细信息：") + refused);
  const QStringList log = LogEntries();
  EXPECT_EQ(log.filter(QStringLiteral("[S_10008] [0_-1_-1] ")).size(), 2);
  // The password must reach neither the log nor the text shown to the operator, even when it is
  // wrong.
  EXPECT_FALSE(LogText().contains(QStringLiteral("wrong-口令")));
  EXPECT_FALSE((kind0 + kind1).contains(QStringLiteral("wrong-口令")));
}

TEST_F(FtpTransferTest, VerificationUploadsAFourLineFileEachTime) {
  nettest::LocalFtpServer server;
  FtpTransfer transfer({10000});
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Send(transfer, SettingsFor(server), {}, 0), QString());
    const QByteArray remote = ReadAll(server.Home() + QLatin1Char('/') + kFolder +
                                      QStringLiteral("/Zoravin数据备份_ftp服务器验证文件.txt"));
    // The local copy goes again once the check has ended.
    EXPECT_FALSE(QFile::exists(FtpTransfer::VerificationFilePath()));
    const QStringList lines = QString::fromUtf8(remote).split(QStringLiteral("\r\n"));
    // Splitting after the final CR LF yields an empty fifth piece. The assert also guards the
    // indexing below: a missing file would give a single piece.
    ASSERT_EQ(lines.size(), 5);  // four lines, each ended with CR LF
    EXPECT_EQ(lines[0], QStringLiteral("测试公司，您好："));
    EXPECT_TRUE(lines[4].isEmpty());
  }
}

TEST_F(FtpTransferTest, ACancelReadsAsSuchAndAFolderWithLineBreaksIsRefused) {
  nettest::LocalFtpServer server;
  FtpTransfer transfer({10000});
  // Set before the call, so the transfer meets the cancel at its first look at the flag, and the
  // text names no archive.
  std::atomic<bool> cancel{true};
  const data::BackupSettings s = SettingsFor(server);
  const QString cancelled = transfer.Send({{QString(), MakeFile("a.zip", "a"), QString()}, s, cancel, 1});
  EXPECT_EQ(cancelled, QStringLiteral("上传备份文件失败！详细信息：终止传输！"));

  data::BackupSettings injected = s;
  // FTP commands end at CR LF, so the second half of this name would go out as a command of its
  // own. Both kinds must refuse it before a folder is made on the server, and leave no local
  // verification file.
  injected.FtpFolder = QStringLiteral("backups\r\nDELE important.zip");
  for (const int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    const QString text = Send(transfer, injected, {QString(), MakeFile("b.zip", "b"), QString()}, kind);
    EXPECT_TRUE(text.endsWith(QStringLiteral("详细信息：ftp存放目录不能含有换行符或其他控制字符！")))
        << text.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(server.Home() + QStringLiteral("/backups")));
  EXPECT_FALSE(QFile::exists(FtpTransfer::VerificationFilePath()));
}

}  // namespace
