// Saves on eight threads at once: each request keeps its own staging, rows,
// attachments and keys.
#include <QFile>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/Connection.h"
#include "records/MasterFields.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"

namespace enginetest {
namespace {

using plat::db::FieldKind;
using records::SaveRequestBuilder;

using ConcurrencyTest = EngineTest;

// RightCode() puts thread and round side by side with no separator, so both counts must stay at
// ten or below. With two-digit numbers, thread 1 round 12 and thread 11 round 2 would begin with
// the same digits.
constexpr int kThreads = 8;
constexpr int kRounds = 4;

// Thread 3, round 2, row 1 gives "3200001". The row number is padded to five digits, so sorting
// the codes as text also sorts them by n.
QString RightCode(int thread, int round, int n) {
  return QStringLiteral("%1%2%3").arg(thread).arg(round).arg(n, 5, 10, QChar('0'));
}

TEST_F(ConcurrencyTest, EightThreadsNeverMixTheirRows) {
  {  // open the handles up front so that the threads start together
    // All the connections stay in the vector until the block ends, so every one is open at the
    // same time and none is given back before the last has been opened.
    std::vector<std::unique_ptr<plat::db::Connection>> warm;
    for (int i = 0; i < kThreads; ++i) {
      warm.push_back(std::make_unique<plat::db::Connection>(m_dataDef));
      warm.back()->Open();
    }
  }
  // Each source file holds the number of its thread, which lets the stored copy be traced back to
  // the thread that saved it.
  std::vector<QString> sources;
  for (int t = 0; t < kThreads; ++t)
    sources.push_back(WriteSource(QStringLiteral("src%1.txt").arg(t), QByteArray::number(t)));

  // Workers only count failures. An ASSERT inside the lambda would leave just the lambda and let
  // the test run on.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the thread runs. The rest is
    // captured by reference and outlives the threads, since they are joined before the test goes
    // on.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // A staff record with three rights of its own.
        plat::db::MemTable rights;
        rights.SetStructure({{"authoritydetailid", FieldKind::Integer},
                             {"staffid", FieldKind::Integer},
                             {"tablecode", FieldKind::String}});
        rights.OpenLoaded();
        // Only the code is set. The row key and the staffid are left for the save to fill in, and
        // the checks below depend on that.
        for (int n = 0; n < 3; ++n) {
          rights.Append();
          rights.FieldByName("tablecode").SetAsString(RightCode(t, round, n));
          rights.Post();
        }
        records::MasterFields staff;
        staff.Add("name", QStringLiteral("员工%1-%2").arg(t).arg(round));
        const QString code = QStringLiteral("T%1R%2").arg(t).arg(round);
        const records::SaveReply staffReply =
            records::ExecuteSave(SaveRequestBuilder::Staff()
                                     .Insert(staff.FieldList(), staff.ValueList(), code)
                                     .CheckCondition(SaveRequestBuilder::CodeCondition("tablecode", code))
                                     .AddDetailTable(&rights, "xt_authoritydetail", "authoritydetailid")
                                     .Build());
        // A bill with two attachments of its own.
        const BillFields f = NewBillFields(QStringLiteral("线程%1").arg(t), t);
        // The empty code makes the save number the bill itself, so all threads compete for the
        // next bill code as well as for row keys.
        const records::SaveReply billReply = records::ExecuteSave(
            SaveRequestBuilder::Bill(0)
                .Insert(f.fields, f.values, QString())
                .AddAttachment({QStringLiteral("t%1r%2a.txt").arg(t).arg(round), sources[t]})
                .AddAttachment({QStringLiteral("t%1r%2b.txt").arg(t).arg(round), sources[t]})
                .Build());
        if (!staffReply.Saved() || !billReply.Saved()) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Stops here when a save failed, because the lookups below need every staff row and bill. The
  // error log is printed as the reason.
  ASSERT_EQ(failures.load(), 0) << LogEntries().join("\n").toStdString();

  for (int t = 0; t < kThreads; ++t) {
    for (int round = 0; round < kRounds; ++round) {
      const QString staffId =
          Scalar(QStringLiteral("select staffid from aa_staff where tablecode='T%1R%2'").arg(t).arg(round));
      EXPECT_EQ(Rows(QStringLiteral("select tablecode from xt_authoritydetail where staffid=%1 order by 1")
                         .arg(staffId)),
                (QStringList{RightCode(t, round, 0), RightCode(t, round, 1), RightCode(t, round, 2)}));
      // The bill is found through its first attachment. Its remark must then name the same thread,
      // and its attachments must be exactly the pair from this round.
      const QString saleId =
          Scalar(QStringLiteral("select refermasterid from aa_picfile where filename='t%1r%2a.txt'")
                     .arg(t)
                     .arg(round));
      EXPECT_EQ(Scalar(QStringLiteral("select m_remark from ss_sale where saleid=%1").arg(saleId)),
                QStringLiteral("线程%1").arg(t));
      EXPECT_EQ(Rows(QStringLiteral("select filename from aa_picfile where refermasterid=%1 order by 1")
                         .arg(saleId)),
                (QStringList{QStringLiteral("t%1r%2a.txt").arg(t).arg(round),
                             QStringLiteral("t%1r%2b.txt").arg(t).arg(round)}));
      QFile copy(AttachmentPath(QStringLiteral("t%1r%2b.txt").arg(t).arg(round)));
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
      EXPECT_EQ(copy.readAll(), QByteArray::number(t));
    }
  }
  // 8 threads by 4 rounds make 32 staff records and 32 bills, hence 96 rights and 64 attachments.
  const int saves = kThreads * kRounds;
  EXPECT_EQ(Count("xt_authoritydetail"), 3 * saves);
  EXPECT_EQ(Count("aa_picfile"), 2 * saves);
  EXPECT_EQ(Scalar("select count(distinct billcode) from ss_sale"), QString::number(saves));
  EXPECT_EQ(MaxKey("ss_sale"), Scalar("select max(saleid) from ss_sale").toInt());
  // A counter equal to the row count means that no key was skipped: 64 attachments leave the
  // counter at 64.
  EXPECT_EQ(MaxKey("aa_picfile"), Count("aa_picfile"));
  EXPECT_EQ(MaxKey("xt_authoritydetail"), Count("xt_authoritydetail"));
  // Only the bills write a log row. The staff saves add none, so the counter stands at 32 and not
  // at 64.
  EXPECT_EQ(MaxKey("xt_log"), saves);
}

}  // namespace
}  // namespace enginetest
