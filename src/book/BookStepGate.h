#pragma once
// One step on the whole book at a time inside this program. The repair, the
// restore, the compaction, 初始化数据, the key and code refresh, the manual
// backup and the exit each take a turn here before they touch the book and
// give it back once the operator has read their answer; a step that finds
// the turn taken is refused with a text naming the step that holds it. The
// exit is the one step that waits: for a backup still running (it backs up
// the book itself afterwards), never for a step that rewrites or replaces the
// book, whose answer the operator must read first. Once the exit holds the
// turn no other step starts. The turn of a step that rewrites or replaces
// the book (修复数据, 恢复数据, 压缩数据, 初始化数据) writes its mark
// (data::WriteStepMark) before the step's first change and removes it as it
// is given back: a run that ends between is told at the next start. No
// widgets: the windows ask and show the text. Any thread.
#include <QString>
#include <memory>
#include <optional>

namespace data {

enum class BookStep {
  Repair,            // 修复数据: rewrites every table, then compacts
  Restore,           // 恢复数据: replaces the book with a backup's
  Compaction,        // 压缩数据: rewrites the book into a new file
  InitData,          // 初始化数据: backup, erases, key refresh, compaction
  RefreshKeys,       // 刷新主键值: one transaction over every table
  RefreshNameCodes,  // 刷新首拼码: likewise
  ManualBackup,      // 手动备份: the copy of the book and its hand-off
  Exit,              // 退出系统: the exit backup and the end of the program
};

class BookStepGate {
 public:
  // A turn at the gate. Copies share it; it is given back by Release() or
  // when its last copy goes. An empty ticket carries the refusal.
  class Ticket {
   public:
    struct Turn;
    Ticket() = default;
    bool Held() const { return m_turn != nullptr; }
    explicit operator bool() const { return Held(); }
    // The operator's text when the turn was refused; "" when it was given.
    const QString& Refusal() const { return m_refusal; }
    // Gives the turn back (for every copy), or drops the exit's claim.
    void Release();
    // The exit's claim: waits until the backup that holds the turn ends and
    // takes it. At once for any other ticket. Not on the GUI thread.
    void WaitForTurn();

   private:
    friend class BookStepGate;
    std::shared_ptr<Turn> m_turn;
    QString m_refusal;
  };

  // The step as the operator knows it ("修复数据").
  static QString StepName(BookStep step);
  // True for the steps that rewrite or replace the book (and for the exit).
  static bool Rewrites(BookStep step);
  // "【修复数据】正在进行，请等它完成后再试！"; for the exit "…再退出系统！".
  static QString BusyText(BookStep running, BookStep wanted);

  // The turn for `step` when nothing else holds it; otherwise an empty
  // ticket whose refusal names the step that does.
  static Ticket TryTake(BookStep step);
  // The exit's claim: refused (empty ticket) while a step that rewrites the
  // book holds the turn; otherwise from this call on no other step is given
  // a turn, and the exit has it once a backup still running ends
  // (Ticket::WaitForTurn).
  static Ticket ClaimForExit();
  // The step holding the turn now, if any.
  static std::optional<BookStep> Running();
};

}  // namespace data
