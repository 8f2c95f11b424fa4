#include "platform/db/RowJudgement.h"

#include <algorithm>

namespace plat::db {
namespace {

// Fewer other indexes than this agreeing with the table leave the row in doubt.
constexpr int kAgreeingToShowTheIndexStale = 2;

// One thing the indexes differ from the table about: how many differ, how
// many others hold it and agree.
RowVerdict Weigh(int differing, int agreeing) {
  if (differing >= 2) return RowVerdict::TableStale;
  return agreeing >= kAgreeingToShowTheIndexStale ? RowVerdict::IndexStale : RowVerdict::InDoubt;
}

RowVerdict Worse(RowVerdict a, RowVerdict b) {
  const auto rank = [](RowVerdict v) {
    return v == RowVerdict::TableStale ? 2 : v == RowVerdict::InDoubt ? 1 : 0;
  };
  return rank(a) >= rank(b) ? a : b;
}

}  // namespace

RowJudgement::RowJudgement(std::vector<std::vector<bool>> covers) : m_covers(std::move(covers)) {
  m_alone.assign(m_covers.size(), false);
  for (size_t i = 0; i < m_covers.size(); ++i) {
    for (size_t c = 0; c < m_covers[i].size(); ++c) {
      if (!m_covers[i][c]) continue;
      bool other = false;
      for (size_t j = 0; j < m_covers.size() && !other; ++j) other = j != i && m_covers[j][c];
      if (!other) m_alone[i] = true;
    }
  }
}

qint32 RowJudgement::ColumnSet(const QVector<int>& columns) {
  const auto found = m_setIds.find(columns);
  if (found != m_setIds.end()) return found->second;
  const qint32 id = qint32(m_sets.size());
  m_sets.push_back(columns);
  m_setIds.emplace(columns, id);
  return id;
}

RowVerdict RowJudgement::Judge(const RowMark* begin, const RowMark* end) const {
  const int indexes = int(m_covers.size());
  // The common case, one index not listing a row or listing one the table
  // lacks (an index's page lost, or its root emptied): every other agrees.
  if (end - begin == 1 && begin->columns == RowMark::kMissing) return Weigh(1, indexes - 1);
  if (end - begin == 1 && begin->columns == RowMark::kUnlisted) {
    return m_alone[size_t(begin->index)] ? RowVerdict::InDoubt : Weigh(1, indexes - 1);
  }
  const int columns = indexes > 0 ? int(m_covers[0].size()) : 0;
  // Per index: not listing the row, listing a row the table lacks, the
  // columns it differs in.
  std::vector<bool> unlisted(size_t(indexes), false), missing(size_t(indexes), false);
  std::vector<std::vector<bool>> differs(static_cast<size_t>(indexes));
  for (const RowMark* mark = begin; mark != end; ++mark) {
    const size_t i = size_t(mark->index);
    if (mark->columns == RowMark::kUnlisted) {
      unlisted[i] = true;
    } else if (mark->columns == RowMark::kMissing) {
      missing[i] = true;
    } else {
      if (differs[i].empty()) differs[i].assign(size_t(columns), false);
      for (const int c : m_sets[size_t(mark->columns)]) differs[i][size_t(c)] = true;
    }
  }
  const auto count = [](const std::vector<bool>& flags) {
    return int(std::count(flags.begin(), flags.end(), true));
  };
  // The row the table does not reach: every index that does not list it agrees.
  const int listing = count(missing);
  if (listing > 0) return Weigh(listing, indexes - listing);
  const int notListing = count(unlisted);
  RowVerdict verdict = notListing > 0 ? Weigh(notListing, indexes - notListing) : RowVerdict::IndexStale;
  for (int c = 0; c < columns; ++c) {
    int differing = 0, agreeing = 0;
    bool unseen = false;
    for (int i = 0; i < indexes; ++i) {
      if (!m_covers[size_t(i)][size_t(c)]) continue;
      if (unlisted[size_t(i)]) {
        unseen = true;
      } else if (!differs[size_t(i)].empty() && differs[size_t(i)][size_t(c)]) {
        ++differing;
      } else {
        ++agreeing;
      }
    }
    if (differing > 0) verdict = Worse(verdict, Weigh(differing, agreeing));
    // Only indexes that do not list the row held the column: a change of
    // it the table's page lost would show nowhere.
    if (unseen && differing + agreeing == 0) verdict = Worse(verdict, RowVerdict::InDoubt);
  }
  return verdict;
}

}  // namespace plat::db
