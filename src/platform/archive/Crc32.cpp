#include "platform/archive/Crc32.h"

#include <zlib.h>

// z_off_t holds a file's offsets whole here.
static_assert(sizeof(z_off_t) >= 8);

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plat::archive {
namespace {

#if defined(__x86_64__)
// Below this the folding's set-up costs more than zlib's tables.
constexpr std::size_t kFoldMinimum = 64;

// One lane of 128 bits folded over the distance of `k` onto the bytes that follow.
__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldLane(__m128i x, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Folds `size` bytes (a multiple of 16, at least 64) into the running
// remainder `crc` (not inverted), after Gopal et al., "Fast CRC Computation
// for Generic Polynomials Using PCLMULQDQ Instruction" (Intel, 2009), in the
// bit-reflected domain of the polynomial 0x104C11DB7. The constants are
// x^n mod P for the fold distances, reflected: 4x128 bits (k1, k2), 128
// bits (k3, k4), 64 bits (k5); then P itself and its Barrett quotient.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t Fold(std::uint32_t crc, const unsigned char* buf,
                                                            std::size_t size) {
  alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4ULL, 0x01c6e41596ULL};
  alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0ULL, 0x00ccaa009eULL};
  alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124ULL, 0x0000000000ULL};
  alignas(16) static const std::uint64_t poly[] = {0x01db710641ULL, 0x01f7011641ULL};

  const auto load = [](const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  __m128i x1 = load(buf);
  __m128i x2 = load(buf + 16);
  __m128i x3 = load(buf + 32);
  __m128i x4 = load(buf + 48);
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(crc)));
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  buf += 64;
  size -= 64;

  // Four lanes of 128 bits, each folded 512 bits ahead.
  while (size >= 64) {
    x1 = FoldLane(x1, k, load(buf));
    x2 = FoldLane(x2, k, load(buf + 16));
    x3 = FoldLane(x3, k, load(buf + 32));
    x4 = FoldLane(x4, k, load(buf + 48));
    buf += 64;
    size -= 64;
  }

  // The four lanes into one, then 128 bits at a time.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = FoldLane(x1, k, x2);
  x1 = FoldLane(x1, k, x3);
  x1 = FoldLane(x1, k, x4);
  while (size >= 16) {
    x1 = FoldLane(x1, k, load(buf));
    buf += 16;
    size -= 16;
  }

  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, mask32);
  x1 = _mm_clmulepi64_si128(x1, k, 0x00);
  x1 = _mm_xor_si128(x1, x2);

  // Barrett's reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2 = _mm_and_si128(x1, mask32);
  x2 = _mm_clmulepi64_si128(x2, k, 0x10);
  x2 = _mm_and_si128(x2, mask32);
  x2 = _mm_clmulepi64_si128(x2, k, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return std::uint32_t(_mm_extract_epi32(x1, 1));
}

bool ProcessorFolds() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
#endif

}  // namespace

std::uint32_t Crc32Reference(std::uint32_t crc, const void* data, std::size_t size) {
  return std::uint32_t(crc32_z(uLong(crc), static_cast<const Bytef*>(data), z_size_t(size)));
}

std::uint32_t Crc32Join(std::uint32_t first, std::uint32_t second, std::int64_t length) {
  return std::uint32_t(crc32_combine(uLong(first), uLong(second), z_off_t(length)));
}

Crc32Joiner::Crc32Joiner(std::int64_t length) : m_op(crc32_combine_gen(z_off_t(length))) {}

std::uint32_t Crc32Joiner::Join(std::uint32_t first, std::uint32_t second) const {
  return std::uint32_t(crc32_combine_op(uLong(first), uLong(second), m_op));
}

bool Crc32Folds() {
#if defined(__x86_64__)
  static const bool folds = ProcessorFolds();
  return folds;
#else
  return false;
#endif
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
#if defined(__x86_64__)
  if (size >= kFoldMinimum && Crc32Folds()) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::size_t folded = size & ~std::size_t(15);
    // zlib's checksum is the remainder inverted before and after.
    crc = ~Fold(~crc, bytes, folded);
    return Crc32Reference(crc, bytes + folded, size - folded);
  }
#endif
  return Crc32Reference(crc, data, size);
}

}  // namespace plat::archive
