#pragma once
// The start page's version placeholders.
#include <QString>

namespace data {

// Replaces every "$xt_checknewver1$" by the headline and every
// "$xt_checknewver1_01$" by the version line of the update check's status
// (2 newer version, 1 up to date, anything else unknown); exact, case-sensitive
// matches. The title of a newer version comes from the update reply and is
// HTML-escaped before it goes into the page.
QString ReplaceVersionPlaceholders(const QString& page, int status);

}  // namespace data
