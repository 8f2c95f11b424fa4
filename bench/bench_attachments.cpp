// Opening the attachment list of a bill with 200 pictures (the gallery built
// from the stored "l_" copies, loaded on the window's worker) against loading
// the same 200 copies with a bare QImageReader loop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <clocale>
#include <stdexcept>

#include "BenchDataFile.h"
#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "attachments/TFrm_Clt_PicFile1.h"
#include "core/Globals.h"
#include "platform/db/ConnectionPool.h"
#include "platform/ui/WorkerHost.h"

namespace {

// The set-up stores 200 generated photographs for one bill through the attachment store and keeps
// the path of each reduced copy. One benchmark opens the gallery window on that bill and runs
// events until its worker reports; the other decodes the kept paths directly. Both share a single
// data set and the process-wide globals it sets, and main builds it once the QApplication exists.
constexpr int kPictures = 200;
const QString kDef = QStringLiteral("bench_attachments");

struct BenchData {
  QTemporaryDir appDir;
  QStringList thumbnails;

  BenchData() {
    const QString data = appDir.filePath(QStringLiteral("TP_datacfg" BENCH_VERSION ".mdb"));
    if (!QFile::copy(QStringLiteral(BENCH_FACTORY_DIR "/TP_datacfg" BENCH_VERSION ".mdb"), data))
      throw std::runtime_error("factory data file missing");
    // QFile::copy carries the source's permissions over, so a read-only factory file would
    // otherwise give a data file that cannot take the inserts.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner);
    plat::db::ConnectionPool::instance().AddDefinition(kDef, data, BenchFactoryPassword(), false);
    core::AppBaseDir = appDir.path();
    core::DbPoolName = kDef;
    core::CurrentStaffId = 1;
    // Photographs of 1600 x 1200, stored for bill 25 with their reduced copies.
    for (int i = 0; i < kPictures; ++i) {
      QImage photo(1600, 1200, QImage::Format_RGB32);
      // The hue moves 7 degrees a picture and wraps: picture 51 gets 357, picture 52 gets 4.
      photo.fill(QColor::fromHsv(i * 7 % 360, 160, 200));
      // The temporary painter ends with this statement, so the drawing is complete before the
      // image is saved.
      QPainter(&photo).drawText(photo.rect(), Qt::AlignCenter, QString::number(i));
      const QString source = appDir.filePath(QStringLiteral("photo%1.jpg").arg(i));
      photo.save(source);
      attachments::AttachmentRow row = attachments::NewAttachmentRow(source, 1);
      // An empty answer means stored. The 1, 25, 25 must agree with the kind and ids
      // BM_GalleryOpen sets, or its count check fails.
      if (!attachments::InsertAttachment(row, {1, 25, 25}).isEmpty())
        throw std::runtime_error("store failed");
      thumbnails << attachments::AttachmentFolder() + QStringLiteral("l_") + row.filename;
    }
  }
};

BenchData& Data() {
  static BenchData data;
  return data;
}

void BM_GalleryOpen(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    auto* list = new attachments::TFrm_Clt_PicFile1();
    list->ReferBillKind = 1;
    list->ReferMasterId = list->ReferDetailId = 25;
    // Connected before show(), so that a signal sent while the window opens is counted too.
    QSignalSpy loaded(list, &attachments::TFrm_Clt_PicFile1::WorkFinished);
    list->show();
    while (loaded.count() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (list->dxGalleryControl1->count() != kPictures) state.SkipWithError("gallery incomplete");
    // Closing is not timed. Events run on both sides of a 20 ms pause, giving work that outlasts
    // the release a chance to be delivered before the next window opens.
    state.PauseTiming();
    plat::ui::ReleaseWindow(list);
    QCoreApplication::processEvents();
    QThread::msleep(20);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

void BM_BareReaderLoop(benchmark::State& state) {
  const QStringList& files = Data().thumbnails;
  for (auto _ : state) {
    int loaded = 0;
    for (const QString& path : files) {
      QImageReader reader(path);
      const QImage image = reader.read();
      loaded += image.isNull() ? 0 : 1;
    }
    if (loaded != kPictures) state.SkipWithError("thumbnails missing");
    benchmark::DoNotOptimize(loaded);
  }
}

// Real time, because CPU time of the main thread would miss the loading done on the worker.
BENCHMARK(BM_GalleryOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BareReaderLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // A platform already named in the environment wins; the choice has to stand before the
  // QApplication is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Set after the QApplication, whose constructor takes over the environment's locale on Unix.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  Data();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
