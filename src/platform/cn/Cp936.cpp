#include "platform/cn/Cp936.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/AppException.h"

namespace plat {

namespace {

constexpr char kCodePage[] = "CP936";

// One iconv descriptor, closed on scope exit.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
    if (m_cd == reinterpret_cast<iconv_t>(-1)) {
      throw ConvertError(QStringLiteral("No conversion from %1 to %2").arg(from, to));
    }
  }
  ~Iconv() { iconv_close(m_cd); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts as much of [*in, *in + *inLeft) as possible into out (large enough for all of it) and
  // appends the result. Returns false when it stopped at an invalid or incomplete sequence.
  bool Convert(const char** in, size_t* inLeft, QByteArray& buffer, QByteArray* out) {
    char* source = const_cast<char*>(*in);
    char* target = buffer.data();
    size_t targetLeft = static_cast<size_t>(buffer.size());
    const size_t result = iconv(m_cd, &source, inLeft, &target, &targetLeft);
    const int error = errno;
    out->append(buffer.constData(), target - buffer.constData());
    *in = source;
    if (result != static_cast<size_t>(-1)) return true;
    if (error != EILSEQ && error != EINVAL) {
      throw ConvertError(QStringLiteral("Code page conversion failed (errno %1)").arg(error));
    }
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    return false;
  }

 private:
  iconv_t m_cd;
};

// Length of the UTF-8 sequence that starts with the given lead byte.
int Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::vector<Cp936Run> SplitToCp936(const QString& text) {
  std::vector<Cp936Run> runs;
  const QByteArray utf8 = text.toUtf8();
  Iconv cd(kCodePage, "UTF-8");
  QByteArray buffer(utf8.size() * 2 + 4, '\0');  // at most two bytes per character
  const char* in = utf8.constData();
  size_t inLeft = static_cast<size_t>(utf8.size());
  while (inLeft > 0) {
    QByteArray bytes;
    const bool complete = cd.Convert(&in, &inLeft, buffer, &bytes);
    if (!bytes.isEmpty()) runs.push_back({bytes, {}});
    if (complete) break;
    const size_t length = std::min<size_t>(Utf8SequenceLength(static_cast<unsigned char>(*in)), inLeft);
    const QString character = QString::fromUtf8(in, static_cast<qsizetype>(length));
    if (runs.empty() || runs.back().unmapped.isEmpty()) runs.push_back({{}, {}});
    runs.back().unmapped += character;
    in += length;
    inLeft -= length;
  }
  return runs;
}

QByteArray ToCp936(const QString& text) {
  QByteArray result;
  for (const Cp936Run& run : SplitToCp936(text)) {
    if (run.unmapped.isEmpty()) {
      result += run.bytes;
    } else {
      result += QByteArray(run.unmapped.toUcs4().size(), '?');
    }
  }
  return result;
}

QString FromCp936(const QByteArray& bytes) {
  Iconv cd("UTF-8", kCodePage);
  QByteArray buffer(bytes.size() * 3 + 4, '\0');  // at most three UTF-8 bytes per code page byte
  QByteArray utf8;
  const char* in = bytes.constData();
  size_t inLeft = static_cast<size_t>(bytes.size());
  while (inLeft > 0 && !cd.Convert(&in, &inLeft, buffer, &utf8)) {
    utf8 += "\xEF\xBF\xBD";  // U+FFFD for the byte that starts no character
    ++in;
    --inLeft;
  }
  return QString::fromUtf8(utf8);
}

}  // namespace plat
