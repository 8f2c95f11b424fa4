// Reading a save request: integer keys as strings or numbers, required keys,
// the attachment count, and texts that must reach the database unchanged.
#include <QJsonArray>

#include "EngineFixture.h"
#include "records/MasterFields.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"

namespace enginetest {
namespace {

using records::ExecuteSave;
using records::ExecuteSaveRequest;
using records::SaveRequestBuilder;

// Takes a request that would save and bends one key or text at a time to show how the engine reads
// it. NewBillRequest supplies the sound request, and a test replaces or removes a key before
// handing it over. Unreadable master keys make ExecuteSaveRequest raise before anything is
// written, whereas an unreadable attachment count is taken as none. Codes have to differ between
// the saves of one test, because a code in use would be replaced and the check of the reply would
// fail.
QJsonObject NewBillRequest(const QString& code = QStringLiteral("SR-T-0001")) {
  const BillFields f = NewBillFields(QStringLiteral("房租"), 120.5);
  return SaveRequestBuilder::Bill(0).Insert(f.fields, f.values, code).Build();
}

using RequestTest = EngineTest;

TEST_F(RequestTest, IntegerKeysReadTheSameAsStringsOrNumbers) {
  struct Case {
    const char* key;
    QJsonValue value;
  };
  const Case cases[] = {
      {"modalflag", QStringLiteral("1")},
      {"modalflag", 1},
      {"billflag", 0},
      {"updateflag", 1},
      {"m_pkid", QStringLiteral("0")},
      {"m_pkid", 0},
      {"m_billid", QStringLiteral("4")},
      {"m_billid", 4},
      {"d_tbcnt", 0},
  };
  int saved = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 as %2")
                     .arg(QLatin1String(c.key), c.value.isString() ? "string" : "number")
                     .toStdString());
    QJsonObject request = NewBillRequest(QStringLiteral("SR-T-%1").arg(saved + 1));
    // insert replaces the value the builder put there, so a case changes one key and leaves the
    // rest as built.
    request.insert(QLatin1String(c.key), c.value);
    const records::SaveReply reply = ExecuteSave(request);
    EXPECT_EQ(reply.msg, QString());
    EXPECT_EQ(reply.m_billcode, QStringLiteral("SR-T-%1").arg(saved + 1));
    ++saved;
    EXPECT_EQ(Count(QStringLiteral("ss_sale")), saved);
  }
  // The nine saves must leave nine equal log texts, which distinct folds into one line. A flag
  // read differently as text and as number could show up as a second line.
  EXPECT_EQ(Rows(QStringLiteral("select distinct opcontent||'|'||logflag from xt_log")),
            QStringList{QStringLiteral("【新增】单据|0")});
}

TEST_F(RequestTest, UnreadableMasterKeysRaiseBeforeAnythingIsWritten) {
  // The spelling m_billcodde is the one the engine reads: a request below that carries m_billcode
  // in its place is refused.
  const char* required[] = {"modalflag", "billflag", "updateflag",  "m_tbname", "m_fldname", "m_content",
                            "m_pkname",  "m_pkid",   "m_billcodde", "m_billid", "d_tbcnt",   "m_checkfld"};
  QVector<QJsonObject> requests;
  for (const char* key : required) {
    QJsonObject request = NewBillRequest();
    request.remove(QLatin1String(key));
    requests << request;
  }
  struct Bad {
    const char* key;
    QJsonValue value;
  };
  // Fractions are refused both as text and as number, true is not taken as 1, and 99999999999 lies
  // above the largest 32-bit integer, 2147483647. The two text keys at the end reject null and an
  // array.
  const Bad bad[] = {{"modalflag", QStringLiteral("x")},
                     {"billflag", QStringLiteral("1.5")},
                     {"updateflag", 1.5},
                     {"m_pkid", QString()},
                     {"m_billid", true},
                     {"d_tbcnt", QStringLiteral("99999999999")},
                     {"m_checkfld", QJsonValue::Null},
                     {"m_tbname", QJsonArray{}}};
  for (const Bad& b : bad) {
    QJsonObject request = NewBillRequest();
    request.insert(QLatin1String(b.key), b.value);
    requests << request;
  }
  QJsonObject misspelt = NewBillRequest();
  misspelt.insert(QStringLiteral("m_billcode"), misspelt.take(QStringLiteral("m_billcodde")));
  requests << misspelt;

  // Counters are compared as well as rows, since a key drawn for a save that then stops would
  // leave no row to notice.
  const QStringList keys = TableKeys();
  for (const QJsonObject& request : requests) {
    EXPECT_THROW(ExecuteSaveRequest(request), records::SaveRequestError);
  }
  EXPECT_EQ(Count(QStringLiteral("ss_sale")), 0);
  EXPECT_EQ(Count(QStringLiteral("xt_log")), 0);
  EXPECT_EQ(TableKeys(), keys);
  EXPECT_EQ(LogEntries(), QStringList());
}

