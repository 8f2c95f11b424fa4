// Upload of a 100 MB archive to a local HTTPS server playing the netdisk
// service: the backup's netdisk transfer (digests, precreate, one multipart
// POST per 4 MiB block, create) against bare libcurl POSTs of the same blocks.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>

#include "BenchUploadArchive.h"
#include "backup/NetdiskTransfer.h"
#include "backup/NetdiskUpload.h"
#include "platform/net/LocalFileServer.h"

namespace {

constexpr qint64 kSize = 100LL * 1000 * 1000;

using Setup = BenchUploadSetup<nettest::LocalFileServer>;

// The archive and the server are set up on the first call and shared by all three benchmarks. Each
// calls this before its timing loop, so the setup is not in the figures.
Setup& Shared() {
  static Setup s(kSize);
  return s;
}

void BM_NetdiskTransfer(benchmark::State& state) {
  Setup& s = Shared();
  data::BackupSettings settings;
  settings.NetdiskEnabled = 1;
  settings.NetdiskAuthCode = QStringLiteral("code");
  settings.NetdiskFolder = QStringLiteral("bench");
  settings.NetdiskAccessToken = QStringLiteral("AT-bench");
  settings.NetdiskTokenTime = QStringLiteral("2999-01-01 00:00:00");
  // All three service addresses lead to the one local server, and both transfer profiles get its
  // CA bundle so that its certificate can be verified.
  backup::NetdiskTransfer transfer([&s] {
    backup::NetdiskService service;
    service.authUrl = service.fileUrl = service.uploadUrl = s.server.BaseUrl();
    service.controlProfile.caBundle = service.blockProfile.caBundle = s.server.CaBundle();
    return service;
  });
  const QStringList files{QString(), s.archive, QStringLiteral("26.1.zip")};
  for (auto _ : state) {
    std::atomic<bool> cancel{false};
    const QString result = transfer.Send({files, settings, cancel, 1});
    // An empty result means success; other text is passed on as the reason for the skipped run.
    if (!result.isEmpty()) state.SkipWithError(result.toStdString().c_str());
  }
}
BENCHMARK(BM_NetdiskTransfer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Digests(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(backup::NetdiskFileDigests(s.archive));
}
BENCHMARK(BM_Digests)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareCurlBlocks(benchmark::State& state) {
  Setup& s = Shared();
  const QByteArray base =
      s.server.BaseUrl().toUtf8() +
      "/rest/2.0/pcs/"
      "superfile2?method=upload&access_token=AT-bench&type=tmpfile&path=%2Fbare&uploadid=U-bare&partseq=";
  const QByteArray ca = s.server.CaBundle().toLocal8Bit();
  for (auto _ : state) {
    QFile in(s.archive);
    in.open(QIODevice::ReadOnly);
    // One handle serves all blocks of an iteration, so curl can keep the connection open between
    // POSTs; each iteration starts with a new handle and connects again.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    // Returning the full size discards the reply; a smaller count would make curl abort the
    // transfer. The plus sign turns the lambda into the plain function pointer a variadic call
    // needs.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
    // With 4 MiB blocks, 100,000,000 bytes make 24 parts, numbered 0 to 23, the last holding
    // 3,531,008 bytes.
    for (int part = 0; !in.atEnd(); ++part) {
      const QByteArray block = in.read(backup::kNetdiskBlockSize);
      curl_mime* mime = curl_mime_init(curl);
      curl_mimepart* p = curl_mime_addpart(mime);
      curl_mime_name(p, "file");
      curl_mime_data(p, block.constData(), size_t(block.size()));
      curl_mime_filename(p, "block");
      const QByteArray url = base + QByteArray::number(part);
      curl_easy_setopt(curl, CURLOPT_URL, url.constData());
      curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
      if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("bare upload failed");
      // The handle only refers to the form, so it must live until the POST has finished.
      curl_mime_free(mime);
    }
    curl_easy_cleanup(curl);
  }
}
BENCHMARK(BM_BareCurlBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the benchmarks run, as they create the curl handles.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
