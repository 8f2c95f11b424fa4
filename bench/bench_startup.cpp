// From process start to the login dialog shown (and ready for input), against
// a bare Qt program that opens one keyed SQLCipher file and shows an empty
// dialog. Both run as processes on the offscreen platform; the program uses a
// data folder seeded by a first, untimed run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Folders {
  QTemporaryDir root;
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZORAVIN_APPBASEDIR"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    return env;
  }
};

Folders& TheFolders() {
  static Folders folders;
  return folders;
}

// Wall time of one run of the program, in seconds; the benchmark fails on an error.
double RunOnce(benchmark::State& state, const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(TheFolders().Environment());
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer timer;
  timer.start();
  process.start(program, arguments);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    state.SkipWithError("the program did not end normally");
    return 0;
  }
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

QStringList BareArguments() {
  const QString factory = QStringLiteral(BENCH_FACTORY_DIR);
  const QString copy = TheFolders().root.filePath(QStringLiteral("bare.mdb"));
  if (!QFile::exists(copy)) {
    QFile::copy(
        factory + QStringLiteral("/TP_datacfg") + QStringLiteral(BENCH_VERSION) + QStringLiteral(".mdb"),
        copy);
  }
  return {factory + QStringLiteral("/install.ini"), copy};
}

// The two programs run in turns, so that a change of the machine's load hits
// both alike; the iteration time is the program's, the counters give the
// bare program's mean time and the ratio of the two means.
void BM_ProgramToLoginDialog(benchmark::State& state) {
  const QString program = QStringLiteral(BENCH_STARTUP_PROGRAM);
  const QStringList bareArguments = BareArguments();
  RunOnce(state, program, {});  // first start: seeds the data folder
  double programTotal = 0;
  double bareTotal = 0;
  for (auto _ : state) {
    bareTotal += RunOnce(state, QStringLiteral(BENCH_BARE_PROGRAM), bareArguments);
    const double seconds = RunOnce(state, program, {});
    programTotal += seconds;
    state.SetIterationTime(seconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bareTotal / n * 1000.0;
  state.counters["ratio"] = bareTotal > 0 ? programTotal / bareTotal : 0;
}

}  // namespace

BENCHMARK(BM_ProgramToLoginDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
