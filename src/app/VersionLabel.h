#pragma once
#include <QString>

namespace app {

// The version label of the login and About dialogs: "V" + version text +
// "(Build" + BuildNumber + ")" + "[A" + RequiredDbVersion + "-S" + VersionTagS +
// "]" + the platform of this build, e.g. "V26.1(Build2026103001)[A10-S1]Linux64位".
QString VersionLabelText();

}  // namespace app
