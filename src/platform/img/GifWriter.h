#pragma once
// GIF89a files from any picture: palette of GifPalette, LZW data of GifLzw, a
// graphic control block naming the transparent colour when there is one.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace plat::img {

// The file's bytes; empty for a null picture or one wider or higher than 65,535 pixels.
QByteArray EncodeGif(const QImage& image);

// Writes EncodeGif() to `path`; false (and no file) when that fails.
bool WriteGif(const QImage& image, const QString& path);

}  // namespace plat::img
