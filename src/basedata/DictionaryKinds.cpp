/*
 * Holds the fixed list of dictionary kinds and finds a kind by its caption. The list is built
 * once, on the first call, and the same object is handed out afterwards, so pointers from
 * FindDictionaryKind stay valid while the program runs. Kinds that share a table are told apart by
 * their typeflag filter.
 */
#include "basedata/DictionaryKinds.h"

namespace basedata {

const QVector<DictionaryKind>& DictionaryKinds() {
  static const QVector<DictionaryKind> kinds = {
      {QStringLiteral("收入类别"), QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"),
       QStringLiteral("类别"), QStringLiteral("typeflag=0"), false},
      {QStringLiteral("支出类别"), QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"),
       QStringLiteral("类别"), QStringLiteral("typeflag=1"), false},
      {QStringLiteral("收支账户"), QStringLiteral("aa_chargeaccount"), QStringLiteral("chargeaccountid"),
       QStringLiteral("账户"), QString(), true},
      {QStringLiteral("收入备注"), QStringLiteral("aa_remark"), QStringLiteral("remarkid"),
       QStringLiteral("备注"), QStringLiteral("typeflag=0"), false},
      {QStringLiteral("支出备注"), QStringLiteral("aa_remark"), QStringLiteral("remarkid"),
       QStringLiteral("说明"), QStringLiteral("typeflag=1"), false},
      {QStringLiteral("业务项目"), QStringLiteral("aa_chargeitem"), QStringLiteral("chargeitemid"),
       QStringLiteral("项目"), QString(), false},
      {QStringLiteral("发票类别"), QStringLiteral("aa_invoicetype"), QStringLiteral("invoicetypeid"),
       QStringLiteral("类别"), QString(), false},
  };
  return kinds;
}

const DictionaryKind* FindDictionaryKind(const QString& caption) {
  for (const DictionaryKind& kind : DictionaryKinds()) {
    // The address points into the static list: callers may keep it but must not delete it.
    if (kind.caption == caption) return &kind;
  }
  return nullptr;
}

QString DictionaryListOrder(const QString& keyField) {
  // The key column comes last, so entries with equal flags still have a definite order.
  return QStringLiteral("defaultflag asc,useflag desc,") + keyField + QStringLiteral(" desc");
}

}  // namespace basedata
