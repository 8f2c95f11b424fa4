/*
 * Defines the values that the main window, the start page and the windows they open share across
 * the process, and builds the select list for printing bills. Numbers and the window pointer are
 * atomics, texts sit in core::SharedValue.
 */
#include "shell/ShellGlobals.h"

#include <QStringList>

namespace shell {

// A plain pointer without ownership; it is null until a main window is stored, so readers must
// test it.
std::atomic<TFrm_Main*> Frm_Main{nullptr};
std::atomic<int> NewBillType{0};
std::atomic<int> QueryWindowType{0};
std::atomic<int> UpdateStartMode{0};
std::atomic<int> MainClientWidth{0};
std::atomic<int> MainClientHeight{0};
core::SharedValue<QString> BillPrintFields;
core::SharedValue<QString> NewVersionNumber;
core::SharedValue<QString> NewVersionContent;

QString MakeBillPrintFields() {
  // Expression and alias pairs. The prefixes a, b and d have to match the table aliases of the
  // FROM clause used with this list.
  static const char16_t* const kItems[][2] = {
      {u"IIF(a.billtype=0,'收入单','支出单')", u"单据类型"},
      {u"a.billdate", u"开单日期"},
      {u"a.billcode", u"单据编号"},
      {u"a.op_name", u"开单人"},
      {u"b.name", u"往来单位"},
      {u"a.ywxm_name", u"业务项目"},
      {u"a.actdate", u"记账日期"},
      {u"a.t_amt", u"总金额"},
      {u"a.cnamt", u"大写人民币"},
      {u"a.jsfs_name", u"收支类别"},
      {u"a.jszh_name", u"收支账户"},
      {u"a.jbr_name", u"经办人"},
      {u"a.m_summary", u"摘要"},
      {u"a.department_name", u"业务部门"},
      {u"a.m_remark", u"备注"},
      {u"a.zf_name", u"作废人"},
      {u"a.zfdate", u"作废时间"},
      {u"a.printqty", u"打印次数"},
      {u"a.qy1", u"千亿"},
      {u"a.by1", u"百亿"},
      {u"a.sy1", u"十亿"},
      {u"a.yy1", u"亿"},
      {u"a.qw1", u"千万"},
      {u"a.bw1", u"百万"},
      {u"a.sw1", u"十万"},
      {u"a.w1", u"万"},
      {u"a.q1", u"千"},
      {u"a.b1", u"百"},
      {u"a.s1", u"十"},
      {u"a.y1", u"元"},
      {u"a.j1", u"角"},
      {u"a.f1", u"分"},
      {u"a.useflag", u"退款标志"},
      {u"d.billcode", u"关联发票单号"},
      {u"d.t_amt", u"关联发票金额"},
      {u"d.yj_amt", u"关联发票已结"},
      {u"d.wj_amt", u"关联发票未结"},
      {u"d.fplb_name", u"关联发票类别"},
      {u"d.fplb_no", u"关联发票号码"},
  };
  QStringList items;
  for (const auto& item : kItems) {
    // For example "a.billdate as 开单日期".
    items << QString::fromUtf16(item[0]) + QStringLiteral(" as ") + QString::fromUtf16(item[1]);
  }
  // The first expression, IIF(...), holds commas itself, so the result cannot be split at commas
  // to get the items back.
  return items.join(QLatin1Char(','));
}

}  // namespace shell
