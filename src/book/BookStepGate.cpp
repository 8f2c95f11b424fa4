/*
 * Keeps one process-wide state behind a mutex and hands out turns as tickets. TryTake either makes
 * a Turn, records its address as the holder and writes the step's mark, or returns a ticket with
 * only a refusal text. ClaimForExit merely reserves the gate; WaitForTurn on that ticket then
 * blocks until the holder has gone and takes its place. Release and the end of the last shared
 * Turn both go through LetGo, which clears the state, removes the mark and wakes a waiting exit.
 */
#include "book/BookStepGate.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "book/BookReplacement.h"
#include "book/ReplacementJournal.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"

namespace data {

// The gate knows a turn by its address alone. Copies of a ticket share one Turn, so the address
// cannot be reused while a copy lives.
struct BookStepGate::Ticket::Turn {
  explicit Turn(BookStep s) : step(s) {}
  ~Turn();
  const BookStep step;
};

namespace {

// Both pointers only observe: the tickets own the turns, and ~Turn clears what points to it before
// the object goes.
struct GateState {
  std::mutex mutex;
  std::condition_variable freed;
  // The turn held now; nullptr when the book is free.
  const BookStepGate::Ticket::Turn* holder = nullptr;
  // The exit's claim, before and while it holds the turn.
  const BookStepGate::Ticket::Turn* exitClaim = nullptr;
};

GateState& Gate() {
  static GateState state;
  return state;
}

// The steps the next start tells when a run ends before the operator read
// their answer (data::WriteStepMark).
bool Marked(BookStep step) {
  return step == BookStep::Repair || step == BookStep::Restore || step == BookStep::Compaction ||
         step == BookStep::InitData;
}

// Under the gate's mutex, so that no later step's mark is touched: the mark
// of `step` is written as its turn is given, and removed as it is given back.
void Mark(BookStep step) {
  if (!Marked(step) || core::AppBaseDir.Get().isEmpty()) return;
  // A failed write is only logged; the step keeps its turn.
  if (!WriteStepMark(StepUndoneText(BookStepGate::StepName(step), false))) {
    core::WriteErrorLog(QStringLiteral("BookStep_10000"),
                        QStringLiteral("the mark of %1 could not be written: %2")
                            .arg(BookStepGate::StepName(step), QString::fromLocal8Bit(std::strerror(errno))));
  }
}

// Tests the same conditions as Mark, so a step that writes no mark does not delete one.
void Unmark(BookStep step) {
  if (Marked(step) && !core::AppBaseDir.Get().isEmpty()) RemoveStepMark();
}

// Under the gate's mutex: gives up what `turn` holds or claims.
void LetGo(GateState& gate, const BookStepGate::Ticket::Turn* turn) {
  bool changed = false;
  // Two separate tests, since an exit that has finished waiting is holder and claim at once.
  if (gate.holder == turn) {
    Unmark(turn->step);
    gate.holder = nullptr;
    changed = true;
  }
  if (gate.exitClaim == turn) {
    gate.exitClaim = nullptr;
    changed = true;
  }
  if (changed) gate.freed.notify_all();
}

}  // namespace

// Locks the gate's mutex, which is not recursive: the last copy of a ticket must not go while the
// same thread holds it.
BookStepGate::Ticket::Turn::~Turn() {
  GateState& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  LetGo(gate, this);
}

void BookStepGate::Ticket::Release() {
  if (m_turn == nullptr) return;
  GateState& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  // m_turn stays set, so Held() still answers true afterwards; the later ~Turn matches neither
  // pointer and changes nothing.
  LetGo(gate, m_turn.get());
}

void BookStepGate::Ticket::WaitForTurn() {
  if (m_turn == nullptr) return;
  GateState& gate = Gate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  if (gate.exitClaim != m_turn.get()) return;
  // The claim stays set during the wait, so TryTake refuses newcomers and none can slip in ahead
  // of the exit. A second call returns at once.
  gate.freed.wait(lock, [&gate, this] { return gate.holder == nullptr || gate.holder == m_turn.get(); });
  gate.holder = m_turn.get();
}

QString BookStepGate::StepName(BookStep step) {
  switch (step) {
    case BookStep::Repair:
      return QStringLiteral("修复数据");
    case BookStep::Restore:
      return QStringLiteral("恢复数据");
    case BookStep::Compaction:
      return QStringLiteral("压缩数据");
    case BookStep::InitData:
      return QStringLiteral("初始化数据");
    case BookStep::RefreshKeys:
      return QStringLiteral("刷新主键值");
    case BookStep::RefreshNameCodes:
      return QStringLiteral("刷新首拼码");
    case BookStep::ManualBackup:
      return QStringLiteral("手动备份");
    case BookStep::Exit:
      return QStringLiteral("退出系统");
  }
  return QString();
}

bool BookStepGate::Rewrites(BookStep step) { return step != BookStep::ManualBackup; }

QString BookStepGate::BusyText(BookStep running, BookStep wanted) {
  if (running == BookStep::Exit) return QStringLiteral("本软件正在【退出系统】，不能再开始其他操作！");
  return QStringLiteral("【%1】正在进行，请等它完成后再%2！")
      .arg(StepName(running), wanted == BookStep::Exit ? StepName(BookStep::Exit) : QStringLiteral("试"));
}

BookStepGate::Ticket BookStepGate::TryTake(BookStep step) {
  GateState& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  Ticket ticket;
  // The claim is tested first: while the exit waits for a backup, a newcomer is told of the exit.
  if (gate.exitClaim != nullptr) {
    ticket.m_refusal = BusyText(BookStep::Exit, step);
  } else if (gate.holder != nullptr) {
    ticket.m_refusal = BusyText(gate.holder->step, step);
  } else {
    ticket.m_turn = std::make_shared<Ticket::Turn>(step);
    gate.holder = ticket.m_turn.get();
    Mark(step);
  }
  return ticket;
}

BookStepGate::Ticket BookStepGate::ClaimForExit() {
  GateState& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  Ticket ticket;
  if (gate.exitClaim != nullptr) {
    ticket.m_refusal = BusyText(BookStep::Exit, BookStep::Exit);
  } else if (gate.holder != nullptr && Rewrites(gate.holder->step)) {
    ticket.m_refusal = BusyText(gate.holder->step, BookStep::Exit);
  } else {
    ticket.m_turn = std::make_shared<Ticket::Turn>(BookStep::Exit);
    // The holder is left alone even when the gate is free; WaitForTurn sets it.
    gate.exitClaim = ticket.m_turn.get();
  }
  return ticket;
}

std::optional<BookStep> BookStepGate::Running() {
  GateState& gate = Gate();
  std::lock_guard<std::mutex> lock(gate.mutex);
  // While the exit waits for a backup the answer is ManualBackup; after that the claim alone is
  // enough for Exit.
  if (gate.holder != nullptr) return gate.holder->step;
  if (gate.exitClaim != nullptr) return BookStep::Exit;
  return std::nullopt;
}

}  // namespace data
