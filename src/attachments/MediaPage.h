#pragma once
// The page of the media player: "video.html" in the MyWeb folder, written for
// every row shown, with the copy being played as its source, and the rule that
// decides what a click inside it does.
#include <QString>

namespace attachments {

// Writes AppBaseDir + "/MyWeb/video.html" (UTF-8, the folder made when
// missing) for the copy at `source`, with the player `height` pixels high.
// False when it could not be written.
bool WriteMediaPage(const QString& source, int height);

// The page text itself.
QString MediaPageText(const QString& source, int height);

enum class MediaLink { Refuse, Open, Export };
// A navigation inside the page: the name after the last "\", "/" or ":" of the
// address must contain "html" to load; "ShowForm_DC" (the page's link) exports.
MediaLink MediaLinkAction(const QString& url);

}  // namespace attachments
