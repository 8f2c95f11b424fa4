/*
 * Sets process-wide state: the C numeric locale, Qt's default locale and translator, the
 * application font and style.
 */
#include "platform/ui/Bootstrap.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <clocale>

namespace plat::ui {

QLocale WidgetLocale() {
  QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
  chinese.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return chinese;
}

// On Unix, constructing the Qt application object adopts the environment's locale, so this has to
// run after it or LC_NUMERIC would be overwritten.
void FixProcessFormats() {
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(WidgetLocale());
}

bool LoadQtTranslations(QCoreApplication& app, const QString& locale) {
  // Installing a translator does not pass ownership: the application as parent keeps it alive and
  // frees it at the end; one that loads nothing is deleted at once.
  auto* translator = new QTranslator(&app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qtbase_") + locale, folder)) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

QStringList ApplicationFontFamilies() {
  return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Segoe UI"),
          QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")};
}

void ApplyApplicationLook() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font = QApplication::font();
  font.setFamilies(ApplicationFontFamilies());
  font.setPointSize(9);
  QApplication::setFont(font);
}

}  // namespace plat::ui
