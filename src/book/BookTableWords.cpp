#include "book/BookTableWords.h"

#include <QStringList>
#include <QVector>
#include <algorithm>
#include <array>

#include "platform/db/IndexAgreement.h"

namespace data {
namespace {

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

const QString kOtherRows = QStringLiteral("其他数据");

// At most this many codes of rows are named in a line; "等" follows the rest.
constexpr int kCodesShown = 3;

// The entry of `table`; -1 for a table of no entry.
int TableWordPosition(const QString& table) {
  for (int i = 0; i < int(kTableWords.size()); ++i) {
    if (table.compare(QLatin1String(kTableWords[i].table), Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// The word of a row and its place in the order the operator reads.
QString RowWord(const QString& table, const QHash<QString, QVariant>& values, int& rank) {
  const int position = TableWordPosition(table);
  rank = position < 0 ? 1000 : position * 10;
  if (position < 0) return kOtherRows;
  const TableWordEntry& entry = kTableWords[size_t(position)];
  const QStringList kinds = QString::fromUtf8(entry.kindWords).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  const QVariant kind = values.value(QStringLiteral("billtype"));
  bool isNumber = false;
  const int k = kind.toInt(&isNumber);
  if (!kinds.isEmpty() && kind.isValid() && isNumber && k >= 0 && k < kinds.size()) {
    rank += 1 + k;
    return kinds[k];
  }
  return QString::fromUtf8(entry.word);
}

}  // namespace

QString TableRowWord(const QString& table, const QHash<QString, QVariant>& values) {
  int rank = 0;
  return RowWord(table, values, rank);
}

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
      for (auto it = row.listed.cbegin(); it != row.listed.cend(); ++it) values.insert(it.key(), it.value());
      int rank = 0;
      const QString word = RowWord(table.table, values, rank);
      auto found =
          std::find_if(counts.begin(), counts.end(), [&word](const Count& c) { return c.word == word; });
      if (found == counts.end()) {
        counts << Count{rank, word, 0, false, {}};
        found = counts.end() - 1;
      }
      ++found->rows;
      found->atLeast = found->atLeast || !table.complete;
      const QString code = values.value(QStringLiteral("billcode")).toString();
      if (!code.isEmpty() && !found->codes.contains(code)) found->codes << code;
    }
  }
  std::stable_sort(counts.begin(), counts.end(),
                   [](const Count& a, const Count& b) { return a.rank < b.rank; });
  QStringList parts;
  for (const Count& count : counts) {
    QString part = QStringLiteral("%1有%2 %3 条记录与账上所列不符")
                       .arg(count.word, count.atLeast ? QStringLiteral("超过") : QString())
                       .arg(count.rows);
    if (!count.codes.isEmpty()) {
      part += QStringLiteral("（单号 ") + count.codes.mid(0, kCodesShown).join(QStringLiteral("、")) +
              (count.codes.size() > kCodesShown ? QStringLiteral("等") : QString()) + QStringLiteral("）");
    }
    parts << part;
  }
  return parts.join(QStringLiteral("、"));
}

QString LostRowsWords(const plat::db::IndexAgreement& agreement) {
  struct Count {
    int rank;
    QString word;
    qint64 rows;
  };
  QVector<Count> counts;
  for (const plat::db::LostRows& table : agreement.lost) {
    for (const plat::db::MissingRow& row : table.rows) {
      int rank = 0;
      const QString word = RowWord(table.table, row.values, rank);
      auto found =
          std::find_if(counts.begin(), counts.end(), [&word](const Count& c) { return c.word == word; });
      if (found == counts.end()) {
        counts << Count{rank, word, 1};
      } else {
        ++found->rows;
      }
    }
  }
  std::stable_sort(counts.begin(), counts.end(),
                   [](const Count& a, const Count& b) { return a.rank < b.rank; });
  QStringList parts;
  for (const Count& count : counts)
    parts << QStringLiteral("%1少了 %2 条记录").arg(count.word).arg(count.rows);
  return parts.join(QStringLiteral("、"));
}

}  // namespace data
