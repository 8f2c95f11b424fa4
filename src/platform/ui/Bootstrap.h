#pragma once
// Process set-up that the program entry runs right after the application
// object exists.
#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace plat::ui {

// The locale of every widget: Chinese (month and day names of the calendars,
// Qt's own dialogs), with numbers written and read without group separators,
// so that they read as the C way writes them.
QLocale WidgetLocale();
// Whatever the user's locale: the C library formats numbers the C way, and
// Qt's default locale (the widgets' locale) is WidgetLocale(). The program's
// own texts and conversions never go through a locale.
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
