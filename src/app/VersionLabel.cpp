#include "app/VersionLabel.h"

#include "core/Globals.h"
#include "platform/rtl/Delphi.h"

namespace app {

QString VersionLabelText() {
  // The label names the platform the program was built for (the original
  // printed its own, a 32-bit Windows build).
  const QString platform =
      QStringLiteral("Linux") + plat::rtl::IntToStr(sizeof(void*) * 8) + QStringLiteral("位");
  return QStringLiteral("V") + core::VersionText() + QStringLiteral("(Build") +
         plat::rtl::IntToStr(core::BuildNumber) + QStringLiteral(")[A") +
         plat::rtl::IntToStr(core::RequiredDbVersion) + QStringLiteral("-S") +
         plat::rtl::IntToStr(core::VersionTagS) + QLatin1Char(']') + platform;
}

}  // namespace app
