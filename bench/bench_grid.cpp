// DataGrid over a 1,000,000-row bill-shaped memory table: time to the first
// paint and to a paint scrolled to the last row, against a plain QTableView
// over a minimal table model on the same rows.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>
#include <clocale>
#include <memory>

#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"

using plat::db::FieldKind;
using plat::db::MemTable;
using namespace plat::ui;

namespace {

constexpr int kRows = 1000000;

// Builds the table on the first call and never deletes it, so the references held by models and
// grids stay valid until the process ends.
MemTable& Bills() {
  static MemTable* table = [] {
    auto* t = new MemTable;
    // The field order here is the order of the values in each appended row below; change both
    // together.
    t->SetStructure({{"billid", FieldKind::Integer},
                     {"billcode", FieldKind::String},
                     {"actdate", FieldKind::Date},
                     {"billtype", FieldKind::Integer},
                     {"companyname", FieldKind::String},
                     {"jsfs_name", FieldKind::String},
                     {"t_amt", FieldKind::Float},
                     {"billstate", FieldKind::Integer},
                     {"memo", FieldKind::String}});
    const QString companies[] = {"北京华联商厦", "上海电力公司", "阿里巴巴", "中国银行"};
    const QString kinds[] = {"工资收入", "房租支出", "办公用品", "差旅费"};
    const QDate first(2020, 1, 1);
    // Key values are i + 1 and therefore unique. The kind changes every seven rows and repeats
    // after 28 (rows 0 to 6 and 28 to 34 share one), so a group's rows lie scattered through the
    // table and grouping has to gather them.
    for (int i = 0; i < kRows; ++i)
      t->AppendLoadedRow({i + 1, QStringLiteral("SR%1").arg(i, 8, 10, QLatin1Char('0')),
                          first.addDays(i % 1500), i % 2, companies[i % 4], kinds[(i / 7) % 4],
                          0.1 * (i % 1000), i % 3, QStringLiteral("备注")});
    t->OpenLoaded();
    return t;
  }();
  return *table;
}

// The least a table model needs: the stored value's text.
class PlainModel : public QAbstractTableModel {
 public:
  explicit PlainModel(const MemTable& table) : m_table(table) {}
  // A valid parent means a cell, and cells have no children in a flat table, hence 0.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : m_table.RecordCount();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : m_table.FieldCount();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Other roles get an empty value, which leaves fonts, colours and alignment to the view's
    // defaults.
    if (role != Qt::DisplayRole) return {};
    return m_table.Value(index.row(), index.column()).toString();
  }

 private:
  // Not owned: the table must outlive the model.
  const MemTable& m_table;
};

// Sets up the same nine columns for both variants. The grouped one adds a grouping level and two
// sums over the amounts, so its timings include that work too.
void ConfigureGrid(DataGrid& grid, bool grouped) {
  grid.BeginUpdate();
  grid.SetDataSet(&Bills());
  grid.SetKeyFieldNames(QStringLiteral("billid"));
  grid.SetCheckBoxSelection(true, true);
  const struct {
    const char* field;
    ColumnEditorKind kind;
    const char* format;
  } columns[] = {{"billid", ColumnEditorKind::Text, ""},
                 {"billcode", ColumnEditorKind::Text, ""},
                 {"actdate", ColumnEditorKind::Date, ""},
                 {"billtype", ColumnEditorKind::Text, ""},
                 {"companyname", ColumnEditorKind::Text, ""},
                 {"jsfs_name", ColumnEditorKind::Text, ""},
                 {"t_amt", ColumnEditorKind::Currency, "#,##0.00"},
                 {"billstate", ColumnEditorKind::Text, ""},
                 {"memo", ColumnEditorKind::Text, ""}};
  for (const auto& c : columns) {
    GridColumn col;
    col.field = QString::fromLatin1(c.field);
    col.caption = col.field;
    col.kind = c.kind;
    col.displayFormat = QString::fromLatin1(c.format);
    col.width = 100;
    // Grouping by this field gives four groups, one for each kind used in Bills.
    if (grouped && col.field == QLatin1String("jsfs_name")) col.groupIndex = 0;
    grid.AddColumn(col);
  }
  if (grouped) {
    grid.AddFooterSummary({QStringLiteral("t_amt"), SummaryKind::Sum, false, QStringLiteral("#,##0.00")});
    grid.AddGroupSummary({QStringLiteral("t_amt"), SummaryKind::Sum, true, QStringLiteral("#,##0.00")});
  }
  grid.EndUpdate();
  // With the groups open, the data rows count towards the scroll range, so scrolling to the end
  // crosses the million rows and not just a few group rows.
  if (grouped) grid.FullExpand();
}

// grab() renders the widget at once into a pixmap without waiting for the event loop, and
// DoNotOptimize keeps the result from being discarded.
void PaintNow(QWidget& widget) { benchmark::DoNotOptimize(widget.grab()); }

void BM_TableView_FirstPaint(benchmark::State& state) {
  // Makes sure the table exists before timing starts.
  Bills();
  for (auto _ : state) {
    // Declared before the view so that it is destroyed after it. Both are built and torn down
    // inside the timed pass.
    PlainModel model(Bills());
    QTableView view;
    view.resize(1200, 800);
    view.setModel(&model);
    view.show();
    PaintNow(view);
  }
}

void BM_TableView_ScrollToEnd(benchmark::State& state) {
  PlainModel model(Bills());
  QTableView view;
  view.resize(1200, 800);
  view.setModel(&model);
  view.show();
  // Painting once before the loop keeps the first layout out of the scroll timings.
  PaintNow(view);
  for (auto _ : state) {
    view.scrollToBottom();
    PaintNow(view);
    // Going back to the top, with its paint, is not timed; without it, later passes would start at
    // the end and have nothing to scroll.
    state.PauseTiming();
    view.scrollToTop();
    PaintNow(view);
    state.ResumeTiming();
  }
}

void BM_Grid_FirstPaint(benchmark::State& state) {
  Bills();
  for (auto _ : state) {
    DataGrid grid;
    grid.resize(1200, 800);
    // The benchmark argument picks the variant: 0 is flat, 1 is grouped.
    ConfigureGrid(grid, state.range(0) != 0);
    grid.show();
    PaintNow(grid);
  }
}

void BM_Grid_ScrollToEnd(benchmark::State& state) {
  DataGrid grid;
  grid.resize(1200, 800);
  ConfigureGrid(grid, state.range(0) != 0);
  grid.show();
  PaintNow(grid);
  for (auto _ : state) {
    grid.MainView()->scrollToBottom();
    PaintNow(grid);
    state.PauseTiming();
    grid.MainView()->scrollToTop();
    PaintNow(grid);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_TableView_FirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TableView_ScrollToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
// Each Arg registers its own case, so flat and grouped grids are reported separately.
BENCHMARK(BM_Grid_FirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Grid_ScrollToEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin on construction. A value
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Placed after the QApplication because on Unix its constructor applies the environment's
  // locale, which would undo an earlier call.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  // First use of fonts, styles and the paint engine costs either side alike: pay it before timing.
  {
    // The table outlives this block, so its million rows are already built when the benchmarks
    // start; the widgets are destroyed at the closing brace.
    Bills();
    PlainModel model(Bills());
    QTableView view;
    view.setModel(&model);
    view.show();
    PaintNow(view);
    DataGrid grid;
    ConfigureGrid(grid, false);
    grid.show();
    PaintNow(grid);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
