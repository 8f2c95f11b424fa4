/*
 * Holds the single definitions behind the process-wide declarations: the join and field texts of
 * three lists, and the run-time values with their starting state. A field text works only with the
 * join text of the same list, because its prefixes are the aliases set there. The run-time values
 * stay empty or at the defaults given here until other code assigns them.
 */
#include "core/Globals.h"

#include "platform/rtl/Delphi.h"

namespace core {

QString VersionText() { return plat::rtl::FormatVersion(ProgramVersion); }
QString ApplicationTitle() { return ProductName + VersionText(); }

// SQLite forms of the Access fragments: IIF(c,a,b) is CASE WHEN c THEN a ELSE b
// END, IIF(x is null,0,x) is IFNULL(x,0); the nested joins stand as they are.
const QString CompanyListFrom =
    QStringLiteral("(aa_company a left join aa_companytype b on a.companytypeid=b.companytypeid)");
const QString CompanyListFields = QStringLiteral("a.*,b.levelcode,b.name as by_companytype");
// Left joins keep a bill without counterparty, category or invoice in the list. The category is
// found through b.companytypeid, so aa_company has to be joined before it.
const QString SaleListFrom = QStringLiteral(
    "(((ss_sale a left join aa_company b on a.companyid=b.companyid) left join aa_companytype c on "
    "b.companytypeid=c.companytypeid) left join ss_invoicebill d on a.invoicebillid=d.invoicebillid)");
// The amount goes to one of two columns by billtype and, signed, to a third: a type 1 bill of 200
// gives by_s_t_amt 0, by_f_t_amt 200 and by_c_t_amt -200. Without a linked invoice the IFNULL
// amounts are 0, while its dates and codes stay null.
const QString SaleListFields =
    QStringLiteral(
        "a.*,CASE WHEN a.billtype=0 THEN a.t_amt ELSE 0 END as by_s_t_amt,"
        "CASE WHEN a.billtype=1 THEN a.t_amt ELSE 0 END as by_f_t_amt,"
        "(CASE WHEN a.billtype=0 THEN a.t_amt ELSE 0 END-CASE WHEN a.billtype=1 THEN a.t_amt ELSE 0 END) as "
        "by_c_t_amt,"
        "b.name as by_companyname,c.name as by_companytype,") +
    QStringLiteral(
        "d.billdate as by_fp_billdate,d.billcode as by_fp_billcode,d.actdate as by_fp_actdate,"
        "d.fplb_name as by_fplb_name,d.fplb_no as by_fplb_no,IFNULL(d.t_amt,0) as by_fp_t_amt,"
        "IFNULL(d.yj_amt,0) as by_fp_yj_amt,IFNULL(d.wj_amt,0) as by_fp_wj_amt");
const QString InvoiceListFrom = QStringLiteral(
    "((ss_invoicebill a left join aa_company b on a.companyid=b.companyid) left join aa_companytype c on "
    "b.companytypeid=c.companytypeid)");
// The tk_amt difference runs the other way round, type 1 less type 0: 50 on a type 0 invoice gives
// by_tk_c_amt -50.
const QString InvoiceListFields =
    QStringLiteral("a.*,b.name as by_companyname,c.name as by_companytype,") +
    QStringLiteral(
        "CASE WHEN a.billtype=0 THEN a.t_amt ELSE 0 END as by_s_kp_amt,"
        "CASE WHEN a.billtype=1 THEN a.t_amt ELSE 0 END as by_f_kp_amt,"
        "(CASE WHEN a.billtype=0 THEN a.t_amt ELSE 0 END-CASE WHEN a.billtype=1 THEN a.t_amt ELSE 0 END) "
        "as by_c_kp_amt,") +
    QStringLiteral(
        "CASE WHEN a.billtype=0 THEN a.yj_amt ELSE 0 END as by_ys_amt,"
        "CASE WHEN a.billtype=1 THEN a.yj_amt ELSE 0 END as by_yf_amt,"
        "(CASE WHEN a.billtype=0 THEN a.yj_amt ELSE 0 END-CASE WHEN a.billtype=1 THEN a.yj_amt ELSE 0 END) "
        "as by_ysf_c_amt,") +
    QStringLiteral(
        "CASE WHEN a.billtype=0 THEN a.wj_amt ELSE 0 END as by_ws_amt,"
        "CASE WHEN a.billtype=1 THEN a.wj_amt ELSE 0 END as by_wf_amt,"
        "(CASE WHEN a.billtype=0 THEN a.wj_amt ELSE 0 END-CASE WHEN a.billtype=1 THEN a.wj_amt ELSE 0 END) "
        "as by_wsf_c_amt,") +
    QStringLiteral(
        "CASE WHEN a.billtype=0 THEN a.tk_amt ELSE 0 END as by_s_tk_amt,"
        "CASE WHEN a.billtype=1 THEN a.tk_amt ELSE 0 END as by_f_tk_amt,"
        "(CASE WHEN a.billtype=1 THEN a.tk_amt ELSE 0 END-CASE WHEN a.billtype=0 THEN a.tk_amt ELSE 0 END) "
        "as by_tk_c_amt");

// WriteErrorLog drops its line while this is empty, so it has to be set before anything whose
// failure should be logged.
SharedValue<QString> AppBaseDir;
SharedValue<QString> DbPoolName;
SharedValue<QString> GridCfgPoolName;
SharedValue<QString> UpdateCfgPoolName;
std::atomic<int> ListPageSize{kDefaultListPageSize};

std::atomic<int> CopySourceSaleId{0};
std::atomic<int> AttachImageSizeL{kDefaultAttachImageSizeL};
std::atomic<int> AttachImageSizeS{kDefaultAttachImageSizeS};
std::atomic<int> AttachImageSizeM{kDefaultAttachImageSizeM};
std::atomic<bool> LoginOk{false};
std::atomic<bool> FirstLoginPending{true};
std::atomic<bool> FirstCompanyInfoPending{true};

// Each operator value is guarded on its own, not the group: a worker reading during a login can
// meet the new id with the old name.
std::atomic<int> CurrentStaffId{0};
SharedValue<QString> CurrentStaffName;
SharedValue<QString> CurrentDepartmentName;
SharedValue<QString> CurrentRightLevel;
SharedValue<QString> CurrentRightCodes;
std::atomic<int> IdleLockMinutes{0};
std::atomic<bool> CurrentPrintPreview{false};
std::atomic<bool> CurrentDefaultPrint{false};

}  // namespace core
