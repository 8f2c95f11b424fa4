#pragma once
// The page of the media player: "video.html" in the MyWeb folder, written for
// every row shown, with the copy being played as its source, and the rule that
// decides what a click inside it does.
#include <QString>

namespace attachments {

// The error-log code of a player page that could not be written.
inline const QString kMediaPageErrorCode = QStringLiteral("PicFileVideo_10000");

// Writes AppBaseDir + "/MyWeb/video.html" (UTF-8, the folder made when
// missing) for the copy at `source`, with the player `height` pixels high.
// "" when written; else the cause in the operator's words ("无法写入文件【…】：
// 磁盘空间不足！"), the library's text written to the error log.
QString WriteMediaPage(const QString& source, int height);

// The page text itself.
QString MediaPageText(const QString& source, int height);

enum class MediaLink { Refuse, Open, Export };
// A navigation inside the page: the name after the last "\", "/" or ":" of the
// address must contain "html" to load; "ShowForm_DC" (the page's link) exports.
MediaLink MediaLinkAction(const QString& url);

}  // namespace attachments
