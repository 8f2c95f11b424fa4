#pragma once
// The start page: its page template, the commands of its links and the filled
// page. Widget-free.
#include <QString>
#include <QStringList>

#include "shell/StartPageData.h"

namespace shell {

// The template with the placeholders "$xt_checknewver1$", "$xt_checknewver1_01$"
// and "$xt_warn2$" to "$xt_warn5$".
const QString& NavigatorPageTemplate();

// The link names that run a command.
const QStringList& NavigatorCommands();

// The template with the version line of `versionStatus` and today's counters
// filled in; every value is HTML-escaped.
QString FillNavigatorPage(const QString& pageTemplate, int versionStatus, const TodayCounters& counters);

}  // namespace shell