TEST_F(RequestTest, AttachmentCountForms) {
  const QString source = WriteSource(QStringLiteral("a.txt"), "abc");
  struct Case {
    QJsonValue count;  // undefined: key left out
    int arrays;
    int stored;
  };
  // A readable count is capped by the arrays sent: 3 with 2 arrays stores 2. A count of 0, -2,
  // abc, null or none at all stores nothing, even with an array present. None of these forms stops
  // the save of the bill itself.
  const Case cases[] = {
      {QJsonValue::Undefined, 1, 0}, {QStringLiteral("0"), 1, 0}, {0, 1, 0}, {-2, 1, 0},
      {QStringLiteral("abc"), 1, 0}, {QJsonValue::Null, 1, 0},    {3, 2, 2}, {QStringLiteral("2"), 2, 2},
  };
  int code = 0;
  for (const Case& c : cases) {
    const BillFields f = NewBillFields(QString(), 1);
    SaveRequestBuilder builder = SaveRequestBuilder::Bill(0);
    builder.Insert(f.fields, f.values, QStringLiteral("SR-A-%1").arg(++code));
    for (int i = 0; i < c.arrays; ++i) {
      // The name holds the case and the position, so no two attachments share one, while all of
      // them come from the same source file.
      builder.AddAttachment({QStringLiteral("f%1_%2.txt").arg(code).arg(i), source});
    }
    QJsonObject request = builder.Build();
    if (c.count.isUndefined()) {
      request.remove(QStringLiteral("picfilecnt"));
    } else {
      request.insert(QStringLiteral("picfilecnt"), c.count);
    }
    const records::SaveReply reply = ExecuteSave(request);
    ASSERT_EQ(reply.msg, QString());
    EXPECT_EQ(
        Scalar(QStringLiteral("select count(*) from aa_picfile where refermasterid=%1").arg(reply.m_pkid)),
        QString::number(c.stored))
        << code;
  }
}

TEST_F(RequestTest, HostileTextsAreStoredExactlyAsGiven) {
  // The texts hold a single quote, a way out of the literal into a second statement, a way to add
  // a second group of values, 300 characters outside ASCII, and an emoji next to signs that mark
  // parameters in SQL.
  const QString texts[] = {
      QStringLiteral("it's"),          QStringLiteral("'; drop table ss_sale; --"),
      QStringLiteral("x'),(1,'y"),     QString(300, QChar(0x957F)),
      QStringLiteral("😀备注\"?:name"),
  };
  int n = 0;
  for (const QString& text : texts) {
    records::MasterFields f;
    f.Add(QStringLiteral("billdate"), QDate(2024, 3, 5))
        .Add(QStringLiteral("zf_name"), text)
        .Add(QStringLiteral("t_amt"), 1);
    // The start of each text also serves as the code. The five starts differ, so no code is taken
    // and replaced. left counts UTF-16 units, but the emoji text is shorter than 40, so its
    // surrogate pair stays whole.
    const QString code = text.left(40);
    const records::SaveReply reply =
        ExecuteSave(SaveRequestBuilder::Bill(0).Insert(f.FieldList(), f.ValueList(), code).Build());
    ASSERT_EQ(reply.msg, QString()) << n;
    EXPECT_EQ(reply.m_billcode, code);
    EXPECT_EQ(Scalar(QStringLiteral("select zf_name from ss_sale where saleid=%1").arg(reply.m_pkid)), text);
    EXPECT_EQ(Scalar(QStringLiteral("select billcode from ss_sale where saleid=%1").arg(reply.m_pkid)), code);
    EXPECT_EQ(Scalar(QStringLiteral("select billcode from xt_log where billid=%1").arg(reply.m_pkid)), code);
    ++n;
  }
  // One row for each of the five texts: the table was not dropped, and the text with a second
  // group of values added no row of its own.
  EXPECT_EQ(Count(QStringLiteral("ss_sale")), n);
}

}  // namespace
}  // namespace enginetest
