// Upload of a 100 MB archive to a local FTP server: the backup's FTP transfer
// (login, feature list, folder walk, one STOR streamed in 1 MiB reads)
// against one bare libcurl STOR of the same file, interleaved round by round.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>

#include "BenchInterleaved.h"
#include "BenchUploadArchive.h"
#include "backup/FtpTransfer.h"
#include "platform/net/LocalFtpServer.h"

namespace {

// Decimal megabytes: 100,000,000 bytes, not 104,857,600. The bare upload also announces this as
// its file size, so it must equal the archive's real length.
constexpr qint64 kSize = 100LL * 1000 * 1000;

using Setup = BenchUploadSetup<nettest::LocalFtpServer>;

// One server and one archive serve both sides. They are created on the first call, which each
// benchmark makes before its timed loop.
Setup& Shared() {
  static Setup s(kSize);
  return s;
}

void BM_FtpTransfer(benchmark::State& state) {
  Setup& s = Shared();
  data::BackupSettings settings;
  settings.FtpHost = QStringLiteral("127.0.0.1");
  settings.FtpPort = s.server.Port();
  settings.FtpUser = QStringLiteral("bak");
  settings.FtpPassword = QStringLiteral("ftp-密码-1");
  settings.FtpFolder = QStringLiteral("u_DataBackup/26.1/bench");
  backup::FtpTransfer transfer;
  const QStringList files{QString(), s.archive, QStringLiteral("26.1.zip")};
  for (auto _ : state) {
    std::atomic<bool> cancel{false};
    const QString result = transfer.Send({files, settings, cancel, 1});
    // An empty result means success; other text is the error and is reported as the reason the
    // case was skipped.
    if (!result.isEmpty()) state.SkipWithError(result.toStdString().c_str());
  }
}

void BM_BareCurlStor(benchmark::State& state) {
  Setup& s = Shared();
  const QByteArray url = "ftp://127.0.0.1:" + QByteArray::number(s.server.Port()) + "/bare.zip";
  for (auto _ : state) {
    // Opened anew on each pass so that reading starts at the first byte; libcurl's default read
    // callback takes the data from this handle.
    FILE* in = std::fopen(s.archive.toLocal8Bit().constData(), "rb");
    // A new handle per pass means no connection is reused, so connecting and logging in are timed
    // as well.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // The user and password must match those in BM_FtpTransfer's settings, since both log in to
    // the same server.
    curl_easy_setopt(curl, CURLOPT_USERPWD, "bak:ftp-密码-1");
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, in);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(kSize));
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("bare upload failed");
    curl_easy_cleanup(curl);
    std::fclose(in);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Runs once at startup, before a curl handle exists.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QCoreApplication app(argc, argv);
  return RunInterleaved(argc, argv, [](int rounds) {
    RegisterInterleaved({{"upload_100MB", BM_FtpTransfer, BM_BareCurlStor}}, rounds);
  });
}
