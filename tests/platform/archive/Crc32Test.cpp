// The archive checksum's fast path against zlib's, over every length up to a
// few folding steps past the smallest, at every alignment, split into calls
// anywhere, and joined from pieces.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/archive/Crc32.h"

namespace plat::archive {
namespace {

std::vector<unsigned char> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

TEST(Crc32Test, AnswersAsZlibForEveryLengthAlignmentAndSplit) {
#if defined(__x86_64__)
  // Every processor this program runs on multiplies without carries; a
  // census of zlib against itself would prove nothing.
  EXPECT_TRUE(Crc32Folds());
#endif
  const std::vector<unsigned char> bytes = RandomBytes(3 * 1024 * 1024 + 123, 7);
  std::mt19937 random(11);
  int differing = 0;
  for (size_t length = 0; length <= 1200; ++length) {
    for (size_t offset : {0, 1, 7, 8, 15}) {
      const std::uint32_t seed = length % 3 == 0 ? 0 : static_cast<std::uint32_t>(random());
      if (Crc32(seed, bytes.data() + offset, length) != Crc32Reference(seed, bytes.data() + offset, length))
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  // A large buffer, whole and in calls split at random points.
  const std::uint32_t whole = Crc32Reference(0, bytes.data(), bytes.size());
  EXPECT_EQ(Crc32(0, bytes.data(), bytes.size()), whole);
  std::uint32_t split = 0;
  for (size_t at = 0; at < bytes.size();) {
    const size_t step = std::min<size_t>(random() % 70000, bytes.size() - at);
    split = Crc32(split, bytes.data() + at, step);
    at += step;
  }
  EXPECT_EQ(split, whole);
  // Bytes that are all zeros or all ones, where a wrong constant shows first.
  for (unsigned char fill : {0x00, 0xff}) {
    const std::vector<unsigned char> same(4096 + 48, fill);
    EXPECT_EQ(Crc32(0, same.data(), same.size()), Crc32Reference(0, same.data(), same.size()));
  }
}

TEST(Crc32Test, PiecesJoinIntoTheWholesChecksum) {
  const std::vector<unsigned char> bytes = RandomBytes(64 * 4096, 3);
  const std::uint32_t whole = Crc32Reference(0, bytes.data(), bytes.size());
  const Crc32Joiner pages(4096);
  std::uint32_t joined = 0;
  for (size_t at = 0; at < bytes.size(); at += 4096)
    joined = pages.Join(joined, Crc32(0, bytes.data() + at, 4096));
  EXPECT_EQ(joined, whole);
  const size_t cut = 100'001;
  EXPECT_EQ(Crc32Join(Crc32(0, bytes.data(), cut), Crc32(0, bytes.data() + cut, bytes.size() - cut),
                      std::int64_t(bytes.size() - cut)),
            whole);
}

}  // namespace
}  // namespace plat::archive
