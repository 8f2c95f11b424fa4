/*
 * Turns the engine's text into one Chinese line in two stages. The whole text is first compared
 * with known engine failures, and a hit ends the work. Otherwise each line is sorted as a page,
 * table or index problem, and only the gravest kind found is named, in that order. The advice
 * after login depends on indexesOnly alone.
 */
#include "data/BookDamage.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/ErrorLog.h"

namespace data {
namespace {

// At most this many names are listed in one line; the rest are counted.
constexpr int kNamesShown = 3;

QString NameList(const QStringList& names, const QString& kind) {
  QStringList shown;
  for (int i = 0; i < names.size() && i < kNamesShown; ++i) {
    shown << QStringLiteral("【") + names[i] + QStringLiteral("】");
  }
  QString text = shown.join(QStringLiteral("、"));
  // The number is the total, not the remainder: five names give three in brackets and then "等 5
  // 个".
  if (names.size() > kNamesShown) text += QStringLiteral("等 %1 个").arg(names.size()) + kind;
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
  // Tried last and anywhere in the text, so a text that fits an earlier form keeps its more exact
  // message.
  if (text.contains(QLatin1String("malformed"))) return QStringLiteral("数据文件的内部结构已损坏");
  return QString();
}

}  // namespace

BookDamage DescribeBookDamage(const QString& engineText) {
  BookDamage damage;
  // A hit leaves indexesOnly false, so the advice does not promise that rebuilding the indexes is
  // enough.
  const QString failure = FailureLine(engineText.trimmed());
  if (!failure.isEmpty()) {
    damage.what = failure;
    return damage;
  }
  // Takes the name at the line's end: "row 7 missing from index ix_a" gives ix_a.
  static const QRegularExpression indexLine(QStringLiteral("(?:from|in) index (\\S+)$"));
  // Keeps the table and drops the column: "NULL value in stock.qty" gives stock.
  static const QRegularExpression valueLine(QStringLiteral("value in ([^.\\s]+)\\.\\S+$"));
  static const QRegularExpression checkLine(QStringLiteral("constraint failed in (\\S+)$"));
  QStringList indexes, tables;
  int pageProblems = 0;
  for (const QString& raw : engineText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString line = raw.trimmed();
    // The heading names no problem itself; left in, it would be counted as a damaged page below.
    if (line.isEmpty() || line == QLatin1String("ok") || line.startsWith(QLatin1String("*** in database")))
      continue;
    QRegularExpressionMatch m = indexLine.match(line);
    if (m.hasMatch()) {
      // An index missing many rows fills many lines, but is listed and counted once.
      if (!indexes.contains(m.captured(1))) indexes << m.captured(1);
      continue;
    }
    m = valueLine.match(line);
    if (!m.hasMatch()) m = checkLine.match(line);
    if (m.hasMatch()) {
      if (!tables.contains(m.captured(1))) tables << m.captured(1);
      continue;
    }
    // Any line of unknown form lands here, so a message that no pattern knows can never pass as
    // damage to the indexes alone.
    ++pageProblems;
  }
  if (pageProblems > 0) {
    // One damaged page makes the engine report the pages it cannot reach
    // after it as well: a count would mislead.
    damage.what = QStringLiteral("数据文件中有页面已损坏");
  } else if (!tables.isEmpty()) {
    damage.what = QStringLiteral("数据表") + NameList(tables, QStringLiteral("数据表")) +
                  QStringLiteral("中有不合规定的值");
  } else if (!indexes.isEmpty()) {
    damage.what = QStringLiteral("索引") + NameList(indexes, QStringLiteral("索引")) +
                  QStringLiteral("与数据表中的记录不一致");
    // Reached only when no line named a page or a table, which is what makes rebuilding from the
    // tables sufficient.
    damage.indexesOnly = true;
  } else {
    // An empty text or a bare "ok" also ends here, so ask only about a book that has failed.
    damage.what = QStringLiteral("数据文件已损坏");
  }
  return damage;
}

BookDamage LogBookDamage(const QString& code, const QString& engineText) {
  core::WriteErrorLog(code, engineText);
  return DescribeBookDamage(engineText);
}

QString DamageWayOutAfterLogin(const BookDamage& damage) {
  if (damage.indexesOnly)
    return QStringLiteral("请用【修复数据】重建索引；修复不了时，请用【恢复数据】恢复最近一次的备份！");
  return QStringLiteral("请先用【修复数据】修复；修复不了时，请用【恢复数据】恢复最近一次的备份！");
}

}  // namespace data
