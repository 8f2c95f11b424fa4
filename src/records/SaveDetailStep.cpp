/*
 * Applies the detail part of a save request by building one SQL statement for each row array and
 * running it on the run's shared statement. Tables are taken by index, and each kind of row has
 * its own running number in the run, which goes on from one table to the next. Those totals
 * therefore serve twice: they locate the next row key here, and they later tell the log text what
 * was changed. For a settings save the rows are also read before and after each update, and the
 * differences are collected in run.settingChanges.
 */
#include "records/SaveDetailStep.h"

#include <QHash>

#include "core/OperationLogTexts.h"
#include "core/TableKeys.h"
#include "platform/dataset/MemTable.h"

namespace records {
namespace {

// The row array under key, or false when the key is missing or not an array:
// such a row is skipped.
bool RowArray(const SaveRun& run, const QString& key, QJsonArray& array) {
  const QJsonValue value = run.request.value(key);
  if (!value.isArray()) return false;
  array = value.toArray();
  return true;
}

// The statement is closed first because it is shared: the previous row, the master step or the
// fetching of a key may have used it last.
void Run(SaveRun& run, const QString& sql) {
  run.statement.Close();
  run.statement.SetSQL(sql);
  run.statement.ExecSQL();
}

// Row keys are numbered through all tables, not per table. With delcnt0 = 2 and delcnt1 = 1, the
// first table reads deldata0 and deldata1, the total becomes 2, and the second table reads
// deldata2. InsertRows and UpdateRows count in the same way with their own totals.
void DeleteRows(SaveRun& run, const QString& table, int count) {
  for (int j = 0; j < count; ++j) {
    const QString key = QStringLiteral("deldata%1").arg(run.detailDeleteTotal + j);
    QJsonArray row;
    if (!RowArray(run, key, row)) continue;
    Run(run,
        QStringLiteral("delete from ") + table + QStringLiteral(" where ") + ArrayElementText(row, 0, key));
  }
  // The total grows by the announced count, skipped rows included, so that the next table's keys
  // still line up. A negative count runs no loop and must not move the total back.
  if (count > 0) run.detailDeleteTotal += count;
}

void InsertRows(SaveRun& run, const QString& table, int count) {
  const bool withMaster = run.head.billflag != kBillFlagNoMasterKey;
  for (int j = 0; j < count; ++j) {
    const QString key = QStringLiteral("insertdata%1").arg(run.detailInsertTotal + j);
    QJsonArray row;
    if (!RowArray(run, key, row)) continue;
    QString columns = ArrayElementText(row, 0, key);
    QString values = ArrayElementText(row, 1, key);
    // The master id is known only because SaveMasterRecord ran earlier; for a new record the
    // window could not have put it into the row.
    if (withMaster) {
      columns += QStringLiteral(",") + run.head.m_pkname;
      values += QStringLiteral(",") + QString::number(run.masterId);
    }
    // Elements 2 and 3 are not used in the insert. Reading them still makes the save fail when one
    // is missing or is neither text nor a number.
    ArrayElementText(row, 2, key);
    ArrayElementText(row, 3, key);
    const QString keyColumn = ArrayElementText(row, 4, key);
    // A key is fetched for each row just before its insert. The call is handed both queries, so
    // nothing still needed may be left open in them here.
    const int newKey = core::GetNextTableKey(table, run.lookup, run.statement);
    Run(run, QStringLiteral("insert into ") + table + QStringLiteral("(") + columns + QStringLiteral(",") +
                 keyColumn + QStringLiteral(")values(") + values + QStringLiteral(",") +
                 QString::number(newKey) + QStringLiteral(")"));
  }
  if (count > 0) run.detailInsertTotal += count;
}

// The columns and values of the rows matching `condition`, in table order.
QList<QPair<QString, QString>> SettingRowValues(SaveRun& run, const QString& table,
                                                const QString& condition) {
  // Rows are flattened into one list: two rows of three columns give six pairs, the second row
  // starting at index 3. AddSettingChanges compares two such lists by position.
  QList<QPair<QString, QString>> values;
  run.lookup.Close();
  run.lookup.SetSQL(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + condition);
  run.lookup.Open();
  plat::db::MemTable& rows = run.lookup.Data();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    for (int i = 0; i < rows.FieldCount(); ++i) {
      values.append({rows.Fields(i).FieldName(), rows.Fields(i).AsString()});
    }
  }
  run.lookup.Close();
  return values;
}

// What the operator calls a column of the numbering rules; empty for the
// columns that are not shown.
QString NumberingColumnCaption(const QString& column) {
  static const QHash<QString, QString> captions = {
      {QStringLiteral("billmark"), QStringLiteral("单据单号")},
      {QStringLiteral("codetype"), QStringLiteral("编号方式")},
      {QStringLiteral("separator"), QStringLiteral("分隔符")},
      {QStringLiteral("startno"), QStringLiteral("起始编号")},
      {QStringLiteral("dateseparator"), QStringLiteral("日期包含分隔符")},
      {QStringLiteral("notype"), QStringLiteral("当日日期连续流水")},
      {QStringLiteral("departmentlimit"), QStringLiteral("按部门生成编号")},
  };
  // The captions are keyed in lower case, so the column name is lowered before the lookup; an
  // unknown column gives an empty text, which AddSettingChanges takes as a reason to skip it.
  return captions.value(column.toLower());
}

// A numbering rule's on/off columns hold 0 and 1; the log says 否 and 是.
QString NumberingValueText(const QString& column, const QString& value) {
  static const QStringList flags = {QStringLiteral("dateseparator"), QStringLiteral("notype"),
                                    QStringLiteral("departmentlimit")};
  if (!flags.contains(column.toLower())) return value;
  if (value == QLatin1String("0")) return QStringLiteral("否");
  if (value == QLatin1String("1")) return QStringLiteral("是");
  return value;
}

// The changes of one settings row: a setting by its name (功能名称), a
// numbering rule by its bill type and the column's caption.
void AddSettingChanges(SaveRun& run, const QString& table, const QList<QPair<QString, QString>>& before,
                       const QList<QPair<QString, QString>>& after) {
  // Positions can be compared only between lists of equal length. If the update changes a column
  // used in its own condition, the second read may find no row, and then no change is noted.
  if (before.size() != after.size()) return;
  const bool numbering = table.compare(QLatin1String("xt_billconfig"), Qt::CaseInsensitive) == 0;
  QString rowName;
  // The row's name is looked up in a pass of its own, since its column may come after the changed
  // ones.
  for (const auto& [column, value] : after) {
    if (column.compare(numbering ? QLatin1String("billtype") : QLatin1String("name"), Qt::CaseInsensitive) ==
        0) {
      rowName = value;
    }
  }
  for (int i = 0; i < after.size(); ++i) {
    const QString& column = after[i].first;
    if (before[i].second == after[i].second) continue;
    if (numbering) {
      const QString caption = NumberingColumnCaption(column);
      if (caption.isEmpty()) continue;
      run.settingChanges << core::ValueChangeLogText(rowName + QLatin1Char(' ') + caption,
                                                     NumberingValueText(column, before[i].second),
                                                     NumberingValueText(column, after[i].second));
    } else if (column.compare(QLatin1String("cfgvalues"), Qt::CaseInsensitive) == 0) {
      // For tables other than the numbering rules only cfgvalues is reported; a change in another
      // column of the row is stored but not listed.
      run.settingChanges << core::ValueChangeLogText(rowName, before[i].second, after[i].second);
    }
  }
}

void UpdateRows(SaveRun& run, const QString& table, int count) {
  for (int j = 0; j < count; ++j) {
    const QString key = QStringLiteral("editdata%1").arg(run.detailEditTotal + j);
    QJsonArray row;
    if (!RowArray(run, key, row)) continue;
    const QString assignments = ArrayElementText(row, 0, key);
    ArrayElementText(row, 1, key);
    ArrayElementText(row, 2, key);
    const QString condition = ArrayElementText(row, 3, key);
    const bool settings = run.head.billflag == kBillFlagSettings;
    // The old values have to be read before the update runs, as they cannot be had afterwards.
    // Other kinds of record skip both reads.
    const auto before = settings ? SettingRowValues(run, table, condition) : QList<QPair<QString, QString>>();
    Run(run, QStringLiteral("update ") + table + QStringLiteral(" set ") + assignments +
                 QStringLiteral(" where ") + condition);
    if (settings) AddSettingChanges(run, table, before, SettingRowValues(run, table, condition));
  }
  if (count > 0) run.detailEditTotal += count;
}

}  // namespace

// All three counts are required for each table, even when they are 0: a missing one raises, and
// the rows already written are undone with the transaction. With d_tbcnt 0 nothing is read.
void SaveDetailTables(SaveRun& run) {
  for (int i = 0; i < run.head.d_tbcnt; ++i) {
    const QString table = RequiredText(run.request, QStringLiteral("detailtbname%1").arg(i));
    DeleteRows(run, table, RequiredInt(run.request, QStringLiteral("delcnt%1").arg(i)));
    InsertRows(run, table, RequiredInt(run.request, QStringLiteral("insertcnt%1").arg(i)));
    UpdateRows(run, table, RequiredInt(run.request, QStringLiteral("editcnt%1").arg(i)));
  }
}

}  // namespace records
