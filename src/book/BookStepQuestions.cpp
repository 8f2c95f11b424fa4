/*
 * Builds the two confirmation texts from a byte count: the size is scaled to seconds by a measured
 * rate, and the seconds are worded in coarse steps that round up.
 */
#include "book/BookStepQuestions.h"

#include <QFileInfo>

#include "data/ConnectionDefinitions.h"

namespace data {
namespace {

constexpr qint64 kMiB = 1024 * 1024;
// Seconds per 100 MiB of book, as measured: the repair of 300,000 bills
// (about 180 MiB) took 95 s, the compaction of a million bills (600 MiB) 19 s.
constexpr qint64 kRepairSecondsPer100MiB = 53;
// 19 s for 600 MiB is about 3.2 s per 100 MiB, taken up to 4.
constexpr qint64 kCompactionSecondsPer100MiB = 4;

// Division rounded up: a repair of 180 MiB gives 95.4, so 96 s, which DurationText words as 约2分钟.
qint64 Scaled(qint64 bytes, qint64 secondsPer100MiB) {
  return (bytes * secondsPer100MiB + 100 * kMiB - 1) / (100 * kMiB);
}

QString SizeText(qint64 bytes) {
  return QString::number(double(bytes) / double(kMiB), 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

qint64 BookBytes() {
  const QString path = DataFilePath();
  // A missing file counts as 0 bytes, so a book without a log needs no special case.
  return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

// 24 becomes 约30秒, 55 becomes 约60秒, and 61 already 约2分钟.
QString DurationText(qint64 seconds) {
  if (seconds < 10) return QStringLiteral("不到10秒");
  if (seconds < 60) return QStringLiteral("约%1秒").arg((seconds + 9) / 10 * 10);
  return QStringLiteral("约%1分钟").arg((seconds + 59) / 60);
}

qint64 RepairSeconds(qint64 bytes) { return Scaled(bytes, kRepairSecondsPer100MiB); }

qint64 CompactionSeconds(qint64 bytes) { return Scaled(bytes, kCompactionSecondsPer100MiB); }

QString RepairQuestion(qint64 bytes) {
  return QStringLiteral(
             "【修复数据】将先检查整个数据文件，再把它重新写一遍（数据文件%1，需要%2；30万张单据约需95秒），"
             "其间不能使用本软件的其他功能，也不能中途停止。是否继续？")
      .arg(SizeText(bytes), DurationText(RepairSeconds(bytes)));
}

QString CompactionQuestion(qint64 bytes) {
  return QStringLiteral(
             "【压缩数据】将把整个数据文件重新写入一个新文件，去掉其中的空闲空间（数据文件%1，需要%2），"
             "其间不能使用本软件的其他功能，也不能中途停止。是否继续？")
      .arg(SizeText(bytes), DurationText(CompactionSeconds(bytes)));
}

}  // namespace data
