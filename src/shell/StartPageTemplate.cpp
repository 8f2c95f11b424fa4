/*
 * Produces the HTML of the start page: a fixed table of lines becomes one template string, and a
 * fill step replaces its $...$ marks with current figures. The left side of the page holds twelve
 * icon links and four arrows, the right side a reminder list with the version notice and today's
 * income and expense. Links carry command words such as ShowForm_SRKD as their targets instead of
 * page addresses. The template is shared and never filled in place, so a page can be made again at
 * any time from NavigatorPageTemplate, fresh TodayCounters and FillNavigatorPage.
 */
#include "shell/StartPageTemplate.h"

#include <QList>
#include <QPair>

#include "data/VersionStatus.h"
#include "platform/ui/StartPageFile.h"

namespace shell {
namespace {

// One line per entry; the command links carry their command as the target.
const char16_t* const kTemplateLines[] = {
    u"<html>",
    u"<head>",
    u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
    u"<title>无标题文档</title>",
    u"<link href=\"navigator.css\" rel=\"stylesheet\" type=\"text/css\">",
    u"<script src=\"navigator.js\" type=\"text/javascript\"></script>",
    u"</head>",
    u"<body scroll=\"no\" style=\"border:0px;overflow:hidden;\">",
    u"<table id=\"mainTable\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">",
    u"  <tr>",
    u"    <td style=\"width:70%;vertical-align:top; text-align:center; padding-top:40px\">",
    u"      <table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">",
    u"        <tr>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_WLDWML\"><img "
    u"src=\"images/wldwml.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">往来单位目录</span></a></td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_SRKD\"><img "
    u"src=\"images/srkd.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">收入开单</span></a><a href=\"ShowForm_YSKD\"></a></td>",
    u"          <td style=\"width:11%;text-align:center\"><img src=\"images/g_arrow_right.png\" alt=\"\" "
    u"align=\"middle\"></td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_SRCX\"><img "
    u"src=\"images/srcx.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">收入查询</span></a></td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_XTSZ\"><img "
    u"src=\"images/xtsz.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">系统设置</span></a></td>",
    u"        </tr>",
    u"        <tr><td style=\"width:11%;text-align:center\"></td></tr>",
    u"        <tr><td style=\"width:11%;text-align:center\"></td></tr>",
    u"        <tr>",
    u"          <td style=\"width:11%;text-align:center\"> </td>",
    u"          <td style=\"width:11%;text-align:center\"> </td>",
    u"          <td style=\"width:11%;text-align:center\"></td>",
    u"          <td style=\"width:11%;text-align:center\"> </td>",
    u"          <td style=\"width:11%;text-align:center\"><img src=\"images/b_arrow_bottom.png\" alt=\"\" "
    u"align=\"middle\"></td>",
    u"          <td style=\"width:11%;text-align:center\"> </td>",
    u"          <td style=\"width:11%;text-align:center\"> </td>",
    u"          <td style=\"width:11%;text-align:center\"> </td>",
    u"          <td style=\"width:11%;text-align:center\"> </td>",
    u"        </tr>",
    u"        <tr><td style=\"width:11%;text-align:center\" height=\"16\"></td></tr>",
    u"        <tr><td style=\"width:11%;text-align:center\"></td></tr>",
    u"        <tr>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_SZYDT\"><img "
    u"src=\"images/szydt.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">收支月度图</span></a></td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_SZMXZ\"><img "
    u"src=\"images/szmxz.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">收支明细账</span></a></td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_SZZHTJ\"><img "
    u"src=\"images/szzhtj.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">收支账户统计</span></a></td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_WDSZ\"><img "
    u"src=\"images/wdsz.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">我的设置</span></a></td>",
    u"        </tr>",
    u"        <tr><td style=\"width:11%;text-align:center\"></td></tr>",
    u"        <tr><td style=\"width:11%;text-align:center\"></td></tr>",
    u"        <tr>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\"><img src=\"images/b_arrow_top.png\" alt=\"\" "
    u"align=\"middle\"></td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"        </tr>",
    u"        <tr></tr>",
    u"        <tr><td style=\"width:11%;text-align:center\"></td></tr>",
    u"        <tr><td style=\"width:11%;text-align:center\"></td></tr>",
    u"        <tr>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_DRWLDW\"><img "
    u"src=\"images/drwldw.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">导入往来单位</span></a></td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_ZCCX\"><img "
    u"src=\"images/zccx.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">支出查询</span></a></td>",
    u"          <td style=\"width:11%;text-align:center\"><img src=\"images/r_arrow_left.png\" alt=\"\" "
    u"align=\"middle\"></td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_ZCKD\"><img "
    u"src=\"images/zckd.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">支出开单</span></a></td>",
    u"          <td style=\"width:11%;text-align:center\">&nbsp;</td>",
    u"          <td style=\"width:11%;text-align:center\"><a href=\"ShowForm_DYPZ\"><img "
    u"src=\"images/dypz.png\" onMouseOver=\"changeImageState(this,1)\" "
    u"onMouseOut=\"changeImageState(this,0)\" alt=\"\" class=\"menuImage\"><br><span "
    u"class=\"menuCaption3\">打印配置</span></a></td>",
    u"        </tr>",
    u"      </table>",
    u"    </td>",
    u"    <td class=\"TD_Report_Border\">",
    u"      <table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">",
    u"        <tr><td colspan=\"2\" class=\"TD_Report_Title\"><a href=\"ShowForm_XTTX\" "
    u"title=\"点击刷新\">系统提醒</a></td></tr>",
    u"        <tr><td colspan=\"2\"></td></tr>",
    u"        <tr>",
    u"          <td style=\"line-height: 24px;\">",
    u"            <ul>",
    u"              <li><a href=\"ShowForm_CheckNewVer\"><span "
    u"class=\"Warn_Red\">$xt_checknewver1$</span><span "
    u"class=\"Warn_Blue_U_S\">$xt_checknewver1_01$</span></a></li>",
    u"              <li><a href=\"ShowForm_JRSRJE\">今日收入金额<span "
    u"class=\"Warn_Green\">$xt_warn2$</span><span class=\"Warn_Green_S\">$xt_warn2_01$</span></a></li>",
    u"              <li><a href=\"ShowForm_JRSRDS\">今日收入单数<span "
    u"class=\"Warn_Green\">$xt_warn3$</span></a></li>",
    u"              <li><a href=\"ShowForm_JRZCJE\">今日支出金额<span "
    u"class=\"Warn_Red\">$xt_warn4$</span><span class=\"Warn_Red_S\">$xt_warn4_01$</span></a></li>",
    u"              <li><a href=\"ShowForm_JRZCDS\">今日支出单数<span "
    u"class=\"Warn_Red\">$xt_warn5$</span></a></li>",
    u"            </ul>",
    u"          </td>",
    u"        </tr>",
    u"      </table>",
    u"    </td>",
    u"  </tr>",
    u"</table>",
    u"<script type=\"text/javascript\">setFullHeight(\"mainTable\");</script>",
    u"</body>",
    u"</html>",
};

}  // namespace

// Returns the page with its marks still in it. The first call joins the lines and later calls
// return the same string; C++ guarantees that this happens once even if two threads arrive
// together. The page's meta line declares gb2312, so code that turns this Unicode text into bytes
// for a browser has to use an encoding that agrees with it, or the Chinese captions become
// unreadable.
const QString& NavigatorPageTemplate() {
  static const QString page = [] {
    QStringList lines;
    // An entry ends at its comma, not at the end of a source line: neighbouring literals without a
    // comma are merged by the compiler. The cell of 往来单位目录, for instance, is written as four
    // literals but is one entry and one line of the page. A comma dropped between two entries
    // would join them without any error.
    for (const char16_t* line : kTemplateLines) lines << QString::fromUtf16(line);
    // Line breaks stand between the entries, so the text ends with "</html>" and no break after
    // it.
    return lines.join(QStringLiteral("\r\n"));
  }();
  // The reference stays valid for the rest of the program. Callers that need a changed page work
  // on a copy, as FillNavigatorPage does by returning a new string.
  return page;
}

const QStringList& NavigatorCommands() {
  // Spelling must equal the link targets in the template letter by letter, including the mixed
  // case of ShowForm_CheckNewVer. The order groups related commands and differs from the order on
  // the page, so an index here says nothing about a position there.
  static const QStringList commands = {
      QStringLiteral("ShowForm_WLDWML"), QStringLiteral("ShowForm_DRWLDW"),
      QStringLiteral("ShowForm_SRKD"),   QStringLiteral("ShowForm_SRCX"),
      QStringLiteral("ShowForm_ZCKD"),   QStringLiteral("ShowForm_ZCCX"),
      QStringLiteral("ShowForm_SZMXZ"),  QStringLiteral("ShowForm_SZYDT"),
      QStringLiteral("ShowForm_SZZHTJ"), QStringLiteral("ShowForm_XTSZ"),
      QStringLiteral("ShowForm_WDSZ"),   QStringLiteral("ShowForm_DYPZ"),
      QStringLiteral("ShowForm_XTTX"),   QStringLiteral("ShowForm_CheckNewVer")};
  return commands;
}

// Returns a finished page and leaves the template as it was, which lets the same template be
// filled again after each change of a bill. It runs no query: the counters come from the caller,
// normally by way of CountTodayBills, and default-constructed counters simply show zeros. The
// amounts do depend on the current decimal and thousands settings, because the two-argument
// FormatAmount reads them on each call, so a page made before a change of these settings keeps the
// old format until it is filled again.
QString FillNavigatorPage(const QString& pageTemplate, int versionStatus, const TodayCounters& counters) {
  // The two version marks, $xt_checknewver1$ and $xt_checknewver1_01$, are handled in this step;
  // the list below has no entry for them. The second step must therefore work on this result and
  // not on pageTemplate, or the version notice would be lost.
  const QString page = data::ReplaceVersionPlaceholders(pageTemplate, versionStatus);
  // The template sets each mark directly against its label, as in 今日收入金额 followed by the span, so
  // the blank that keeps label and number apart has to come with the value.
  const QString space = QStringLiteral(" ");
  // Marks 2 and 3 are income, 4 and 5 expense. An amount fills two marks, the whole part and the
  // rest from the decimal point on, because the page gives them different style classes. With two
  // decimals and grouping, an income of 1234.5 gives " 1,234" and ".50 ", with no blank where the
  // pieces meet, so it reads 1,234.50; with no decimals the second piece is just the blank. A
  // count of 3 becomes " 3 ". The closing $ keeps $xt_warn2$ from matching inside $xt_warn2_01$,
  // so a new mark should end with one too.
  return plat::ui::FillPagePlaceholders(
      page, {
                {QStringLiteral("$xt_warn2$"), space + FormatAmount(counters.incomeAmount, 0)},
                {QStringLiteral("$xt_warn2_01$"), FormatAmount(counters.incomeAmount, 1) + space},
                {QStringLiteral("$xt_warn3$"), space + QString::number(counters.incomeCount) + space},
                {QStringLiteral("$xt_warn4$"), space + FormatAmount(counters.expenseAmount, 0)},
                {QStringLiteral("$xt_warn4_01$"), FormatAmount(counters.expenseAmount, 1) + space},
                {QStringLiteral("$xt_warn5$"), space + QString::number(counters.expenseCount) + space},
            });
}

}  // namespace shell
