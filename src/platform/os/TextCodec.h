#pragma once
// Decoding of text files that may come from Windows: UTF-16LE with its byte-order
// mark, UTF-8 (with or without a mark), else the Chinese ANSI code page (GB18030,
// a superset of GBK and GB2312).
#include <QByteArray>
#include <QString>

namespace plat::os {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const QByteArray& bytes);

// Bytes in GB18030 to text; throws plat::FileError when the converter is missing.
QString DecodeGb18030(const QByteArray& bytes);

// FF FE -> UTF-16LE; valid UTF-8 (an EF BB BF mark dropped) -> UTF-8; else GB18030.
QString DecodeWindowsText(const QByteArray& bytes);

}  // namespace plat::os
