// One step on the whole book at a time: every step is refused while another
// holds the book, with a text naming the one that does; the exit is refused
// beside a rewrite of the book, waits for a backup and then holds the book
// itself; and the questions before a rewrite grow with the book.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "book/BookStepGate.h"
#include "book/BookStepQuestions.h"

namespace {

using data::BookStep;
using data::BookStepGate;

const QList<BookStep> kUserSteps = {BookStep::Repair,      BookStep::Restore,     BookStep::Compaction,
                                    BookStep::InitData,    BookStep::RefreshKeys, BookStep::RefreshNameCodes,
                                    BookStep::ManualBackup};

TEST(BookStepGate, WhileOneStepHoldsTheBookEveryOtherIsRefusedNamingIt) {
  for (BookStep holder : kUserSteps) {
    SCOPED_TRACE(BookStepGate::StepName(holder).toStdString());
    BookStepGate::Ticket held = BookStepGate::TryTake(holder);
    ASSERT_TRUE(held);
    EXPECT_EQ(BookStepGate::Running(), holder);
    const QString name = QStringLiteral("【") + BookStepGate::StepName(holder) + QStringLiteral("】");
    for (BookStep wanted : kUserSteps) {
      const BookStepGate::Ticket refused = BookStepGate::TryTake(wanted);
      EXPECT_FALSE(refused);
      EXPECT_EQ(refused.Refusal(), name + QStringLiteral("正在进行，请等它完成后再试！"));
    }
    // A refused ticket going away frees nothing.
    EXPECT_EQ(BookStepGate::Running(), holder);
    // A copy shares the turn: the book is free only when the last copy goes.
    { const BookStepGate::Ticket copy = held; }
    EXPECT_EQ(BookStepGate::Running(), holder);
    held = {};
    EXPECT_FALSE(BookStepGate::Running().has_value());
  }
  BookStepGate::Ticket again = BookStepGate::TryTake(BookStep::Compaction);
  EXPECT_TRUE(again);
  again.Release();
  EXPECT_TRUE(BookStepGate::TryTake(BookStep::Repair)) << "Release frees the book for the next step";
}

TEST(BookStepGate, TheExitIsRefusedBesideARewriteOfTheBook) {
  for (BookStep holder : kUserSteps) {
    if (holder == BookStep::ManualBackup) continue;
    SCOPED_TRACE(BookStepGate::StepName(holder).toStdString());
    const BookStepGate::Ticket held = BookStepGate::TryTake(holder);
    const BookStepGate::Ticket exitTurn = BookStepGate::ClaimForExit();
    EXPECT_FALSE(exitTurn);
    EXPECT_EQ(exitTurn.Refusal(), QStringLiteral("【") + BookStepGate::StepName(holder) +
                                      QStringLiteral("】正在进行，请等它完成后再退出系统！"));
  }
  EXPECT_FALSE(BookStepGate::Running().has_value());
}

TEST(BookStepGate, TheExitWaitsForABackupAndThenNothingElseStarts) {
  BookStepGate::Ticket backup = BookStepGate::TryTake(BookStep::ManualBackup);
  ASSERT_TRUE(backup);
  BookStepGate::Ticket exitTurn = BookStepGate::ClaimForExit();
  ASSERT_TRUE(exitTurn);
  // From the claim on, no step starts, even after the backup ends.
  const QString exiting = QStringLiteral("本软件正在【退出系统】，不能再开始其他操作！");
  EXPECT_EQ(BookStepGate::TryTake(BookStep::Repair).Refusal(), exiting);
  EXPECT_FALSE(BookStepGate::ClaimForExit());

  std::atomic<bool> turnTaken{false};
  std::jthread exitWorker([&exitTurn, &turnTaken] {
    exitTurn.WaitForTurn();
    turnTaken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(turnTaken) << "the exit backup waits while the manual backup still runs";
  backup.Release();
  QElapsedTimer timer;
  timer.start();
  while (!turnTaken && timer.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(turnTaken);
  exitWorker.join();
  EXPECT_EQ(BookStepGate::Running(), BookStep::Exit);
  EXPECT_EQ(BookStepGate::TryTake(BookStep::Compaction).Refusal(), exiting);
  exitTurn.Release();
  EXPECT_FALSE(BookStepGate::Running().has_value());
}

TEST(BookStepGate, AnExitNotConfirmedGivesTheBookBack) {
  BookStepGate::Ticket exitTurn = BookStepGate::ClaimForExit();
  ASSERT_TRUE(exitTurn);
  exitTurn.Release();  // the operator answered 否
  EXPECT_TRUE(BookStepGate::TryTake(BookStep::Repair));
}

TEST(BookStepQuestions, TheTimeSaidGrowsWithTheBook) {
  constexpr qint64 kMiB = 1024 * 1024;
  struct Case {
    qint64 bytes;
    QString repair;
    QString compaction;
  };
  const QList<Case> cases = {
      {2 * kMiB, QStringLiteral("需要不到10秒"), QStringLiteral("需要不到10秒")},
      {20 * kMiB, QStringLiteral("需要约20秒"), QStringLiteral("需要不到10秒")},
      {180 * kMiB, QStringLiteral("需要约2分钟"), QStringLiteral("需要不到10秒")},
      {600 * kMiB, QStringLiteral("需要约6分钟"), QStringLiteral("需要约30秒")},
      {6 * 1024 * kMiB, QStringLiteral("需要约55分钟"), QStringLiteral("需要约5分钟")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const QString repair = data::RepairQuestion(c.bytes);
    const QString compaction = data::CompactionQuestion(c.bytes);
    EXPECT_TRUE(repair.contains(c.repair)) << repair.toStdString();
    EXPECT_TRUE(compaction.contains(c.compaction)) << compaction.toStdString();
    for (const QString& question : {repair, compaction}) {
      EXPECT_TRUE(question.startsWith(QStringLiteral("【")) && question.endsWith(QStringLiteral("？")));
      EXPECT_TRUE(question.contains(QStringLiteral("不能中途停止")));
    }
  }
  // The figure the repair's estimate rests on: 300,000 bills, about 180 MB, 95 s.
  EXPECT_NEAR(double(data::RepairSeconds(180 * kMiB)), 95.0, 5.0);
  EXPECT_EQ(data::DurationText(61), QStringLiteral("约2分钟"));
  EXPECT_EQ(data::DurationText(9), QStringLiteral("不到10秒"));
  EXPECT_EQ(data::DurationText(11), QStringLiteral("约20秒"));
}

}  // namespace
