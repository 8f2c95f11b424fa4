#pragma once
// Pictures for attachments and report exports: loading without EXIF rotation,
// fitting into a square box with the aspect ratio kept, and saving with the
// encoder chosen by the file's extension, resolution included.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace plat::img {

// Encoder for a path, from the lower-cased text after the file name's last ".":
// "jpeg" (.jpg .jpeg), "png", "bmp", "gif", "tiff" (.tif .tiff .exif); empty for
// any other extension or none.
QByteArray FormatForPath(const QString& path);

// Reads a picture as stored (no EXIF rotation, no colour conversion). A null
// image when the file is missing or not a picture. `dpi` receives the horizontal
// resolution; the image itself keeps both (dotsPerMeterX/Y).
QImage Load(const QString& path, double* dpi = nullptr);

// Size of a picture fitted into a box of `box` by `box`: one factor for both
// sides, never above 1, each side rounded and at least 1.
QSize FitSize(const QSize& source, int box);

// The picture scaled smoothly to FitSize(), as 32-bit ARGB, resolution kept.
QImage ScaleToFit(const QImage& image, int maxSide);

// Writes `image` with the encoder of the path's extension. quality -1 is the
// encoder's default; dpi > 0 sets both resolutions, else the image's own are
// written. False (and no file left) for an unknown extension or a failed write.
bool SaveByExtension(const QImage& image, const QString& path, int quality = -1, double dpi = 0);

// One fitted copy of a picture: `source` scaled into `box` and saved to `path`
// by its extension, with the source's resolution. False when nothing was
// written (null source, unknown extension, failed write).
bool WriteVariant(const QImage& source, const QString& path, int box);
// The same from a file; an unreadable file writes nothing.
bool WriteVariant(const QString& sourcePath, const QString& path, int box);

}  // namespace plat::img
