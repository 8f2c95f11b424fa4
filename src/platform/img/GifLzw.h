#pragma once
// The variable-length LZW coding of GIF image data (codes of 3 to 12 bits,
// clear code at the start and whenever the table is full, end code last).
#include <QByteArray>

namespace plat::img {

class GifLzw {
 public:
  // Codes for `pixels` (each below 2^minCodeSize), packed least significant bit
  // first; the caller cuts them into data sub-blocks.
  static QByteArray Encode(const QByteArray& pixels, int minCodeSize);
};

}  // namespace plat::img
