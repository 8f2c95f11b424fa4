#pragma once
// The checks that keep a damaged book from taking writes, and the one rule by
// which the book is never replaced or erased while another program has it
// open. The data file is the one of ConnectionDefinitions.h.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

struct sqlite3;

namespace plat::db {
class BookLock;
struct IndexAgreement;
}  // namespace plat::db

namespace data {

struct BookDamage;

// The headline of a data file refused at start.
inline const QString kDamagedAtStart = QStringLiteral("数据文件已损坏或不是本软件的数据文件，不能使用！");
// What the operator reads when the data file is refused at start: the
// headline and, in a short line, what is damaged. `cause` is the engine's
// text, which goes to the error log, not to the operator.
QString DamagedDataFileText(const QString& cause);

// The start's look at the data file, on a read-only handle that writes
// nothing: it opens with the key, holds the factory tables, and its length is
// whole pages, as many as its header counts; a book not yet in WAL mode (an
// earlier version's, which the first read-write open switches) passes the
// check of every page and index too. "" when it passes, else the
// engine's text; `damaged` tells a fault of the file itself (as opposed to a
// missing key or a file that cannot be read), `busy` (when given) a lock
// another program held past the engine's wait. The book is held for the look
// (plat::db::ReadHold): a restore or compaction in another program cannot
// take it meanwhile, and one that holds it already makes the answer `busy`,
// as does a file that another program put at the name or rewrote meanwhile
// (its identity or length changed under the look): a look at two files never
// calls a sound book damaged.
QString DataFileStartFailure(bool& damaged, bool* busy = nullptr);
// Whether the file now at the data file's name passed that check of every
// page and index at this start; answered once (the upgrade step asks).
bool TakeStartsWholeCheck();

// Every page of the data file read, every b-tree walked and every index
// compared with its table (plat::db::PageCheckVerdict, Integrity) on a
// read-only handle of its own. "" when the book passes,
// when `stop` ended the check early (polled while the engine works) or when
// the check could not run for a cause outside the file (a lock, memory, a
// read error: that cause is logged). For a damaged book the engine's text has
// gone to the error log ("Main_10003"), the book takes no more writes
// (plat::db::RefuseWrites) and the operator's text is returned: rows that
// indexes list and their table lost are named by what they are ("收入单少了
// 16 条记录") and sent to 【恢复数据】, damage of the indexes alone to
// 【修复数据】.
QString CheckDataFilePages(const std::function<bool()>& stop = {});
// The same on a book at `path` keyed with `password`.
QString CheckDataFilePages(const QString& path, const QByteArray& password,
                           const std::function<bool()>& stop);

// The verdict the check after the login and 修复数据 judge a book by, on
// `db`, a read-only handle open on the book at `path`: one problem a line,
// "ok" when sound. First one pass over the book's file (plat::db::OnePassCheck
// on `workers` threads) where the file holds what the handle sees (its log
// copied in; a passive checkpoint copies it first, unless the book was found
// with a log at the start or takes no writes); where the pass does not show
// it sound, the engine's check (plat::db::PageCheckVerdict at Integrity,
// `agreement` filled), with what the pass found that the engine never writes
// (a stored NaN, rowids out of order or equal in a leaf) added to its lines.
// `rc` is the engine's code when the check stopped (SQLITE_INTERRUPT when
// `stop` ended it).
QStringList CheckedBookVerdict(sqlite3* db, const QString& path, const QByteArray& password,
                               const std::function<bool()>& stop, int workers, int& rc,
                               plat::db::IndexAgreement& agreement);

// What a check tells of the book at `path` it found damaged: `verdict` (the
// engine's lines) goes to the error log ("Main_10003"), the book takes no
// more writes, and the operator's text is returned, naming the rows
// `agreement` found lost or changed.
QString RefuseDamagedBook(const QString& path, const QString& verdict,
                          const plat::db::IndexAgreement& agreement);

// The refusal a book under the write barrier answers to every save: what the
// check found, named as its notice names it ("数据文件已损坏：收入单有 2 条记录与
// 账上所列不符（单号 …）。本软件不再保存数据！"), and the way out that fits it
// (DamageWayOutAfterLogin): a book that lost rows is sent to 【恢复数据】
// alone. Without a finding, the repair first and the restore when it cannot
// help.
QString DamagedBookRefusal();
QString DamagedBookRefusal(const BookDamage& damage);

// Why a step on the book failed, in the operator's words, where the book is
// at fault: the refusal of a book that takes no writes (what its check
// found, and the way out), or the damage the engine met on the way
// ("数据文件已损坏：<what>。" and the way out). "" for any other failure;
// the engine's text is the caller's to log.
QString BookFaultCause(const std::exception& failure);

// The one rule for a restore, a compaction and the data initialisation: the
// data file is free when this program's own connections all come back within
// `wait` and no other running program holds the file open. A page check still
// running is ended first (it would hold the file). Closes the pool
// (CloseAll) and leaves it closed when the connections came back; the caller
// reopens it (OpenConnectionPool). "" when free, else the refusal in the
// operator's words.
QString DataFileInUse(std::chrono::milliseconds wait);
// The refusal when another running program holds the data file open; "" when none does.
QString HeldByAnotherProgram();
// The same refusal for the program `holder` (-1: unknown) found holding it; "" for 0.
QString HeldByProgramText(qint64 holder);
// DataFileInUse, and the data file held against every other program from this
// check on (`lock`, see plat::db::BookLock) until the caller has put the new
// file in its place and lets it go: a program that opens the book meanwhile
// waits or is refused. Nothing is held when the answer is a refusal;
// `heldElsewhere` (when given) then tells a refusal for another program.
QString TakeDataFile(std::chrono::milliseconds wait, plat::db::BookLock& lock, bool* heldElsewhere = nullptr);

}  // namespace data
