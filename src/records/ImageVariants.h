#pragma once
// Resized copies of an attached picture, kept beside it for display: "u_"
// fitted into 800 pixels, "l_", "s_" and "m_" into AttachImageSizeL/S/M
// (256, 64, 90), each named prefix + the picture's file name and written in the
// picture's own format.
#include <QString>

namespace records {

// Error-log code of a failure while the copies are made.
inline const QString kErrorCodeImageVariants = QStringLiteral("B_10008");
inline constexpr int kLargeVariantBox = 800;

// Deletes the four copies of folder + fileName (the folder ends with "/") and
// makes them again. The format follows the lower-cased extension (.jpg .jpeg,
// .png, .bmp, .gif, .tif .tiff .exif); any other extension, a missing file or a
// file that is not a picture leaves no copies and logs nothing. The small
// copies are scaled from the written "u_" copy (from the picture itself when
// that copy could not be written). One factor per copy keeps the aspect ratio;
// a picture is never enlarged. A failure while the copies are made writes one
// "B_10008" line and goes no further: the caller's save goes on.
void MakeImageVariants(const QString& fileName, const QString& folder);

}  // namespace records
