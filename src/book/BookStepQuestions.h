#pragma once
// The questions asked before a step that rewrites the whole book: what it
// does and about how long it takes, in proportion to the book's size.
#include <QString>

namespace data {

// The bytes of the book (the data file and its write-ahead log); 0 when there is none.
qint64 BookBytes();

// "不到10秒", "约N秒" (N rounded up to tens), "约N分钟" (rounded up).
QString DurationText(qint64 seconds);

// About how long 修复数据 and 压缩数据 take for a book of `bytes`.
qint64 RepairSeconds(qint64 bytes);
qint64 CompactionSeconds(qint64 bytes);

// The questions (ending "？") for a book of `bytes`.
QString RepairQuestion(qint64 bytes);
QString CompactionQuestion(qint64 bytes);

}  // namespace data
