/*
 * Splits the filter at "|" into pairs of description and patterns, and builds one Qt name filter
 * from each pair.
 */
#include "platform/ui/DelphiFilter.h"

namespace plat::ui {

QStringList ConvertDelphiFilter(const QString& delphiFilter) {
  QStringList result;
  const QStringList parts = delphiFilter.split(QLatin1Char('|'));
  // A last description without a pattern part is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& raw : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pattern = raw.trimmed();
      if (pattern.isEmpty()) continue;
      if (pattern == QLatin1String("*.*")) {
        if (!patterns.contains(QStringLiteral("*"))) patterns << QStringLiteral("*");
        continue;
      }
      // "*.Xls" gives "*.xls *.XLS *.Xls"; for "*.xls" the third variant repeats the first and is
      // skipped.
      for (const QString& variant : {pattern.toLower(), pattern.toUpper(), pattern}) {
        if (!patterns.contains(variant)) patterns << variant;
      }
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    result << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

}  // namespace plat::ui
