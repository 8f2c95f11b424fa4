/*
 * Builds the save request for one staff member and hands it to the save engine. An insert lists
 * the filled columns, an update only those that differ from the loaded row, and both attach the
 * pending rights rows. LoadedStaffValues supplies the other side of that comparison, so its text
 * formats must stay in line with what the editor shows; otherwise untouched fields would be
 * written as changed. The column lists at the top drive both the SQL text and the loading.
 */
#include "basedata/StaffSave.h"

#include <QDate>
#include <QDateTime>

#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/SqlText.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"

namespace basedata {
namespace {

const QString kNoDate = QStringLiteral("0000-00-00");

// Empty text and the zero date both mean that no date is set.
bool IsNoDate(const QString& text) { return text.isEmpty() || text == kNoDate; }

// The date text an editor reads: "0000-00-00" when it holds no date.
QString EditorDate(const QString& text) { return IsNoDate(text) ? kNoDate : text; }

bool IsDateColumn(const QString& column) { return StaffDateColumns().contains(column); }

// The columns in the order of the record: texts and dates interleaved as the
// form lists them, then the flags.
const QStringList& InsertColumns() {
  // The code column is missing here because an insert hands the code to the builder separately.
  // UpdateColumns adds it by position, so the first two entries must stay in place.
  static const QStringList columns = {QStringLiteral("name"),
                                      QStringLiteral("namecode"),
                                      QStringLiteral("phone"),
                                      QStringLiteral("birthday"),
                                      QStringLiteral("sex"),
                                      QStringLiteral("place"),
                                      QStringLiteral("education"),
                                      QStringLiteral("professional"),
                                      QStringLiteral("school"),
                                      QStringLiteral("job"),
                                      QStringLiteral("department_name"),
                                      QStringLiteral("entrydate"),
                                      QStringLiteral("leavedate"),
                                      QStringLiteral("idcard"),
                                      QStringLiteral("zip"),
                                      QStringLiteral("adr"),
                                      QStringLiteral("wxcode"),
                                      QStringLiteral("e_mail"),
                                      QStringLiteral("qq"),
                                      QStringLiteral("remark")};
  return columns;
}

const QStringList& UpdateColumns() {
  static const QStringList columns = [] {
    QStringList list = InsertColumns();
    // Index 2 puts the code right after name and namecode. StaffTextColumns is derived from this
    // list and so includes the code.
    list.insert(2, QStringLiteral("tablecode"));
    return list;
  }();
  return columns;
}

struct Stamp {
  QString today;
  QString now;
};

// The clock is read once, so the date and the time belong to the same moment even when a save runs
// across midnight.
Stamp MakeStamp() {
  const QDateTime now = plat::Clock::Now();
  return {now.date().toString(QStringLiteral("yyyy-MM-dd")),
          now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
}

// A column missing from the map reads as empty text and so as off. Any text other than "0" is on,
// even "false", which is why LoadedStaffValues reduces flags to "1" or "0" first.
bool Flag(const StaffValues& values, const QString& column) {
  const QString text = values.value(column);
  return !text.isEmpty() && text != QLatin1String("0");
}

}  // namespace

// The 21 update columns less the three dates leave 18 texts. The list is built on the first call
// and lives until the program ends, so the reference stays valid.
const QStringList& StaffTextColumns() {
  static const QStringList columns = [] {
    QStringList list;
    for (const QString& column : UpdateColumns())
      if (!IsDateColumn(column)) list << column;
    return list;
  }();
  return columns;
}

const QStringList& StaffDateColumns() {
  static const QStringList columns = {QStringLiteral("birthday"), QStringLiteral("entrydate"),
                                      QStringLiteral("leavedate")};
  return columns;
}

const QStringList& StaffFlagColumns() {
  static const QStringList columns = {QStringLiteral("useflag"), QStringLiteral("loginflag"),
                                      QStringLiteral("jbr_flag"), QStringLiteral("gly_flag")};
  return columns;
}

QJsonObject BuildStaffSaveRequest(const StaffSaveRequest& request, plat::db::MemTable* rights) {
  const Stamp stamp = MakeStamp();
  const StaffValues& shown = request.shown;
  const QString code = shown.value(QStringLiteral("tablecode"));
  records::SaveRequestBuilder builder = records::SaveRequestBuilder::Staff();

  // Only mode 2 updates; any other value inserts.
  if (request.saveMode != 2) {
    QStringList fields;
    QStringList values;
    for (const QString& column : InsertColumns()) {
      const QString value = shown.value(column);
      // Unfilled columns are left out of the insert altogether, so the table's own defaults apply.
      // Names and values are appended in pairs, since the two lists are matched by position.
      if (IsDateColumn(column) ? IsNoDate(value) : value.isEmpty()) continue;
      fields << column;
      values << plat::db::SqlTextLiteral(value);
    }
    // Flags are written even when off, so a new row never depends on a default for them.
    for (const QString& column : StaffFlagColumns()) {
      fields << column;
      values << (Flag(shown, column) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    fields << QStringLiteral("startdate") << QStringLiteral("updatetime") << QStringLiteral("updateop");
    values << plat::db::SqlTextLiteral(stamp.today) << plat::db::SqlTextLiteral(stamp.now)
           << plat::db::SqlTextLiteral(request.operatorName);
    builder.Insert(fields.join(QLatin1Char(',')), values.join(QLatin1Char(',')), code);
    // An empty code box asks for a generated code, which the engine checks
    // itself: an empty code stored on another row is no duplicate of it.
    builder.CheckCondition(
        code.isEmpty() ? QStringLiteral("staffid<0")
                       : records::SaveRequestBuilder::CodeCondition(QStringLiteral("tablecode"), code));
  } else {
    const StaffValues& loaded = request.loaded;
    QString assignments;
    // As long as the code is unchanged there is no duplicate to look for, and this condition on a
    // negative key stands in for the check.
    QString check = QStringLiteral("staffid<0");
    for (const QString& column : UpdateColumns()) {
      const bool date = IsDateColumn(column);
      // The shown date is brought to one form before comparing, while the loaded text is used as
      // it is. A date box left empty over a loaded empty date therefore adds an assignment of
      // null, which leaves the column as it was.
      const QString now = date ? EditorDate(shown.value(column)) : shown.value(column);
      const QString before = loaded.value(column);
      if (now == before) continue;
      if (date && now == kNoDate) {
        // A cleared date is stored as null, not as the zero date text.
        assignments += column + QStringLiteral("=null,");
        continue;
      }
      assignments += column + QLatin1Char('=') + plat::db::SqlTextLiteral(now) + QLatin1Char(',');
      if (column == QLatin1String("tablecode")) {
        // The row itself never counts as holding its own new code.
        check = records::SaveRequestBuilder::CodeCondition(column, now) + QStringLiteral(" and staffid<>") +
                QString::number(request.staffId);
      }
    }
    // Flags are compared as on or off, so a value missing from the loaded row equals "0" and
    // causes no assignment.
    for (const QString& column : StaffFlagColumns()) {
      const bool on = Flag(shown, column);
      if (on == Flag(loaded, column)) continue;
      assignments += column + (on ? QStringLiteral("=1,") : QStringLiteral("=0,"));
    }
    // Each assignment above ends in a comma so that this part can follow directly. It also keeps
    // the list from being empty when only rights changed: clearing useflag alone gives
    // useflag=0,updatetime=...,updateop=...
    assignments += QStringLiteral("updatetime=") + plat::db::SqlTextLiteral(stamp.now) +
                   QStringLiteral(",updateop=") + plat::db::SqlTextLiteral(request.operatorName);
    builder.Update(request.staffId, assignments, code);
    builder.CheckCondition(check);
  }
  builder.AddDetailTable(rights, QStringLiteral("xt_authoritydetail"), QStringLiteral("authoritydetailid"));
  return builder.Build();
}

QString SaveStaffRecord(const StaffSaveRequest& request, plat::db::MemTable* rights, int* storedId) {
  const records::SaveReply reply = records::ExecuteSave(BuildStaffSaveRequest(request, rights));
  // After a failed save the caller's id is untouched. An update returns the id it was given, and
  // only an insert takes the key from the reply.
  if (reply.Saved() && storedId != nullptr)
    *storedId = request.saveMode == 2 ? request.staffId : reply.m_pkid;
  return reply.msg;
}

StaffValues LoadedStaffValues(plat::db::MemTable& row) {
  StaffValues values;
  const bool hasRow = row.Active() && !row.IsEmpty();
  // A closed or empty table, a missing column and a null all read as empty text, so each listed
  // column gets an entry in the result.
  auto text = [&](const QString& column) -> QString {
    if (!hasRow) return QString();
    plat::db::Field* field = row.FindField(column);
    if (field == nullptr) return QString();
    const QVariant value = field->Value();
    if (value.isNull()) return QString();
    return value.toString();
  };
  for (const QString& column : StaffTextColumns()) values.insert(column, text(column));
  // Ten characters keep the date part: "2024-03-01 00:00:00" becomes "2024-03-01", the form the
  // editor compares with.
  for (const QString& column : StaffDateColumns()) values.insert(column, text(column).left(10));
  for (const QString& column : StaffFlagColumns()) {
    const QString flag = text(column);
    // A flag may arrive as a number or as a boolean, whose text is "true" or "false"; both end as
    // "1" or "0".
    values.insert(column, !flag.isEmpty() && flag != QLatin1String("0") &&
                                  flag.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0
                              ? QStringLiteral("1")
                              : QStringLiteral("0"));
  }
  return values;
}

}  // namespace basedata
