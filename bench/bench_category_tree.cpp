// Loading a category table of 10,000 nodes into the category tree window
// (worker query behind the overlay, then the tree built on the GUI thread)
// against the same rows stepped by hand from one open handle into a plain
// QStandardItemModel tree. The data file is built once beside the program and
// reused.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <stdexcept>

#include "BareRows.h"
#include "BenchPooledFile.h"
#include "BenchQtMain.h"
#include "basedata/TFrm_Clt_TreeList.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "ui/common/TableHandBack.h"

namespace {

constexpr int kNodes = 10000;
const QString kDef = QStringLiteral("bench_category_tree");

// Ten top-level categories, ten children under each node, until 10,000 nodes:
// node i (above 10) hangs under node (i - 1) / 10.
void FillCategories(sqlite3* db) {
  const QString digits = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
  QVector<QString> code(kNodes + 1);
  BenchExec(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into aa_companytype(companytypeid,name,namecode,parentid,tablecode,levelcode)"
                     " values(?1,?2,'',?3,?4,?4)",
                     -1, &stmt, nullptr);
  for (int i = 1; i <= kNodes; ++i) {
    const int parent = i <= 10 ? -1 : (i - 1) / 10;
    const int position = i <= 10 ? i : (i - 1) % 10 + 1;
    code[i] = (parent < 0 ? QString() : code[parent]) + QLatin1Char('0') + digits.at(position);
    const QByteArray name = QStringLiteral("往来单位类别%1").arg(i).toUtf8();
    const QByteArray levelCode = code[i].toUtf8();
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_bind_text(stmt, 2, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 3, parent);
    sqlite3_bind_text(stmt, 4, levelCode.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  BenchExec(db, "COMMIT");
}

struct BenchData : BenchPooledFile {
  BenchData() : BenchPooledFile(QStringLiteral("bench_category_tree"), kDef, FillCategories) {
    core::CurrentRightLevel = core::kRightLevelAdministrator;
  }
};

BenchData& Data() {
  static BenchData data;
  return data;
}

int CountNodes(QTreeWidgetItem* item) {
  int n = 1;
  for (int i = 0; i < item->childCount(); ++i) n += CountNodes(item->child(i));
  return n;
}

// Runs the GUI thread's event loop until the load has ended; it sleeps until
// an event comes, as the program's idle loop does (a 1 ms timer wakes it to
// look at the worker's end, which posts nothing).
void WaitForLoad(basedata::TFrm_Clt_TreeList& window) {
  QTimer tick;
  tick.start(1);
  while (window.Busy() || window.ActiveWorkers() > 0)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The window's load: worker query under the overlay, the tree rebuilt on the GUI thread.
void BM_CategoryTree_Window(benchmark::State& state) {
  Data();
  basedata::TFrm_Clt_TreeList window;
  window.TableName = QStringLiteral("aa_companytype");
  window.KeyFieldName = QStringLiteral("companytypeid");
  window.resize(664, 687);
  window.show();
  WaitForLoad(window);
  for (auto _ : state) {
    window.StartLoadList();
    WaitForLoad(window);
  }
  int nodes = 0;
  for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i)
    nodes += CountNodes(window.TreeView1->topLevelItem(i));
  if (nodes != kNodes) state.SkipWithError("wrong node count");
}
BENCHMARK(BM_CategoryTree_Window)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

// The same statement stepped by hand, and a QStandardItemModel tree built from the rows.
void BM_CategoryTree_Bare(benchmark::State& state) {
  BenchData& data = Data();
  sqlite3* db = plat::db::OpenKeyedHandle(data.path, data.password, plat::db::OpenMode::ReadWrite);
  const QByteArray sql = "select * from aa_companytype where 1=1 order by tablecode asc";
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    const std::vector<std::vector<QVariant>> rows = StepIntoVectors(stmt);
    sqlite3_finalize(stmt);
    // Columns: companytypeid, name, namecode, parentid, tablecode, levelcode.
    QStandardItemModel model;
    QHash<int, QStandardItem*> byKey;
    byKey.reserve(static_cast<int>(rows.size()));
    QVector<QStandardItem*> items;
    items.reserve(static_cast<int>(rows.size()));
    for (const std::vector<QVariant>& row : rows) {
      auto* item = new QStandardItem(row[1].toString());
      byKey.insert(row[0].toInt(), item);
      items.push_back(item);
    }
    QStandardItem* root = model.invisibleRootItem();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      QStandardItem* parent = byKey.value(rows[i][3].toInt(), nullptr);
      (parent != nullptr ? parent : root)->appendRow(items[static_cast<int>(i)]);
    }
    if (static_cast<int>(rows.size()) != kNodes) state.SkipWithError("wrong rows");
    benchmark::DoNotOptimize(model.rowCount());
  }
  plat::db::CloseHandle(db);
}
BENCHMARK(BM_CategoryTree_Bare)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv, ui::InstallTableHandBack); }
