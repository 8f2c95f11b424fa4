#include "book/BookDamage.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>

#include "book/BookTableWords.h"
#include "core/ErrorLog.h"
#include "data/InstallSettings.h"
#include "platform/db/IndexAgreement.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace data {
namespace {

const QString kDamagedPages = QStringLiteral("数据文件中有页面已损坏");

// At most this many names are listed in one line; the rest are counted.
constexpr int kNamesShown = 3;

// What the tables hold, each once, at most kNamesShown of them.
QString WordList(const QStringList& words) {
  QStringList shown;
  for (const QString& word : words) {
    if (!word.isEmpty() && !shown.contains(word)) shown << word;
  }
  QString text = shown.mid(0, kNamesShown).join(QStringLiteral("、"));
  if (shown.size() > kNamesShown) text += QStringLiteral("等");
  return text;
}

// The one line of an engine failure that is no page check's answer; "" when
// the text is not one of them.
QString FailureLine(const QString& text) {
  if (text.startsWith(QLatin1String("file is cut short")) || text.startsWith(QLatin1String("file holds ")))
    return QStringLiteral("数据文件不完整，缺少部分数据（可能在复制或写入时中断）");
  if (text.startsWith(QLatin1String("file is empty"))) return QStringLiteral("数据文件是空文件（0 字节）");
  if (text.startsWith(QLatin1String("file is encrypted or is not a database")) ||
      text.startsWith(QLatin1String("file is not a database")))
    return QStringLiteral("数据文件无法用本软件的密码打开，或不是数据库文件");
  static const QRegularExpression noTable(QStringLiteral("no table (\\S+)"));
  const QRegularExpressionMatch missing = noTable.match(text);
  if (missing.hasMatch())
    return QStringLiteral("数据文件中没有本软件的数据表【") + missing.captured(1) + QStringLiteral("】");
  if (text.contains(QLatin1String("malformed"))) return QStringLiteral("数据文件的内部结构已损坏");
  return QString();
}

// The head of the rows in doubt, before they are named.
QString DoubtHead(const QString& rows) {
  return QStringLiteral("%1 条记录账上与索引中不一致，不能确定哪一处是最后保存的内容").arg(rows);
}

// The names the keys of a book stand for, read from the book at `path` on a
// read-only handle of its own (opened at the first key asked for); "" where
// the book does not say.
ValueNames NamesInBook(const QString& path) {
  auto handle = std::make_shared<plat::db::UniqueHandle>();
  auto tried = std::make_shared<bool>(false);
  return [path, handle, tried](const QString& column, const QVariant& value) -> QString {
    if (!column.endsWith(QLatin1String("id")) || value.toLongLong() == 0) return QString();
    if (!*tried) {
      *tried = true;
      try {
        handle->reset(plat::db::OpenKeyedHandle(path, DatabasePassword(), plat::db::OpenMode::ReadOnly));
      } catch (const std::exception& e) {
        // The rows are named by their keys then; why the book did not open is logged.
        core::WriteErrorLog(QStringLiteral("Main_10003"), core::ExceptionText(e));
        return QString();
      }
    }
    if (!*handle) return QString();
    // A bill's invoice by its code; any other key by the name of its row.
    const QString stem = column.chopped(2);
    const bool invoice = column == QLatin1String("invoicebillid");
    const QString sql =
        invoice
            ? QStringLiteral("SELECT billcode FROM ss_invoicebill WHERE invoicebillid=?1")
            : QStringLiteral("SELECT name FROM ") + plat::db::QuotedIdentifier(QStringLiteral("aa_") + stem) +
                  QStringLiteral(" WHERE ") + plat::db::QuotedIdentifier(column) + QStringLiteral("=?1");
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle->get(), text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
      sqlite3_finalize(raw);
      return QString();
    }
    const plat::db::UniqueStatement stmt(raw);
    sqlite3_bind_int64(stmt.get(), 1, value.toLongLong());
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return QString();
    return plat::db::ColumnText(stmt.get(), 0);
  };
}

}  // namespace

