// The failure path: everything rolled back (key counters, recomputes and
// references included), one "B_10013" line except for the abort marker, the
// reply's failure values; errors outside the program's family pass on.
#include <stdexcept>

#include "EngineFixture.h"
#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"
#include "support/FileWritesRefused.h"

namespace enginetest {
namespace {

using records::SaveReply;
using records::SaveRequestBuilder;

using FailureTest = EngineTest;

QJsonObject LinkedBill(const QString& code = QString()) {
  const BillFields f = NewBillFields("链接", 30, 1);
  QJsonObject request = SaveRequestBuilder::Bill(0).Insert(f.fields, f.values, code).Build();
  return request;
}

TEST_F(FailureTest, DatabaseFailuresRollBackEverything) {
  Exec({"insert into ss_invoicebill(invoicebillid,billcode,t_amt) values(1,'KP-1',100)"});
  const QStringList keys = TableKeys();
  struct Case {
    const char* name;
    QString trigger;
    int lines;  // the failing service's own line and the save's
  };
  const Case cases[] = {
      {"key counter cannot move",
       "create trigger t before update on xt_tablekey begin select raise(abort,'counter locked'); end", 1},
      {"invoice recompute fails",
       "create trigger t before update on ss_invoicebill begin select raise(abort,'invoice locked'); end", 2},
      {"log row refused",
       "create trigger t before insert on xt_log begin select raise(abort,'log full'); end", 1},
      {"counterparty cannot be created",
       "create trigger t before insert on aa_company begin select raise(abort,'no companies'); end", 2},
  };
  int lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec({c.trigger});
    QJsonObject request = LinkedBill();
    request.insert("m_fldname", request.value("m_fldname").toString() + ",company_name");
    request.insert("m_content", request.value("m_content").toString() + ",'新客户'");
    const SaveReply reply = records::ExecuteSave(request);
    EXPECT_EQ(reply.msg, QStringLiteral("保存失败！"));
    EXPECT_EQ(reply.m_pkid, 0);
    EXPECT_EQ(Count("ss_sale") + Count("xt_log") + Count("aa_company"), 0);
    EXPECT_EQ(Rows("select yj_amt,wj_amt from ss_invoicebill"), QStringList{"0|0"});
    EXPECT_EQ(TableKeys(), keys);
    lines += c.lines;
    const QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), lines);
    EXPECT_TRUE(entries.last().contains("[B_10013] [0_-1_0] ")) << entries.last().toStdString();
    Exec({"drop trigger t"});
  }
  // The same request goes through once nothing is in the way.
  const SaveReply reply = records::ExecuteSave(LinkedBill());
  EXPECT_EQ(reply.msg, QString());
  EXPECT_EQ(Rows("select yj_amt,wj_amt from ss_invoicebill"), QStringList{"30|70"});
}

TEST_F(FailureTest, ReplyKeepsTheCodeAsFarAsTheSaveGotIt) {
  QJsonObject request = LinkedBill();
  request.insert("d_tbcnt", "1");  // the detail table it names is missing
  const SaveReply reply = records::ExecuteSave(request);
  EXPECT_EQ(reply.msg, QStringLiteral("保存失败！"));
  EXPECT_EQ(reply.m_pkid, 0);
  EXPECT_EQ(reply.m_billcode, QStringLiteral("SR-20240305-0001"));
  EXPECT_EQ(Count("ss_sale"), 0);
}

TEST_F(FailureTest, OnlyTheExactAbortMarkerStaysOutOfTheErrorLog) {
  struct Case {
    QString text;
    int lines;
  };
  const Case cases[] = {{"自定义异常处理", 0}, {"自定义异常处理 ", 1}, {"编号规则不存在", 1}};
  int lines = 0;
  for (const Case& c : cases) {
    records::SaveServices services = records::DefaultSaveServices();
    services.makeBillCode = [&](int, plat::db::Query&, const QDate&) -> QString {
      throw plat::AppException(c.text);
    };
    const SaveReply reply = SaveReply::FromJson(records::ExecuteSaveRequest(LinkedBill(), services));
    EXPECT_EQ(reply.msg, QStringLiteral("保存失败！"));
    lines += c.lines;
    EXPECT_EQ(LogEntries().size(), lines) << c.text.toStdString();
  }
  EXPECT_EQ(Count("ss_sale"), 0);
}

TEST_F(FailureTest, DataFileThatCannotBeOpenedIsAnsweredAndLogged) {
  core::DbPoolName = QStringLiteral("no such definition");
  const SaveReply reply = records::ExecuteSave(LinkedBill("SR-X"));
  EXPECT_EQ(reply.msg, QStringLiteral("保存失败！"));
  EXPECT_EQ(reply.m_billcode, QStringLiteral("SR-X"));
  EXPECT_EQ(LogEntries().size(), 1);
}

// A disk that takes no more data: the answer names the cause after "保存失败！" and nothing is
// stored (the error-log line cannot be written either, so the operator's box is all there is).
TEST_F(FailureTest, ADiskThatTakesNoMoreDataIsNamedInTheAnswer) {
  const QStringList keys = TableKeys();
  SaveReply reply;
  {
    testsupport::FileWritesRefused refused;
    reply = records::ExecuteSave(LinkedBill());
  }
  EXPECT_EQ(reply.msg, QStringLiteral("保存失败！文件大小超出系统限制！"));
  EXPECT_EQ(reply.m_pkid, 0);
  EXPECT_EQ(Count("ss_sale"), 0);
  EXPECT_EQ(TableKeys(), keys);
}

TEST_F(FailureTest, ForeignErrorIsRolledBackAndPassedOn) {
  const QString source = WriteSource("a.txt", "a");
  records::SaveServices services = records::DefaultSaveServices();
  services.recalcInvoiceAmounts = [](int, plat::db::Connection&) { throw std::runtime_error("not ours"); };
  const QJsonObject request = SaveRequestBuilder::Bill(0)
                                  .Insert(NewBillFields("x", 1).fields, NewBillFields("x", 1).values, "SR-1")
                                  .AddAttachment({"a.txt", source})
                                  .Build();
  EXPECT_THROW(records::ExecuteSaveRequest(request, services), std::runtime_error);
  EXPECT_EQ(Count("ss_sale") + Count("aa_picfile") + Count("xt_log"), 0);
  EXPECT_FALSE(QFile::exists(AttachmentPath("a.txt")));
  EXPECT_EQ(LogEntries(), QStringList());
  // The connection went back to the pool without its transaction: the next save goes through.
  EXPECT_EQ(records::ExecuteSave(request).msg, QString());
}

}  // namespace
}  // namespace enginetest
