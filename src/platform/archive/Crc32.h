#pragma once
// The checksum of ZIP entries (CRC-32, the polynomial of zlib's crc32), at
// the speed of memory where the processor multiplies without carries
// (PCLMULQDQ): 64 bytes folded a step, the rest through zlib. It answers
// exactly as zlib's crc32 does, for every length and every split of the
// bytes into calls.
#include <cstddef>
#include <cstdint>

namespace plat::archive {

// The checksum of `size` bytes at `data` continued from `crc` (0 to start),
// as zlib's crc32_z(crc, data, size) gives it.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The checksum of bytes A then B from the checksums of A and of B, for B
// of `length` bytes; for many of one length, Crc32Joiner.
std::uint32_t Crc32Join(std::uint32_t first, std::uint32_t second, std::int64_t length);

// Joins checksums of pieces of one length, each in a few operations.
class Crc32Joiner {
 public:
  explicit Crc32Joiner(std::int64_t length);
  std::uint32_t Join(std::uint32_t first, std::uint32_t second) const;

 private:
  unsigned long m_op;
};

// Whether Crc32 folds with carry-less multiplication on this processor
// (else it is zlib's own).
bool Crc32Folds();

// zlib's crc32_z alone, whatever the processor: what Crc32 answers as.
std::uint32_t Crc32Reference(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace plat::archive
