/*
 * Turns the bytes of a text file into a QString by guessing the encoding. A UTF-16LE mark decides
 * at once, then a strict UTF-8 check, and what fails both is converted from GB18030 through iconv.
 * The check must be strict because it alone chooses between the last two. Damaged GB18030 input
 * does not fail the conversion but leaves replacement characters in the text.
 */
#include "platform/os/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/base/AppException.h"

namespace plat::os {

bool IsValidUtf8(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; a stray
    // continuation byte or anything above F4 ends in the last branch.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;  // overlong
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;  // overlong
      if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // For E4 BD alone, i is 0, extra 2 and n 2, so the missing third byte is caught before it is
    // read.
    if (i + extra >= n) return false;  // cut off at the end
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (int k = 2; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

QString DecodeGb18030(const QByteArray& bytes) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw FileError(QStringLiteral("GB18030 converter not available"));
  QByteArray out;
  out.resize(bytes.size() * 2 + 16);
  char* in = const_cast<char*>(bytes.constData());
  size_t inLeft = static_cast<size_t>(bytes.size());
  char* dst = out.data();
  size_t outLeft = static_cast<size_t>(out.size());
  while (inLeft > 0) {
    // iconv moves both pointers and lowers both counts even when it stops with an error, so the
    // next round resumes where it stopped.
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      // Resizing may move the buffer, so the write position is kept as an offset and dst is
      // rebuilt from it.
      const qsizetype used = dst - out.data();
      out.resize(out.size() * 2);
      dst = out.data() + used;
      outLeft = static_cast<size_t>(out.size() - used);
    } else {
      // Invalid or cut-off sequence: keep the position visible and go on.
      const qsizetype used = dst - out.data();
      if (outLeft < 3) {
        out.resize(out.size() + 16);
        dst = out.data() + used;
        outLeft = static_cast<size_t>(out.size() - used);
      }
      std::memcpy(dst, "\xEF\xBF\xBD", 3);  // U+FFFD
      dst += 3;
      outLeft -= 3;
      // Only one byte is skipped, so a valid character right after the bad byte is still decoded.
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  out.resize(dst - out.data());
  return QString::fromUtf8(out);
}

QString DecodeWindowsText(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE")) {
    // An odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2 units.
    const qsizetype units = (bytes.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i) {
      const auto lo = static_cast<unsigned char>(bytes[2 + 2 * i]);
      const auto hi = static_cast<unsigned char>(bytes[3 + 2 * i]);
      // The low byte comes first: 2D 4E becomes 0x4E2D.
      text[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
    }
    return text;
  }
  // Tried before GB18030 because many UTF-8 sequences are also acceptable GB18030 and would turn
  // into wrong characters without an error.
  if (IsValidUtf8(bytes)) {
    return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
  }
  return DecodeGb18030(bytes);
}

}  // namespace plat::os
