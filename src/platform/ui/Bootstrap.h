#pragma once
// Process set-up that the program entry runs right after the application
// object exists.
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace plat::ui {

// Numbers are formatted and parsed the C way whatever the user's locale:
// the C library's numeric locale and Qt's default locale are both "C".
void FixProcessFormats();
// Loads Qt's own Chinese texts (its dialogs' buttons and labels). False when no
// translation file was found; the program's own texts never depend on it.
bool LoadQtTranslations(QCoreApplication& app, const QString& locale = QStringLiteral("zh_CN"));
// The families asked for, in order: the forms' fonts first, then the CJK fonts
// of this system.
QStringList ApplicationFontFamilies();
// Application font from that family list and the Fusion style.
void ApplyApplicationLook();

}  // namespace plat::ui
