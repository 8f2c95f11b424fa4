/*
 * Builds the names, size texts and folder paths of attachments and tells file types apart by
 * extension. The type tests expect the extension with its dot, the form LowerExtension returns.
 * Nothing is kept between calls but constant lists.
 */
#include "attachments/AttachmentNames.h"

#include <QStringList>

#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"

namespace attachments {

QString MakeAttachmentFileName() {
  // Read once for both parts; two readings around midnight could join the old date to the new
  // time.
  const QDateTime now = plat::Clock::Now();
  // In these Delphi formats nn means minutes and zzz milliseconds. The lengths add up to 8 + 1 + 9
  // + 1 + 19 = 38.
  return plat::rtl::FormatDateTime(QStringLiteral("yyyymmdd"), now) + QStringLiteral("_") +
         plat::rtl::FormatDateTime(QStringLiteral("hhnnsszzz"), now) + QStringLiteral("_") +
         plat::rtl::CreateGuidText().left(19);
}

QString FormatFileSizeText(qint64 size) {
  if (size < 1024) return QString::number(size) + QStringLiteral(" B");
  const double value = static_cast<double>(size);
  // The unit is chosen by the byte count before rounding: 1536 gives "1.50 K", while 1048575 is
  // still below the limit and rounds up to "1,024.00 K".
  if (size < 1048576)
    return plat::rtl::FormatFloat(QStringLiteral("#,##0.00"), value / 1024.0) + QStringLiteral(" K");
  if (size < 1073741824)
    return plat::rtl::FormatFloat(QStringLiteral("#,##0.00"), value / 1048576.0) + QStringLiteral(" M");
  return plat::rtl::FormatFloat(QStringLiteral("#,##0.00"), value / 1073741824.0) + QStringLiteral(" G");
}

bool IsImageFileName(const QString& extension) {
  // Needed because contains() is true for an empty string, which would make a file without
  // extension a picture.
  if (extension.isEmpty()) return false;
  static const QString kPictures =
      QStringLiteral("*.png_old;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff");
  return kPictures.contains(plat::rtl::LowerAscii(extension));
}

QString LowerExtension(const QString& fileName) {
  // The last dot counts, so "a.tar.GZ" gives ".gz".
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  return plat::rtl::LowerAscii(fileName.mid(dot));
}

bool IsPdfType(const QString& fileType) { return plat::rtl::UpperAscii(fileType) == QLatin1String(".PDF"); }

bool IsMediaType(const QString& fileType) {
  // Matches whole entries, unlike the picture test. ".SWF" is in this list too, so a caller that
  // treats Flash separately has to ask IsFlashType as well.
  static const QStringList kMedia = {QStringLiteral(".MP4"),  QStringLiteral(".AVI"), QStringLiteral(".OGG"),
                                     QStringLiteral(".WEBM"), QStringLiteral(".SWF"), QStringLiteral(".MP3"),
                                     QStringLiteral(".AAC"),  QStringLiteral(".WAV")};
  return kMedia.contains(plat::rtl::UpperAscii(fileType));
}

bool IsFlashType(const QString& fileType) { return plat::rtl::UpperAscii(fileType) == QLatin1String(".SWF"); }

// The folders end in a slash, so a file name can be appended directly.
QString FileTypeIconFolder() { return core::AppBaseDir.Get() + QStringLiteral("/Filetype/"); }
QString PasteFolder() { return core::AppBaseDir.Get() + QStringLiteral("/T_Paste/"); }
QString CameraFolder() { return core::AppBaseDir.Get() + QStringLiteral("/T_Camera/"); }
QString VideoFolder() { return core::AppBaseDir.Get() + QStringLiteral("/T_Video/"); }

}  // namespace attachments
