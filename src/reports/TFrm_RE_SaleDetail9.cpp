/*
 * Draws income, expense and balance of the twelve months of a year, once as bars and once as
 * lines. SpeedButton3Click stores the counterparty condition and calls StartStatQuery, which reads
 * year and date type, opens an update on both charts and starts a worker; its rows come back
 * through Deliver to a callback that fills the charts. Each start and each close raises
 * m_generation, and a callback whose number is no longer current draws nothing. It still has to
 * undo what its start began: the chart update, the wait overlay and the count in m_running.
 */
#include "reports/TFrm_RE_SaleDetail9.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/chart/SeriesChart.h"
#include "platform/dataset/MemTable.h"
#include "platform/rtl/Delphi.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "reports/CompanyBox.h"
#include "reports/StatWindowParts.h"
#include "ui/common/CellFormats.h"

namespace reports {
namespace {

const QString kChartTitle = QStringLiteral("收入总额、支出总额、收支差额统计图");
const QStringList kSeriesTitles = {QStringLiteral("收入总额"), QStringLiteral("支出总额"),
                                   QStringLiteral("收支差额")};

}  // namespace

TFrm_RE_SaleDetail9::TFrm_RE_SaleDetail9(QWidget* owner) : QWidget(owner, Qt::Window) {
  PrepareStatWindow(this, QStringLiteral("收支月度图"));
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);

  // Left: the conditions.
  auto* Panel5 = new QWidget(this);
  Panel5->setFixedWidth(240);
  auto* left = new QVBoxLayout(Panel5);
  left->setContentsMargins(0, 0, 0, 0);
  auto* PageControl1 = new QTabWidget(Panel5);
  auto* TabSheet1 = new QWidget;
  PageControl1->addTab(TabSheet1, QStringLiteral("统计条件"));
  auto* tab = new QVBoxLayout(TabSheet1);
  auto* GridPanel1 = new QGridLayout;
  GridPanel1->setColumnStretch(2, 1);
  tab->addLayout(GridPanel1);
  auto* CheckBox1 = new QCheckBox(TabSheet1);
  CheckBox1->setChecked(true);
  CheckBox1->setEnabled(false);  // the year always applies
  ComboBox1 = new QComboBox(TabSheet1);
  ComboBox1->setMaxVisibleItems(60);
  GridPanel1->addWidget(CheckBox1, 0, 0);
  GridPanel1->addWidget(new QLabel(QStringLiteral("统计年度："), TabSheet1), 0, 1);
  GridPanel1->addWidget(ComboBox1, 0, 2);
  CheckBox6 = new QCheckBox(TabSheet1);
  Box_Company = MakeCompanyLookupBox(this);
  GridPanel1->addWidget(CheckBox6, 1, 0);
  GridPanel1->addWidget(new QLabel(QStringLiteral("往来单位："), TabSheet1), 1, 1);
  GridPanel1->addWidget(Box_Company, 1, 2);
  RadioGroup1 = new QButtonGroup(this);
  QGroupBox* dateBox =
      MakeDateTypeBox(TabSheet1, {QStringLiteral("开单日期"), QStringLiteral("记账日期")}, RadioGroup1);
  // A change of date type acts like the 统计 button, so it also takes over the counterparty as it
  // stands in the controls.
  connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { SpeedButton3Click(); });
  GridPanel1->addWidget(dateBox, 2, 0, 1, 3);
  tab->addStretch(1);
  QPushButton* SpeedButton3 = MakeStatButton(TabSheet1);
  connect(SpeedButton3, &QPushButton::clicked, this, &TFrm_RE_SaleDetail9::SpeedButton3Click);
  tab->addWidget(SpeedButton3);
  left->addWidget(PageControl1);
  root->addWidget(Panel5);

  // Right: the bar with 退出 and the two charts.
  auto* Panel2 = new QWidget(this);
  auto* right = new QVBoxLayout(Panel2);
  right->setContentsMargins(0, 0, 0, 0);
  auto* Panel3 = new QWidget(Panel2);
  Panel3->setFixedHeight(60);
  auto* bar = new QHBoxLayout(Panel3);
  bar->addStretch(1);
  auto* SpBtClose = new QPushButton(QStringLiteral("退出"), Panel3);
  SpBtClose->setFixedSize(90, 36);
  connect(SpBtClose, &QPushButton::clicked, this, &QWidget::close);
  bar->addWidget(SpBtClose);
  right->addWidget(Panel3);
  PageControl2 = new QTabWidget(Panel2);
  // The 3 has to match kSeriesTitles and the three values handed over per month.
  Chart3 = new plat::chart::SeriesChart(plat::chart::SeriesChart::Kind::Bars, 3);
  Chart4 = new plat::chart::SeriesChart(plat::chart::SeriesChart::Kind::Lines, 3);
  for (plat::chart::SeriesChart* chart : {Chart3, Chart4}) {
    // Figures read as the grids show amounts, in the format of the settings at the time.
    chart->SetValueFormat(
        [](double value) { return plat::rtl::FormatFloat(ui::GetNumberFormat(ui::kNumberAmount), value); });
  }
  PageControl2->addTab(Chart3, QStringLiteral("柱形图"));
  PageControl2->addTab(Chart4, QStringLiteral("曲线图"));
  right->addWidget(PageControl2, 1);
  root->addWidget(Panel2, 1);

  auto* AutoResfreshPop1 = new QMenu(this);
  // Refreshing skips SpeedButton3Click: the counterparty stays that of the last 统计, while year and
  // date type are read from the controls again.
  QAction* Refresh1 =
      AutoResfreshPop1->addAction(QStringLiteral("刷新"), this, &TFrm_RE_SaleDetail9::StartStatQuery);
  Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
  Refresh1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The shortcut works only for an action that belongs to the widget; with this context it then
  // reacts while the focus is in the window or one of its children.
  addAction(Refresh1);
  AutoResfreshPop1->addSeparator();
  for (plat::chart::SeriesChart* chart : {Chart3, Chart4}) {
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, this,
            [chart, AutoResfreshPop1](const QPoint& at) { AutoResfreshPop1->popup(chart->mapToGlobal(at)); });
  }
}

