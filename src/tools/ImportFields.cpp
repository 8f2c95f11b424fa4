/*
 * Holds the fixed texts and field lists of the import kinds and fits them to the columns of a
 * sheet. BuildImportMap takes the kind's lines and fills each by name; a required line still
 * without a column can then be found by index and answered with a text that explains the likely
 * cause. The keys are more than captions: column matching, text limits and the held-code look-up
 * compare them literally, so a renamed key has to change in each of those places.
 */
#include "tools/ImportFields.h"

#include <algorithm>

namespace tools {
namespace {

// The middle member, the chosen sheet column, starts empty. Keys are UTF-16 because they are
// Chinese; database column names pass through Latin-1 and must stay within it.
ImportMap Lines(const QList<std::pair<const char16_t*, const char*>>& pairs) {
  ImportMap map;
  for (const auto& [key, column] : pairs)
    map.append({QString::fromUtf16(key), QString(), QString::fromLatin1(column)});
  return map;
}

}  // namespace

QString ImportKindEntry(int kind) {
  switch (kind) {
    case kImportProducts:
      return QStringLiteral("产品资料");
    case kImportCompanies:
      return QStringLiteral("往来单位资料");
    case kImportIncomeBills:
      return QStringLiteral("收入单资料");
    // Any value outside the three cases above ends here, not just kImportExpenseBills.
    // ImportFieldLines and RowLine fall back to the expense bill in the same way.
    default:
      return QStringLiteral("支出单资料");
  }
}

QString ImportKindCaption(int kind) { return QStringLiteral("导入") + ImportKindEntry(kind); }

QString ImportTemplateFile(int kind) {
  return QStringLiteral("/Template/") + ImportKindEntry(kind) + QStringLiteral("导入模板.xls");
}

ImportMap ImportFieldLines(int kind) {
  switch (kind) {
    case kImportCompanies:
      return Lines({{u"*单位编号", "tablecode"},
                    {u"*单位名称", "name"},
                    {u"类别", "companytypeid"},
                    {u"备注", "remark"}});
    case kImportProducts:
      return Lines({{u"*产品编号", "tablecode"},
                    {u"*产品名称", "name"},
                    {u"规格型号", "goodsmodal"},
                    {u"类别", "goodstypeid"},
                    {u"单位", "unit_name"},
                    {u"进价", "pprice"},
                    {u"售价", "sprice"},
                    {u"条码", "barcode"},
                    {u"自定义1", "suserdef1"},
                    {u"自定义2", "suserdef2"},
                    {u"自定义3", "suserdef3"},
                    {u"自定义4", "suserdef4"},
                    {u"自定义5", "suserdef5"},
                    {u"自定义6", "suserdef6"},
                    {u"备注", "remark"}});
    // Both bill kinds share one list and one order; only the captions of amount, category and
    // account differ. The database column stays empty, so code handling bills has to go by the
    // key.
    default: {
      const bool income = kind == kImportIncomeBills;
      return Lines({{u"单据编号", ""},
                    {u"开单日期", ""},
                    {u"开单人", ""},
                    {income ? u"*收入金额" : u"*支出金额", ""},
                    {u"记账日期", ""},
                    {income ? u"*收入类别" : u"*支出类别", ""},
                    {income ? u"*收入账户" : u"*支出账户", ""},
                    {u"经办人", ""},
                    {u"摘要", ""},
                    {u"往来单位", ""},
                    {u"业务部门", ""},
                    {u"业务项目", ""},
                    {u"关联发票单号", ""},
                    {u"备注", ""},
                    {u"退款标志", ""}});
    }
  }
}

QString MatchSheetColumn(const QString& key, const QStringList& columns) {
  const QString bare = key.startsWith(QLatin1Char('*')) ? key.mid(1) : key;
  static const QList<std::pair<QString, QString>> brackets = {
      {QStringLiteral("("), QStringLiteral(")")},
      {QStringLiteral("（"), QStringLiteral("）")},
      {QStringLiteral("["), QStringLiteral("]")},
      {QStringLiteral("【"), QStringLiteral("】")},
  };
  // Columns form the outer loop, so the leftmost match wins even if a later column equals the key
  // exactly: with "说明(备注)" before "备注", the key "备注" gets the first.
  for (const QString& column : columns) {
    // The second test lets a header without the star serve a required field: "单位名称" matches
    // "*单位名称". A bare part of a longer header is not enough; without brackets around it, "类别" does
    // not match "产品类别".
    if (column == key || QLatin1Char('*') + column == key) return column;
    for (const auto& [open, close] : brackets) {
      if (column.contains(open + key + close) || column.contains(open + bare + close)) return column;
    }
  }
  return QString();
}

ImportMap BuildImportMap(int kind, const QStringList& columns) {
  ImportMap map = ImportFieldLines(kind);
  for (ImportMapLine& line : map) line.value = MatchSheetColumn(line.key, columns);
  return map;
}

int ImportTextLimit(int kind, const QString& key) {
  const QString bare = key.startsWith(QLatin1Char('*')) ? key.mid(1) : key;
  if (bare == QStringLiteral("单位编号") || bare == QStringLiteral("产品编号") ||
      bare == QStringLiteral("单据编号")) {
    return 50;
  }
  // The counterparty of a bill gets the same 200 as the name in a counterparty import, whatever
  // the kind.
  if (bare == QStringLiteral("往来单位") || (kind == kImportCompanies && bare == QStringLiteral("单位名称")))
    return 200;
  // Limited to counterparties: the "类别" of a product falls through to 255, as do "收入类别" and "支出类别"
  // of bills, which are different keys.
  if (kind == kImportCompanies && bare == QStringLiteral("类别")) return 50;
  return 255;
}

QString ImportTooLongText(const QString& key, int limit) {
  const QString bare = key.startsWith(QLatin1Char('*')) ? key.mid(1) : key;
  return bare + QStringLiteral("过长，不能超过") + QString::number(limit) + QStringLiteral("个字符！");
}

int FirstUnmappedRequired(const ImportMap& map) {
  for (int i = 0; i < map.size(); ++i) {
    if (map[i].key.contains(QLatin1Char('*')) && map[i].value.isEmpty()) return i;
  }
  return -1;
}

QString RequiredFieldsText(int kind, const QStringList& columns) {
  // Matched afresh from the column names, so the columns the operator picked by hand play no part
  // in which answer is given.
  const ImportMap map = BuildImportMap(kind, columns);
  const bool matchesNone =
      std::all_of(map.cbegin(), map.cend(), [](const ImportMapLine& line) { return line.value.isEmpty(); });
  // One matching field is enough to take the first row for a real header; then, as with a sheet
  // without columns, the short answer is given.
  if (!matchesNone || columns.isEmpty()) return QStringLiteral("带*号的为必选字段，请重新选择！");
  // The texts the row holds; its empty cells are named "F1", "F2"... by the reader.
  QStringList texts;
  for (int i = 0; i < columns.size(); ++i) {
    // The placeholder depends on the position: "F3" as the third column counts as an empty cell,
    // while "F3" as the first is kept as a text.
    if (columns[i] != QStringLiteral("F") + QString::number(i + 1))
      texts << QStringLiteral("【") + columns[i] + QStringLiteral("】");
  }
  constexpr int kShownTexts = 5;
  QString held = texts.isEmpty() ? QStringLiteral("空白")
                                 : QStringList(texts.mid(0, kShownTexts)).join(QStringLiteral("、"));
  // The number is the total, not the remainder: seven texts show the first five, then "等7列".
  if (texts.size() > kShownTexts) held += QStringLiteral("等%1列").arg(texts.size());
  QStringList required;
  for (const ImportMapLine& line : map) {
    if (line.key.startsWith(QLatin1Char('*'))) required << line.key.mid(1);
  }
  return QStringLiteral("工作表的第一行被当作表头，其中是：") + held +
         QStringLiteral("，没有带*号的必选字段（") + required.join(QStringLiteral("、")) +
         QStringLiteral(
             "）。若表头上方还有标题行，请删除标题行，使表头位于第一行后再导入；或为带*"
             "号的字段选择对应的列！");
}

namespace {

// Gives stored, failed and left-out rows the same numbering form. The reason is appended without a
// separator, so it has to read on directly after the head.
QString RowLine(int kind, const QString& head, int n, const QString& reason) {
  QString line;
  if (kind == kImportProducts || kind == kImportCompanies) {
    line = head + QStringLiteral("行(") + QString::number(n) + QLatin1Char(')');
  } else {
    line = head + QStringLiteral("第(") + QString::number(n) +
           (kind == kImportIncomeBills ? QStringLiteral(")笔收入单！") : QStringLiteral(")笔支出单！"));
  }
  return line + reason;
}

}  // namespace

QString ImportResultLine(int kind, bool failed, int n, const QString& reason) {
  return RowLine(kind, failed ? QStringLiteral("导入失败！") : QStringLiteral("导入成功！"), n, reason);
}

QString ImportLeftOutLine(int kind, int n, const QString& reason) {
  return RowLine(kind, QStringLiteral("未导入！"), n, reason);
}

}  // namespace tools
