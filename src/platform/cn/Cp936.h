#pragma once
// Text in the simplified-Chinese code page 936 (GBK), converted with glibc iconv. Each call opens
// its own conversion descriptor, so the functions may be used from any thread.
#include <QByteArray>
#include <QString>
#include <vector>

namespace plat {

// One stretch of a text: either the code page bytes of characters it can hold (`bytes`) or
// characters it cannot hold, kept as they are (`unmapped`). Exactly one of the two is non-empty.
struct Cp936Run {
  QByteArray bytes;
  QString unmapped;
};

// Splits a text into runs of alternately encodable and unencodable characters, in text order.
std::vector<Cp936Run> SplitToCp936(const QString& text);

// Code page 936 bytes of a text; a character the code page cannot hold becomes "?".
QByteArray ToCp936(const QString& text);

// Text of code page 936 bytes; a byte that starts no valid character becomes U+FFFD.
QString FromCp936(const QByteArray& bytes);

}  // namespace plat
