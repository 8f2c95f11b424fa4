/*
 * Settles a band's class name at construction, replacing a name whose class chain lacks TfrxBand
 * with that base.
 */
#include "platform/report/TfrxBand.h"

namespace plat::report {

TfrxBand::TfrxBand(const QString& className)
    : m_class(IsBandClass(className) ? className : QStringLiteral("TfrxBand")) {}

bool TfrxBand::IsBandClass(const QString& className) {
  return ClassChain(className).contains(QStringLiteral("TfrxBand"));
}

}  // namespace plat::report