TFrm_RE_SaleDetail9::~TFrm_RE_SaleDetail9() = default;

void TFrm_RE_SaleDetail9::SpeedButton3Click() {
  // Text and id are kept together with the tick, so that a later refresh can repeat the same
  // condition whatever has been typed meanwhile.
  m_companyOn = CheckBox6->isChecked();
  m_companyText = Box_Company->Text();
  m_companyId = Box_Company->Tag();
  StartStatQuery();
}

// Opens an update on both charts and empties them; each call needs one EndCharts. The titles are
// set again after Clear.
void TFrm_RE_SaleDetail9::PrepareCharts() {
  for (plat::chart::SeriesChart* chart : {Chart3, Chart4}) {
    chart->BeginUpdate();
    chart->Clear();
    for (int s = 0; s < kSeriesTitles.size(); ++s) chart->SetSeriesTitle(s, kSeriesTitles[s]);
    chart->SetTitle(kChartTitle);
  }
}

void TFrm_RE_SaleDetail9::EndCharts() {
  Chart3->EndUpdate();
  Chart4->EndUpdate();
}

void TFrm_RE_SaleDetail9::StartStatQuery() {
  // The worker keeps this number; a later start or a close makes it differ from m_generation.
  const int generation = ++m_generation;
  MonthFilter filter;
  filter.year = ComboBox1->currentText().toInt();
  // Anything but id 0 counts as type 1, so a group without a checked button (-1) also means 记账日期.
  filter.dateType = RadioGroup1->checkedId() == 0 ? 0 : 1;
  filter.companyOn = m_companyOn;
  filter.companyText = m_companyText;
  filter.companyId = m_companyId;
  const ReportStatement statement = MonthStatement(filter);
  ++m_running;
  plat::ui::ShowWaitOverlay(this, true, core::WaitTextLoading);
  PrepareCharts();
  plat::ui::TMyAnonymousProcedure worker(
      this, [this, generation, statement, filter](plat::ui::HandBack& back) {
        plat::db::MemTable loaded;
        const core::QueryCounts counts = RunReportStatement(statement, &loaded);
        try {
          back.Deliver(std::move(loaded), [this, generation, filter, counts](plat::db::MemTable rows) {
            // If pass 5 starts while pass 4 is running, the result of 4 finds m_generation at 5:
            // its rows, its filter and its error are all dropped, and only 5 fills the charts.
            const bool current = m_generation.load() == generation;
            if (current) {
              m_lastFilter = filter;
              m_lastError = counts.loaded ? QString() : counts.error;
              std::array<MonthFigures, 12> months{};
              try {
                if (counts.loaded) months = TwelveMonths(rows);
              } catch (const std::exception& e) {
                m_lastError = QString::fromUtf8(e.what());
              }
              if (m_lastError.isEmpty()) {
                for (int m = 0; m < 12; ++m) {
                  const QVector<double> values = {months[m].income, months[m].expense, months[m].balance};
                  // The index runs from 0 to 11 and the caption takes the month from 1 to 12, so
                  // months[0] is drawn under MonthCaption(1). Both charts get the same values.
                  Chart3->AddPoint(MonthCaption(m + 1), values);
                  Chart4->AddPoint(MonthCaption(m + 1), values);
                }
              } else {
                // No figures rather than figures that look complete.
                Chart3->Clear();
                Chart4->Clear();
              }
            }
            // Runs for outdated passes too, because each start opened its own update and overlay;
            // tying this to the current pass would leave those of a dropped one open.
            EndCharts();
            plat::ui::ShowWaitOverlay(this, false, QString());
            --m_running;
            // The message comes only after the charts and the overlay are released, so the window
            // is not left covered while it is shown. LoadFinished follows on failure as well as on
            // success.
            if (current && !m_lastError.isEmpty()) {
              plat::ui::Prompt::Info(QStringLiteral("操作失败：") + m_lastError + QStringLiteral("！"));
            }
            if (current) emit LoadFinished();
          });
        } catch (const plat::ui::StepDropped&) {
          // The program is ending: nothing is left to show the months on.
        }
      });
  worker.Start();
}

void TFrm_RE_SaleDetail9::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the window is shown again; filling the years and the first run
  // belong to the first one only.
  if (m_shown) return;
  m_shown = true;
  // The current year is always offered and chosen, also outside the fixed list.
  const int year = plat::Clock::Now().date().year();
  ComboBox1->addItems(ChartYears(year));
  // The year has to be in the list before it can be chosen, since a box that is not editable
  // selects only an existing entry.
  ComboBox1->setCurrentText(QString::number(year));
  // The first run goes straight to StartStatQuery and has no counterparty condition.
  m_companyOn = false;
  StartStatQuery();
}

// With pass 3 running, closing raises the number to 4: its callback then adds no points, shows no
// message and does not emit LoadFinished, but still ends the update and the overlay.
void TFrm_RE_SaleDetail9::closeEvent(QCloseEvent* event) {
  ++m_generation;  // a running pass takes no results any more
  QWidget::closeEvent(event);
  emit Closed();
}

void TFrm_RE_SaleDetail9::keyPressEvent(QKeyEvent* event) {
  // Keys that CloseOnEscape does not take go on to the normal handling of QWidget.
  if (!CloseOnEscape(this, event)) QWidget::keyPressEvent(event);
}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail9.cpp"
