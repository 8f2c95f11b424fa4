#include "platform/img/GifLzw.h"

#include <vector>

namespace plat::img {

namespace {

constexpr int kMaxCode = 4095;

class BitPacker {
 public:
  explicit BitPacker(QByteArray& out) : m_out(out) {}
  void Put(int code, int bits) {
    m_acc |= quint32(code) << m_count;
    m_count += bits;
    while (m_count >= 8) {
      m_out.append(char(m_acc & 0xFF));
      m_acc >>= 8;
      m_count -= 8;
    }
  }
  void Flush() {
    if (m_count > 0) m_out.append(char(m_acc & 0xFF));
    m_acc = 0;
    m_count = 0;
  }

 private:
  QByteArray& m_out;
  quint32 m_acc = 0;
  int m_count = 0;
};

}  // namespace

QByteArray GifLzw::Encode(const QByteArray& pixels, int minCodeSize) {
  QByteArray out;
  BitPacker packer(out);
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  int codeSize = minCodeSize + 1;
  int nextCode = endCode + 1;
  int limit = 1 << codeSize;
  // Code of (prefix code, next pixel); only the slots in use are reset on a clear.
  std::vector<qint16> table(size_t(kMaxCode + 1) * 256, -1);
  std::vector<int> used;
  used.reserve(kMaxCode + 1);

  // The decoder adds its table entry one code later than the encoder, so the
  // code size grows after writing the code at which the next free code reaches
  // the limit.
  auto put = [&](int code) {
    packer.Put(code, codeSize);
    if (nextCode >= limit && code <= kMaxCode && codeSize < 12) limit = 1 << ++codeSize;
  };

  put(clearCode);
  if (!pixels.isEmpty()) {
    const uchar* p = reinterpret_cast<const uchar*>(pixels.constData());
    int prefix = p[0];
    for (qsizetype i = 1; i < pixels.size(); ++i) {
      const int pixel = p[i];
      const int slot = prefix * 256 + pixel;
      if (table[slot] >= 0) {
        prefix = table[slot];
        continue;
      }
      put(prefix);
      prefix = pixel;
      if (nextCode >= kMaxCode) {
        put(clearCode);
        for (int s : used) table[s] = -1;
        used.clear();
        codeSize = minCodeSize + 1;
        limit = 1 << codeSize;
        nextCode = endCode + 1;
      } else {
        table[slot] = qint16(nextCode++);
        used.push_back(slot);
      }
    }
    put(prefix);
  }
  put(endCode);
  packer.Flush();
  return out;
}

}  // namespace plat::img