BookDamage DescribeBookDamage(const QString& engineText) {
  BookDamage damage;
  const QString failure = FailureLine(engineText.trimmed());
  if (!failure.isEmpty()) {
    damage.what = failure;
    return damage;
  }
  static const QRegularExpression indexLine(QStringLiteral("(?:from|in) index (\\S+)$"));
  static const QRegularExpression valueLine(QStringLiteral("value in ([^.\\s]+)\\.\\S+$"));
  static const QRegularExpression checkLine(QStringLiteral("constraint failed in (\\S+)$"));
  static const QRegularExpression lostLine(
      QStringLiteral("^table (\\S+) lacks (more than )?(\\d+) rows listed in its indexes"));
  static const QRegularExpression changedLine(
      QStringLiteral("^table (\\S+) holds (more than )?(\\d+) rows otherwise than its indexes list them"));
  static const QRegularExpression doubtLine(
      QStringLiteral("^table (\\S+) and one of its indexes differ at (more than )?(\\d+) rows"));
  QStringList indexes, tables, lost, doubts;
  int pageProblems = 0;
  bool changed = false;
  for (const QString& raw : engineText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line == QLatin1String("ok") || line.startsWith(QLatin1String("*** in database")))
      continue;
    QRegularExpressionMatch m = lostLine.match(line);
    if (m.hasMatch()) {
      lost << TableRowWord(m.captured(1)) +
                  QStringLiteral("少了%1 %2 条记录")
                      .arg(m.capturedLength(2) > 0 ? QStringLiteral("超过") : QString(), m.captured(3));
      continue;
    }
    m = changedLine.match(line);
    if (m.hasMatch()) {
      lost << TableRowWord(m.captured(1)) +
                  QStringLiteral("有%1 %2 条记录与账上所列不符")
                      .arg(m.capturedLength(2) > 0 ? QStringLiteral("超过") : QString(), m.captured(3));
      changed = true;
      continue;
    }
    m = doubtLine.match(line);
    if (m.hasMatch()) {
      doubts << TableRowWord(m.captured(1)) +
                    QStringLiteral("有%1 %2 条记录")
                        .arg(m.capturedLength(2) > 0 ? QStringLiteral("超过") : QString(), m.captured(3));
      continue;
    }
    m = indexLine.match(line);
    if (m.hasMatch()) {
      if (!indexes.contains(m.captured(1))) indexes << m.captured(1);
      continue;
    }
    m = valueLine.match(line);
    if (!m.hasMatch()) m = checkLine.match(line);
    if (m.hasMatch()) {
      if (!tables.contains(m.captured(1))) tables << m.captured(1);
      continue;
    }
    ++pageProblems;
  }
  if (!lost.isEmpty()) {
    damage.what = lost.join(QStringLiteral("、"));
    damage.rowsLost = true;
    damage.rowsChanged = changed;
  } else if (!doubts.isEmpty() && pageProblems == 0) {
    damage.what = doubts.join(QStringLiteral("、")) +
                  QStringLiteral("账上与索引中不一致，不能确定哪一处是最后保存的内容");
    damage.inDoubt = true;
  } else if (pageProblems > 0) {
    // One damaged page makes the engine report the pages it cannot reach
    // after it as well: a count would mislead.
    damage.what = kDamagedPages;
  } else if (!tables.isEmpty()) {
    QStringList words;
    for (const QString& table : tables) words << TableRowWord(table);
    damage.what = WordList(words) + QStringLiteral("中有不合规定的值");
  } else if (!indexes.isEmpty()) {
    QStringList words;
    for (const QString& index : indexes) words << IndexTableWord(index);
    const QString owners = WordList(words);
    damage.what = owners.isEmpty() ? QStringLiteral("索引与数据表中的记录不一致")
                                   : owners + QStringLiteral("的索引与记录不一致");
    damage.indexesOnly = true;
  } else {
    damage.what = QStringLiteral("数据文件已损坏");
  }
  return damage;
}

BookDamage LogBookDamage(const QString& code, const QString& engineText) {
  core::WriteErrorLog(code, engineText);
  return DescribeBookDamage(engineText);
}

BookDamage DescribeBookDamage(const QString& engineText, const plat::db::IndexAgreement& agreement,
                              const QString& bookPath) {
  BookDamage damage = DescribeBookDamage(engineText);
  QStringList words;
  for (const QString& part : {LostRowsWords(agreement), ChangedRowsWords(agreement)}) {
    if (!part.isEmpty()) words << part;
  }
  const DoubtWords doubt =
      DoubtfulRowsWords(agreement, bookPath.isEmpty() ? ValueNames() : NamesInBook(bookPath));
  if (!words.isEmpty()) {
    // The stale side is known for these rows; the rows in doubt beside them are named too.
    if (doubt.rows > 0)
      words << DoubtHead((doubt.atLeast ? QStringLiteral("超过") : QString()) + QString::number(doubt.rows)) +
                   QStringLiteral("：") + doubt.found;
    damage.what = words.join(QStringLiteral("、"));
    damage.rowsLost = true;
    damage.rowsChanged = !agreement.changed.isEmpty();
    damage.indexesOnly = false;
    damage.inDoubt = false;
  } else if (doubt.rows > 0 && !damage.rowsLost) {
    // Damaged pages beside them are named first; the rows in doubt still
    // keep the repair from writing the book anew unasked.
    const QString pages = damage.what == kDamagedPages ? damage.what + QStringLiteral("，另") : QString();
    damage.what =
        pages + QStringLiteral("有 ") +
        DoubtHead((doubt.atLeast ? QStringLiteral("超过") : QString()) + QString::number(doubt.rows)) +
        QStringLiteral("：") + doubt.found;
    damage.stands = doubt.stands;
    damage.inDoubt = true;
    damage.indexesOnly = false;
  }
  return damage;
}

BookDamage LogBookDamage(const QString& code, const QString& engineText,
                         const plat::db::IndexAgreement& agreement, const QString& bookPath) {
  core::WriteErrorLog(code, engineText);
  return DescribeBookDamage(engineText, agreement, bookPath);
}

QString DamageWayOutAfterLogin(const BookDamage& damage) {
  if (damage.inDoubt)
    return QStringLiteral(
        "请用【恢复数据】恢复最近一次的备份；确认账上的内容是最后保存的内容时，也可以用【修复数据】按账上的内"
        "容重建索引！");
  if (damage.rowsChanged)
    return QStringLiteral("【修复数据】找不回最后保存的记录，请用【恢复数据】恢复最近一次的备份！");
  if (damage.rowsLost)
    return QStringLiteral("【修复数据】找不回丢失的记录，请用【恢复数据】恢复最近一次的备份！");
  if (damage.indexesOnly)
    return QStringLiteral("请用【修复数据】重建索引；修复不了时，请用【恢复数据】恢复最近一次的备份！");
  return QStringLiteral("请先用【修复数据】修复；修复不了时，请用【恢复数据】恢复最近一次的备份！");
}

}  // namespace data
