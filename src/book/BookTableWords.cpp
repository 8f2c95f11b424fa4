/*
 * Turns the findings of an index check into sentences for the operator. RowWord is the common
 * root: it maps a table and a row's values to a word and a rank. LostRowsWords and
 * ChangedRowsWords count rows by that word and sort the counts by rank, while DoubtfulRowsWords
 * names single rows through RowName and sets the values of both sides next to each other. Nothing
 * is kept between calls; the word tables are constants.
 */
#include "book/BookTableWords.h"

#include <QStringList>
#include <QVector>
#include <algorithm>
#include <array>

#include "platform/db/IndexAgreement.h"

namespace data {
namespace {

// The place of a word in kindWords is the `billtype` it stands for: in "收入单|支出单", 0 is 收入单 and 1
// is 支出单. The order of the entries matters too, because RowWord derives the rank from it.
struct TableWordEntry {
  const char* table;
  const char* word;       // what the table holds
  const char* kindWords;  // "" or the word of each `billtype`, "|"-separated
};

// In the order the operator reads them.
constexpr std::array<TableWordEntry, 25> kTableWords{{
    {"ss_sale", "收入单和支出单", "收入单|支出单"},
    {"ss_invoicebill", "开票单和收票单", "开票单|收票单"},
    {"aa_picfile", "附件", ""},
    {"aa_company", "往来单位", ""},
    {"aa_companytype", "往来单位类别", ""},
    {"aa_chargetype", "收支类别", ""},
    {"aa_chargeaccount", "收支账户", ""},
    {"aa_chargeitem", "业务项目", ""},
    {"aa_invoicetype", "发票类别", ""},
    {"aa_remark", "备注", ""},
    {"aa_department", "部门", ""},
    {"aa_staff", "员工", ""},
    {"aa_goods", "商品", ""},
    {"aa_goodstype", "商品类别", ""},
    {"aa_unit", "计量单位", ""},
    {"aa_stafflvcfg", "表格布局", ""},
    {"pr_printcfg", "打印样式", ""},
    {"xt_log", "操作日志", ""},
    {"xt_baklog", "备份日志", ""},
    {"xt_accountset", "系统设置", ""},
    {"xt_billconfig", "单据编号规则", ""},
    {"xt_userinfo", "公司信息", ""},
    {"xt_authoritydetail", "权限设置", ""},
    {"xt_userloginpwd", "登录记录", ""},
    {"xt_tablekey", "主键记录", ""},
}};

// Shared by all tables without an entry, so their rows fall into one count.
const QString kOtherRows = QStringLiteral("其他数据");

// At most this many codes of rows are named in a line; "等" follows the rest.
constexpr int kCodesShown = 3;

// The entry of `table`; -1 for a table of no entry.
int TableWordPosition(const QString& table) {
  // Compares without regard to case, as SQLite does with table names.
  for (int i = 0; i < int(kTableWords.size()); ++i) {
    if (table.compare(QLatin1String(kTableWords[i].table), Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// The word of a row and its place in the order the operator reads.
QString RowWord(const QString& table, const QHash<QString, QVariant>& values, int& rank) {
  const int position = TableWordPosition(table);
  // Ten ranks per table leave room for its kinds: ss_invoicebill is at position 1, so its general
  // word has rank 10, 开票单 11 and 收票单 12. A tenth kind would run into the next table's ranks. 1000
  // puts unknown tables last, and has to stay above ten times the number of entries.
  rank = position < 0 ? 1000 : position * 10;
  if (position < 0) return kOtherRows;
  const TableWordEntry& entry = kTableWords[size_t(position)];
  // Empty parts are skipped so that a table with "" gets an empty list, not one empty word.
  const QStringList kinds = QString::fromUtf8(entry.kindWords).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  const QVariant kind = values.value(QStringLiteral("billtype"));
  bool isNumber = false;
  const int k = kind.toInt(&isNumber);
  // A `billtype` that is absent, not a number or out of range falls back to the table's general
  // word: 7 on ss_sale gives 收入单和支出单.
  if (!kinds.isEmpty() && kind.isValid() && isNumber && k >= 0 && k < kinds.size()) {
    rank += 1 + k;
    return kinds[k];
  }
  return QString::fromUtf8(entry.word);
}

// The operator's words for the columns the indexes cover.
constexpr std::array<std::pair<const char*, const char*>, 22> kColumnWords{{
    {"companyid", "往来单位"},
    {"invoicebillid", "关联发票"},
    {"departmentid", "部门"},
    {"staffid", "员工"},
    {"name", "名称"},
    {"tablecode", "编号"},
    {"billcode", "单号"},
    {"billdate", "开单日期"},
    {"actdate", "记账日期"},
    {"billtype", "单据类型"},
    {"billstate", "单据状态"},
    {"t_amt", "金额"},
    {"jszh_name", "结算账户"},
    {"jsfs_name", "结算方式"},
    {"fplb_no", "发票号码"},
    {"cfgkey", "设置项"},
    {"typeflag", "设置类别"},
    {"bakdate", "备份时间"},
    {"opdate", "操作时间"},
    {"billid", "单据"},
    {"referbilltype", "所属单据类型"},
    {"refermasterid", "所属单据"},
}};

// At most this many rows in doubt are named; "等" and the count follow.
constexpr int kDoubtsShown = 5;

// A column without an entry is shown under its own name, so a newly indexed column should get a
// word in kColumnWords.
QString ColumnWord(const QString& column) {
  for (const auto& [name, word] : kColumnWords) {
    if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return QString::fromUtf8(word);
  }
  return column;
}

// A value as the operator reads it: the name its key stands for, the text.
QString ShownValue(const QString& column, const QVariant& value, const ValueNames& names) {
  // Nulls are settled before `names` is asked, so the lookup does not see them. An empty function
  // or an empty answer leaves the value's own text.
  if (!value.isValid() || value.isNull()) return QStringLiteral("空");
  if (names) {
    const QString named = names(column, value);
    if (!named.isEmpty()) return named;
  }
  return value.toString();
}

// Which row it is: its kind and its bill code or name ("收入单 单号 SR-1",
// "部门【销售部】").
QString RowName(const QString& table, const QHash<QString, QVariant>& values, qint64 rowid) {
  int rank = 0;
  const QString word = RowWord(table, values, rank);
  const QString code = values.value(QStringLiteral("billcode")).toString();
  if (!code.isEmpty()) return word + QStringLiteral(" 单号 ") + code;
  // Tried in this order, the first text that is not empty wins. A department with none of them and
  // rowid 7 reads 部门（编号 7）.
  for (const char* column : {"name", "tablecode", "cfgkey"}) {
    const QString text = values.value(QString::fromLatin1(column)).toString();
    if (!text.isEmpty()) return word + QStringLiteral("【") + text + QStringLiteral("】");
  }
  return word + QStringLiteral("（编号 %1）").arg(rowid);
}

}  // namespace

QString TableRowWord(const QString& table, const QHash<QString, QVariant>& values) {
  int rank = 0;
  return RowWord(table, values, rank);
}

// The underscore after the table name is part of the match, so ix_aa_companytype_x does not fit
// aa_company. Without row values the answer is the general word, even for tables with kinds.
QString IndexTableWord(const QString& index) {
  QString owner;
  for (const TableWordEntry& entry : kTableWords) {
    const QString table = QString::fromLatin1(entry.table);
    for (const QString& prefix : {QStringLiteral("ix_"), QStringLiteral("sqlite_autoindex_")}) {
      // The longest table name that fits (aa_company before aa_companytype).
      if (index.startsWith(prefix + table + QLatin1Char('_'), Qt::CaseInsensitive) &&
          table.size() > owner.size())
        owner = table;
    }
  }
  return owner.isEmpty() ? QString() : TableRowWord(owner);
}

// Groups by word, not by table: the rows of ss_sale split into 收入单 and 支出单.
QString ChangedRowsWords(const plat::db::IndexAgreement& agreement) {
  struct Count {
    int rank;
    QString word;
    qint64 rows;
    bool atLeast;
    QStringList codes;
  };
  QVector<Count> counts;
  for (const plat::db::ChangedRows& table : agreement.changed) {
    for (const plat::db::ChangedRow& row : table.rows) {
      // What the book listed of the row comes first; what the table holds
      // of it where no index lists it.
      QHash<QString, QVariant> values = row.held;
      // insert replaces what is there, so the listed value wins over the held one.
      // DoubtfulRowsWords merges the other way round.
      for (auto it = row.listed.cbegin(); it != row.listed.cend(); ++it) values.insert(it.key(), it.value());
      int rank = 0;
      const QString word = RowWord(table.table, values, rank);
      auto found =
          std::find_if(counts.begin(), counts.end(), [&word](const Count& c) { return c.word == word; });
      if (found == counts.end()) {
        counts << Count{rank, word, 0, false, {}};
        // Appending can move the elements, so the iterator is taken anew.
        found = counts.end() - 1;
      }
      ++found->rows;
      // One row from an incomplete list is enough to make the whole count read 超过.
      found->atLeast = found->atLeast || !table.complete;
      const QString code = values.value(QStringLiteral("billcode")).toString();
      // A code is kept once though each row counts: two rows under SR-1 give 2 records and one
      // code.
      if (!code.isEmpty() && !found->codes.contains(code)) found->codes << code;
    }
  }
  // Restores the order of kTableWords, whatever order the agreement lists its tables in.
  std::stable_sort(counts.begin(), counts.end(),
                   [](const Count& a, const Count& b) { return a.rank < b.rank; });
  QStringList parts;
  for (const Count& count : counts) {
    QString part = QStringLiteral("%1有%2 %3 条记录与账上所列不符")
                       .arg(count.word, count.atLeast ? QStringLiteral("超过") : QString())
                       .arg(count.rows);
    if (!count.codes.isEmpty()) {
      // Joined on after the arg calls, so a "%1" inside a bill code is not taken for a
      // placeholder.
      part += QStringLiteral("（单号 ") + count.codes.mid(0, kCodesShown).join(QStringLiteral("、")) +
              (count.codes.size() > kCodesShown ? QStringLiteral("等") : QString()) + QStringLiteral("）");
    }
    parts << part;
  }
  return parts.join(QStringLiteral("、"));
}

// Fills `found` and `stands` in step: each named row adds one phrase to both, so the two texts
// speak of the same rows in the same order.
DoubtWords DoubtfulRowsWords(const plat::db::IndexAgreement& agreement, const ValueNames& names) {
  DoubtWords words;
  QStringList found, stands;
  for (const plat::db::ChangedRows& table : agreement.doubtful) {
    words.atLeast = words.atLeast || !table.complete;
    for (const plat::db::ChangedRow& row : table.rows) {
      ++words.rows;
      // Placed after the count, so rows beyond the limit are still counted though not named.
      if (found.size() >= kDoubtsShown) continue;
      // The row is named by what the table holds of it, else by what the index lists.
      QHash<QString, QVariant> values = row.listed;
      for (auto it = row.held.cbegin(); it != row.held.cend(); ++it) values.insert(it.key(), it.value());
      const QString who = RowName(table.table, values, row.rowid);
      // Only the table has the row, so it survives a rebuild of the indexes from the tables.
      if (row.listed.isEmpty()) {
        found << who + QStringLiteral("：账上有，索引中没有");
        stands << who + QStringLiteral("将保留");
        continue;
      }
      // Only the index has the row, so a rebuild drops it.
      if (row.held.isEmpty()) {
        found << who + QStringLiteral("：账上没有，索引中有");
        stands << who + QStringLiteral("将不再保留");
        continue;
      }
      QStringList differs, kept;
      QStringList columns = row.listed.keys();
      // The order of a QHash's keys is not fixed; sorting gives the same text on each run.
      columns.sort();
      // Only columns the index lists are compared. One missing from the held values reads as an
      // invalid QVariant and is shown as 空.
      for (const QString& column : columns) {
        const QVariant held = row.held.value(column);
        const QVariant listed = row.listed.value(column);
        // Nullness is compared apart, since QVariant equality alone may take a null and an empty
        // text for the same.
        if (held == listed && held.isNull() == listed.isNull()) continue;
        const QString heldText = ShownValue(column, held, names);
        const QString listedText = ShownValue(column, listed, names);
        differs << ColumnWord(column) + QStringLiteral("：账上为【") + heldText +
                       QStringLiteral("】，索引中为【") + listedText + QStringLiteral("】");
        kept << ColumnWord(column) + QStringLiteral("将为【") + heldText + QStringLiteral("】");
      }
      // No listed column differs, so there are no values to quote and a general phrase stands in.
      if (differs.isEmpty()) {
        found << who + QStringLiteral("：账上与索引中不一致");
        stands << who + QStringLiteral("将按账上的内容保留");
        continue;
      }
      // A bill's code stands apart from the words after it.
      const QString of = who.back().isLetterOrNumber() ? QStringLiteral(" 的") : QStringLiteral("的");
      found << who + of + differs.join(QStringLiteral("，"));
      stands << who + of + kept.join(QStringLiteral("，"));
    }
  }
  // The number is the total, not the remainder: with 7 rows, five are named and 等 7 条记录 follows.
  const QString more = words.rows > found.size()
                           ? QStringLiteral("等%1 %2 条记录")
                                 .arg(words.atLeast ? QStringLiteral("超过") : QString())
                                 .arg(words.rows)
                           : QString();
  words.found = found.join(QStringLiteral("；")) + more;
  words.stands = stands.join(QStringLiteral("；")) + more;
  return words;
}

// Counts like ChangedRowsWords, but by the values of the missing row alone and without bill codes.
// Ten missing rows of `billtype` 0 from a complete list read 收入单少了 10 条记录.
QString LostRowsWords(const plat::db::IndexAgreement& agreement) {
  struct Count {
    int rank;
    QString word;
    qint64 rows;
    bool atLeast;
  };
  QVector<Count> counts;
  for (const plat::db::LostRows& table : agreement.lost) {
    for (const plat::db::MissingRow& row : table.rows) {
      int rank = 0;
      const QString word = RowWord(table.table, row.values, rank);
      auto found =
          std::find_if(counts.begin(), counts.end(), [&word](const Count& c) { return c.word == word; });
      if (found == counts.end()) {
        // The new entry starts at 1 and so already counts this row; the other branch adds the
        // later ones.
        counts << Count{rank, word, 1, !table.complete};
      } else {
        ++found->rows;
        found->atLeast = found->atLeast || !table.complete;
      }
    }
  }
  std::stable_sort(counts.begin(), counts.end(),
                   [](const Count& a, const Count& b) { return a.rank < b.rank; });
  QStringList parts;
  for (const Count& count : counts) {
    // The first arg call fills %1 and %2 together, the second fills %3. With no 超过 the second text
    // is empty and only the space remains.
    parts << QStringLiteral("%1少了%2 %3 条记录")
                 .arg(count.word, count.atLeast ? QStringLiteral("超过") : QString())
                 .arg(count.rows);
  }
  return parts.join(QStringLiteral("、"));
}

}  // namespace data
