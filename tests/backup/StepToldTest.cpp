// A step on the whole book the operator pressed and did not see answered is
// told once after the next login, wherever the run ended: before the step's
// journal, after its erases, after its journal went, or in the start that
// settled it.
#include "RestoreEngineFixture.h"
#include "book/BookStepGate.h"
#include "book/ReplacementJournal.h"

namespace backuptest {
namespace {

using backup::CheckBackupFile;
using backup::RestoreStep;

[[noreturn]] void Killed() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(12);
}

// A step as its command runs it (its turn taken first), killed at a moment
// of its own; true when it ran to its end.
struct CutShortStep {
  const char* name;
  data::BookStep step;
  bool (*run)(RestoreEngineTest& t);
  // The line the next start tells ("" for none); a restore found done names its kept copy.
  const char* told;
  bool keptNamed;
};

void PrintTo(const CutShortStep& c, std::ostream* os) { *os << c.name; }

bool InitDataKilledBeforeItsCompaction(RestoreEngineTest&) {
  tools::InitDataRoutines routines = tools::DefaultInitDataRoutines();
  routines.backup = [] { return QString(); };
  routines.log = [](const QString&) {};
  routines.compact = []() -> QString { Killed(); };
  return tools::RunInitData(false, true, routines).isEmpty();
}

bool RestoreKilledBeforeItsJournal(RestoreEngineTest& t) {
  backup::RestoreOptions options;
  options.onStep = [](RestoreStep step) {
    if (step == RestoreStep::CopyWritten) Killed();
  };
  return backup::RestoreFiles(CheckBackupFile(t.m_zip).entries, options).isEmpty();
}

bool RepairKilledBeforeItsJournal(RestoreEngineTest&) {
  tools::MaintenanceOptions options;
  options.progress = [](const QString&, int) { Killed(); };
  return tools::RunDataMaintenance(tools::kRepairTables, options).startsWith(tools::kRepairDone);
}

bool CompactionKilledBeforeItsJournal(RestoreEngineTest&) {
  data::CompactionOptions options;
  options.onStep = [](data::CompactionStep step) {
    if (step == data::CompactionStep::CopyWritten) Killed();
  };
  return data::CompactDataFile(options) == data::kCompactDone;
}

bool CompactionAnswered(RestoreEngineTest&) { return data::CompactDataFile() == data::kCompactDone; }

bool RestoreKilledBeforeItsAnswer(RestoreEngineTest& t) {
  if (backup::RestoreFiles(CheckBackupFile(t.m_zip).entries).isEmpty()) Killed();
  return false;
}

class StepTold : public RestoreEngineTest, public ::testing::WithParamInterface<CutShortStep> {};

// Killed in the child, the next start tells the step in one line; a start
// killed before its login (the line unread) leaves it to the next, and once
// read it is told no more. Before, 初始化数据 killed between its erases and
// its compaction, a restore or a repair killed before its journal, and a
// restore killed after its journal went were told nothing, nor was a step
// that a start had settled and then been killed.
TEST_P(StepTold, TheNextStartTellsTheStepOnceTheOperatorReadsIt) {
  const CutShortStep& c = GetParam();
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  const pid_t child = ::fork();
  if (child == 0) {
    plat::db::ConnectionPool::instance().SetActive(true);
    data::BookStepGate::Ticket turn = data::BookStepGate::TryTake(c.step);
    if (!turn) ::_exit(13);
    const bool done = c.run(*this);
    // The answer read: the turn goes back.
    turn.Release();
    ::_exit(done ? 10 : 11);
  }
  const std::string end = testsupport::ChildEnd(child, std::chrono::seconds(40));
  EXPECT_EQ(end, *c.told ? "killed" : "exit 10");
  QString expected = QString::fromUtf8(c.told);
  if (c.keptNamed) {
    ASSERT_FALSE(data::KeptBooks().isEmpty());
    expected += data::KeptBookText(data::KeptBooks().first(), 0);
  }
  for (const char* start : {"the next start", "a start after one killed before its login"}) {
    SCOPED_TRACE(start);
    QString told;
    data::ResolveInterruptedCompaction(testsupport::FactoryPassword(), &told);
    EXPECT_EQ(told, expected);
    // The line waits in the mark, which only this account reads.
    struct stat st {};
    if (!expected.isEmpty() && ::stat(QFile::encodeName(data::StepMarkPath()).constData(), &st) == 0) {
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
      EXPECT_TRUE(expected.isEmpty()) << "no mark";
    }
  }
  // Read after the login: told no more.
  data::RemoveStepMark();
  QString told;
  data::ResolveInterruptedCompaction(testsupport::FactoryPassword(), &told);
  EXPECT_EQ(told, QString());
  EXPECT_FALSE(QFile::exists(data::CompactedCopyPath()));
  EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepTold,
    ::testing::Values(
        CutShortStep{"init_data_after_its_erases", data::BookStep::InitData,
                     &InitDataKilledBeforeItsCompaction, "上次的【初始化数据】没有压缩数据文件，其余已完成！",
                     false},
        CutShortStep{"restore_before_its_journal", data::BookStep::Restore, &RestoreKilledBeforeItsJournal,
                     "上次的【恢复数据】没有完成，数据文件未作改动！", false},
        CutShortStep{"repair_before_its_journal", data::BookStep::Repair, &RepairKilledBeforeItsJournal,
                     "上次的【修复数据】没有完成，数据文件未作改动！", false},
        CutShortStep{"compaction_before_its_journal", data::BookStep::Compaction,
                     &CompactionKilledBeforeItsJournal, "上次的【压缩数据】没有完成，数据文件未作改动！",
                     false},
        CutShortStep{"restore_after_its_journal_went", data::BookStep::Restore, &RestoreKilledBeforeItsAnswer,
                     "上次的【恢复数据】已完成，", true},
        CutShortStep{"compaction_answered", data::BookStep::Compaction, &CompactionAnswered, "", false}),
    [](const ::testing::TestParamInfo<CutShortStep>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace backuptest
