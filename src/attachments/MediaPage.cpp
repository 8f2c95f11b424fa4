/*
 * Builds the web page that plays a media file and decides what a click on a link in it means.
 * WriteMediaPage fills the template through MediaPageText and saves it as video.html;
 * MediaLinkAction later sorts the addresses, with the page's own export link among them.
 */
#include "attachments/MediaPage.h"

#include <QStringList>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/fs/Files.h"

namespace attachments {

// Joins the template lines and then puts the values in place of the $...$ marks; a mark renamed in
// the template must be renamed in its replacement too.
QString MediaPageText(const QString& source, int height) {
  static const char* const kLines[] = {
      "<!DOCTYPE html>",
      "<html lang=\"zh\">",
      "\t<head>",
      "\t\t<meta charset=\"utf-8\">",
      "\t\t<title>$u_m_title$</title>",
      "\t</head>",
      "\t<body>",
      "\t\t<div style=\"text-align:center;\">",
      "\t\t\t<embed src=\"$u_d_src$\" width=\"100%\" height=\"$u_d_height$\" autostart=true "
      "allowFullScreen='true' "
      "align='middle'>",
      "\t\t\t</embed>",
      "\t\t</div>",
      "\t\t<div style=\"text-align:center;margin:50px 0; font-size:16px; "
      "font-family:tahoma,arial,simsun,sans-serif;\">",
      "\t\t\t<p>",
      "\t\t\t\t<a href=\"ShowForm_DC\" "
      "title=\"点击导出\">若该视频/音频/Flash不能正常在线播放，请导出后再播放！！！</a>",
      "\t\t\t</p>",
      "\t\t</div>",
      "\t\t<div style=\"text-align:center;margin:50px 0; font-size:12px; "
      "font-family:tahoma,arial,simsun,sans-serif;\">",
      "\t\t\t<p>$u_m_footer$</p>",
      "\t\t</div>",
      "\t</body>",
      "</html>"};
  QStringList lines;
  for (const char* line : kLines) lines << QString::fromUtf8(line);
  QString text = lines.join(QLatin1Char('\n'));
  text.replace(QStringLiteral("$u_m_title$"), QStringLiteral("Zoravin在线播放视频/音频/Flash"));
  text.replace(QStringLiteral("$u_d_src$"), source);
  text.replace(QStringLiteral("$u_d_height$"), QString::number(height));
  text.replace(QStringLiteral("$u_m_footer$"), core::CopyrightLong);
  return text;
}

// Returns an empty text when the page is written, else the text to show the operator; the log
// receives its own wording. The file has a fixed name, so each call replaces the previous page.
QString WriteMediaPage(const QString& source, int height) {
  const QString folder = core::AppBaseDir.Get() + QStringLiteral("/MyWeb/");
  try {
    plat::fs::ForceDirectories(folder);
    plat::fs::WriteWholeFile(folder + QStringLiteral("video.html"),
                             (MediaPageText(source, height) + "\n").toUtf8());
    return QString();
  } catch (const std::exception& e) {
    core::WriteErrorLog(kMediaPageErrorCode, core::ExceptionText(e));
    return core::ShownText(e);
  }
}

MediaLink MediaLinkAction(const QString& url) {
  // Starting at -1 makes an address without a separator count as a name in full, since the cut is
  // then at 0.
  qsizetype cut = -1;
  for (const QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
    cut = qMax(cut, url.lastIndexOf(separator));
  const QString name = url.mid(cut + 1);
  if (name == QLatin1String("ShowForm_DC")) return MediaLink::Export;
  // The test is case-sensitive and looks anywhere in the name: "video.html" opens, "page.htm" is
  // refused.
  return name.contains(QLatin1String("html")) ? MediaLink::Open : MediaLink::Refuse;
}

}  // namespace attachments
