#include "platform/db/SharedTexts.h"

namespace plat::db {
namespace {

// After this many values a column whose distinct values are more than three
// in four of them is not pooled any more (a book's counterparties repeat only
// after thousands of bills); no column pools more values than kMaxPooled.
constexpr int kTrialReads = 16384;
constexpr std::size_t kMaxPooled = 65536;

}  // namespace

QString SharedTexts::Read(const char* utf8, int length) {
  if (!m_pooling || length == 0) return QString::fromUtf8(utf8, length);
  ++m_reads;
  const std::string_view key(utf8, std::size_t(length));
  if (const auto found = m_pool.find(key); found != m_pool.end()) return found->second;
  QString text = QString::fromUtf8(utf8, length);
  if (m_pool.size() >= kMaxPooled ||
      (m_reads >= kTrialReads && m_pool.size() * 4 > std::size_t(m_reads) * 3)) {
    m_pooling = false;
    m_pool = {};
    return text;
  }
  m_pool.emplace(std::string(key), text);
  return text;
}

}  // namespace plat::db
