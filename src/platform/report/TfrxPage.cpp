/*
 * Converts paper size and margins from millimetres to report units; the default A4 page keeps 190
 * by 277 mm printable.
 */
#include "platform/report/TfrxPage.h"

namespace plat::report {

TfrxPage::TfrxPage() { Name = QStringLiteral("Page1"); }

QSizeF TfrxPage::PaperUnits() const { return {PaperWidth * kUnitsPerMm, PaperHeight * kUnitsPerMm}; }

double TfrxPage::PrintableWidth() const { return (PaperWidth - LeftMargin - RightMargin) * kUnitsPerMm; }

double TfrxPage::PrintableHeight() const { return (PaperHeight - TopMargin - BottomMargin) * kUnitsPerMm; }

}  // namespace plat::report
