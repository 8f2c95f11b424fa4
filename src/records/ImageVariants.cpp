#include "records/ImageVariants.h"

#include <QFile>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/img/Image.h"

namespace records {
namespace {

// A box size below 1 is put back to its default, in the global too.
int BoxSize(std::atomic<int>& size, int defaultSize) {
  if (size.load() < 1) size = defaultSize;
  return size.load();
}

}  // namespace

void MakeImageVariants(const QString& fileName, const QString& folder) {
  const QString source = folder + fileName;
  const QString large = folder + QStringLiteral("u_") + fileName;
  const QString small[] = {folder + QStringLiteral("l_") + fileName, folder + QStringLiteral("s_") + fileName,
                           folder + QStringLiteral("m_") + fileName};
  // Old copies go first, so a picture that fails below keeps no stale ones.
  QFile::remove(large);
  for (const QString& path : small) QFile::remove(path);

  if (plat::img::FormatForPath(source).isEmpty()) return;
  const int boxes[] = {BoxSize(core::AttachImageSizeL, core::kDefaultAttachImageSizeL),
                       BoxSize(core::AttachImageSizeS, core::kDefaultAttachImageSizeS),
                       BoxSize(core::AttachImageSizeM, core::kDefaultAttachImageSizeM)};
  try {
    const QImage picture = plat::img::Load(source);
    if (picture.isNull()) return;
    QImage base = picture;
    if (plat::img::WriteVariant(picture, large, kLargeVariantBox)) {
      // The small copies come from the written copy, with the picture's resolution.
      base = plat::img::Load(large);
      if (base.isNull()) return;
      base.setDotsPerMeterX(picture.dotsPerMeterX());
      base.setDotsPerMeterY(picture.dotsPerMeterY());
    }
    for (int i = 0; i < 3; ++i) plat::img::WriteVariant(base, small[i], boxes[i]);
  } catch (const std::exception& e) {
    core::WriteErrorLog(kErrorCodeImageVariants, core::ExceptionText(e), -1, -1);
  }
}

}  // namespace records
