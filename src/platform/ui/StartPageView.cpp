/*
 * Link clicks arrive through anchorClicked, NavigationCommand cuts the target to a bare name, and
 * Dispatch emits Command if that name is in m_commands. The set starts empty, so no click has an
 * effect until SetCommands has been called.
 */
#include "platform/ui/StartPageView.h"

#include <QFileInfo>
#include <QUrl>

namespace plat::ui {

QString NavigationCommand(const QString& target) {
  qsizetype cut = -1;
  for (QChar separator : {QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('/')}) {
    // lastIndexOf gives -1 for a separator that is absent, so a target without one is kept whole.
    // In "app:cmd/open" the cuts are 3 and 7, and the name is "open".
    cut = qMax(cut, target.lastIndexOf(separator));
  }
  const QString name = target.mid(cut + 1);
  return name.contains(QStringLiteral("html")) ? QString() : name;
}

StartPageView::StartPageView(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("CppWebBrowser1"));
  // With link opening off, a click still raises anchorClicked but leaves the page in place.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Dispatch(url.toString()); });
}

void StartPageView::SetCommands(const QStringList& commands) {
  m_commands = QSet<QString>(commands.begin(), commands.end());
}

void StartPageView::ShowPage(const QString& path) {
  const QFileInfo info(path);
  setSearchPaths({info.absolutePath()});
  const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
  // The same file again is read again: every refresh rewrites it.
  if (source() == url) {
    reload();
  } else {
    setSource(url);
  }
}

QString StartPageView::Dispatch(const QString& target) {
  const QString name = NavigationCommand(target);
  if (name.isEmpty() || !m_commands.contains(name)) return {};
  emit Command(name);
  return name;
}

}  // namespace plat::ui

#include "moc_StartPageView.cpp"
