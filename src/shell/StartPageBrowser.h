#pragma once
// The start page's browser: the platform's start-page view, which also stands
// in a picture of its own for an icon or arrow that the installed page assets
// lack, so the page stays usable with an incomplete Navigator folder.
#include "platform/ui/StartPageView.h"

namespace shell {

class StartPageBrowser : public plat::ui::StartPageView {
  Q_OBJECT
 public:
  explicit StartPageBrowser(QWidget* parent = nullptr);

  QVariant loadResource(int type, const QUrl& name) override;

  // The picture drawn for a missing "images/<name>.png".
  static QPixmap StandInPicture(const QString& fileName);
};

}  // namespace shell
