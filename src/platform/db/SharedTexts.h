#pragma once
// The texts of one result column, read so that a value repeated down the
// column (names, categories, the digit boxes of an amount in words) is held
// once and shared by every cell that has it. A large table then keeps one
// string per distinct value of such a column instead of one per cell. A column
// whose values are mostly distinct (codes, remarks) stops being pooled after
// its first thousands of values, so it costs no more than a plain read.
#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plat::db {

class SharedTexts {
 public:
  // The text of `length` UTF-8 bytes, as a copy sharing the pooled one when
  // the column had it before.
  QString Read(const char* utf8, int length);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_pool;
  int m_reads = 0;
  bool m_pooling = true;
};

}  // namespace plat::db
