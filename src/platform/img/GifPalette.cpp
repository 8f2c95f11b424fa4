/*
 * Turns a picture into one palette index per pixel. Reduce first tries ExactColors, which keeps
 * the colours as they are; when they do not fit, MedianCut builds a palette from a histogram and
 * Dither maps the pixels onto it, asking NearestColor for each index. The helpers read scan lines
 * as QRgb, so the image must be ARGB32 by the time it reaches them. The palette has to be
 * complete, transparent entry included, before Dither runs, because the indexes it writes refer to
 * it.
 */
#include "platform/img/GifPalette.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <vector>

namespace plat::img {

namespace {

constexpr int kMaxColors = 256;

bool IsTransparent(QRgb p) { return qAlpha(p) < 128; }

// 5 bits per channel: 32,768 colour cells for the histogram and the lookup cache.
int Cell(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

struct HistEntry {
  std::array<int, 3> cell;  // 5-bit channel values
  qint64 count;
  std::array<qint64, 3> sum;  // full-precision channel sums for the average
};

struct Box {
  int begin, end;  // range in the entry vector
  qint64 count;
  int longest;  // channel with the widest range
  int range;
};

// Recomputes count, longest and range from the entries in [begin, end), so a Box can be created
// with zeros there and filled here. On a tie the lower channel stays, as only a strictly wider
// range replaces it.
void Measure(const std::vector<HistEntry>& entries, Box& box) {
  std::array<int, 3> lo{31, 31, 31}, hi{0, 0, 0};
  box.count = 0;
  for (int i = box.begin; i < box.end; ++i) {
    box.count += entries[i].count;
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], entries[i].cell[c]);
      hi[c] = std::max(hi[c], entries[i].cell[c]);
    }
  }
  box.longest = 0;
  for (int c = 1; c < 3; ++c)
    if (hi[c] - lo[c] > hi[box.longest] - lo[box.longest]) box.longest = c;
  box.range = hi[box.longest] - lo[box.longest];
}

QVector<QRgb> MedianCut(const QImage& image, int maxColors) {
  std::vector<HistEntry> cells(32768, HistEntry{{0, 0, 0}, 0, {0, 0, 0}});
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      if (IsTransparent(p)) continue;
      HistEntry& e = cells[Cell(qRed(p), qGreen(p), qBlue(p))];
      ++e.count;
      e.sum[0] += qRed(p);
      e.sum[1] += qGreen(p);
      e.sum[2] += qBlue(p);
    }
  }
  std::vector<HistEntry> entries;
  for (int i = 0; i < int(cells.size()); ++i) {
    // Empty cells are dropped, so each entry, and with it each box, has a count above zero; the
    // division by box.count below relies on that. The index is split back into channels: 32256
    // gives 31, 16 and 0.
    if (!cells[i].count) continue;
    cells[i].cell = {i >> 10, (i >> 5) & 31, i & 31};
    entries.push_back(cells[i]);
  }
  std::vector<Box> boxes;
  if (!entries.empty()) {
    boxes.push_back(Box{0, int(entries.size()), 0, 0, 0});
    Measure(entries, boxes[0]);
  }
  while (int(boxes.size()) < maxColors) {
    // Split the box whose pixels spread furthest, weighted by how many there are.
    int pick = -1;
    double best = 0;
    for (int i = 0; i < int(boxes.size()); ++i) {
      // A box of one entry cannot be cut. When only such boxes remain, pick stays -1 and the
      // palette ends up shorter than maxColors.
      if (boxes[i].end - boxes[i].begin < 2) continue;
      // 100 pixels over a range of 3 score 400 and are split before 50 pixels over a range of 6,
      // which score 350.
      const double score = double(boxes[i].count) * (boxes[i].range + 1);
      if (score > best) {
        best = score;
        pick = i;
      }
    }
    if (pick < 0) break;
    Box box = boxes[pick];
    const int channel = box.longest;
    // Sorting moves entries only inside this box, so the index ranges of the other boxes stay
    // valid.
    std::sort(
        entries.begin() + box.begin, entries.begin() + box.end,
        [channel](const HistEntry& a, const HistEntry& b) { return a.cell[channel] < b.cell[channel]; });
    qint64 half = box.count / 2, running = 0;
    int split = box.begin + 1;
    // Stopping at end - 1 leaves the second box at least one entry. With counts 10, 1 and 1, half
    // is 6 and the first entry already reaches it, so the split falls right after that entry.
    for (int i = box.begin; i < box.end - 1; ++i) {
      running += entries[i].count;
      split = i + 1;
      if (running >= half) break;
    }
    Box first{box.begin, split, 0, 0, 0}, second{split, box.end, 0, 0, 0};
    Measure(entries, first);
    Measure(entries, second);
    boxes[pick] = first;
    boxes.push_back(second);
  }
  QVector<QRgb> palette;
  for (const Box& box : boxes) {
    // The average uses the 8-bit sums, not the cell values, so a box holding a single colour gives
    // back exactly that colour.
    std::array<qint64, 3> sum{0, 0, 0};
    for (int i = box.begin; i < box.end; ++i)
      for (int c = 0; c < 3; ++c) sum[c] += entries[i].sum[c];
    palette.append(qRgb(int(sum[0] / box.count), int(sum[1] / box.count), int(sum[2] / box.count)));
  }
  return palette;
}

// Nearest palette colour to each 5-bit colour cell, found once per cell.
class NearestColor {
 public:
  // Holds a reference, so the palette must outlive this object and stay unchanged once indexes are
  // cached. A skip of -1 matches no index and excludes nothing.
  explicit NearestColor(const QVector<QRgb>& palette, int skip)
      : m_palette(palette), m_skip(skip), m_cache(32768, -1) {}
  int operator()(int r, int g, int b) {
    const int cell = Cell(r, g, b);
    int& slot = m_cache[cell];
    if (slot >= 0) return slot;
    // Distance is taken from the middle of the cell, so the cached answer does not depend on which
    // colour of the cell came first: 200 lies in the cell 200 to 207 and counts as 204.
    const int cr = ((r >> 3) << 3) | 4, cg = ((g >> 3) << 3) | 4, cb = ((b >> 3) << 3) | 4;
    int best = -1, bestDistance = 0;
    for (int i = 0; i < m_palette.size(); ++i) {
      if (i == m_skip) continue;
      const int dr = qRed(m_palette[i]) - cr, dg = qGreen(m_palette[i]) - cg, db = qBlue(m_palette[i]) - cb;
      const int distance = dr * dr + dg * dg + db * db;
      if (best < 0 || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    slot = best;
    return best;
  }

 private:
  const QVector<QRgb>& m_palette;
  int m_skip;
  std::vector<int> m_cache;
};

// Returns false, with `out` untouched, when the colours do not fit. Palette indexes follow the
// order in which colours first appear.
bool ExactColors(const QImage& image, IndexedPicture& out) {
  QHash<QRgb, int> index;
  bool transparent = false;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (IsTransparent(line[x])) {
        transparent = true;
        continue;
      }
      // Alpha is forced to 255 so that opaque pixels differing only in alpha share one entry.
      const QRgb rgb = line[x] | 0xFF000000u;
      if (!index.contains(rgb)) {
        if (index.size() + (transparent ? 1 : 0) >= kMaxColors) return false;
        index.insert(rgb, index.size());
      }
    }
  }
  // Catches a transparent pixel that turns up after the table was filled: 256 colours and the
  // transparent entry make 257.
  if (index.size() + (transparent ? 1 : 0) > kMaxColors) return false;
  out.colors.resize(index.size());
  for (auto it = index.cbegin(); it != index.cend(); ++it) out.colors[it.value()] = it.key();
  if (transparent || out.colors.isEmpty()) {
    out.transparent = out.colors.size();
    out.colors.append(qRgb(0, 0, 0));
  }
  out.pixels.resize(qsizetype(image.width()) * image.height());
  char* dst = out.pixels.data();
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      *dst++ = char(IsTransparent(line[x]) ? out.transparent : index.value(line[x] | 0xFF000000u));
  }
  return true;
}

void Dither(const QImage& image, IndexedPicture& out) {
  const int w = image.width();
  NearestColor nearest(out.colors, out.transparent);
  // Errors of the current and the next row, per channel, one spare cell at each end.
  std::vector<std::array<int, 3>> current(w + 2, {0, 0, 0}), next(w + 2, {0, 0, 0});
  out.pixels.resize(qsizetype(w) * image.height());
  char* dst = out.pixels.data();
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // After the swap `next` still holds the errors of the row just finished, so it is cleared
    // before it collects new ones.
    std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
    for (int x = 0; x < w; ++x) {
      const QRgb p = line[x];
      // Error that reached a transparent pixel is dropped, and none is passed on from it.
      if (IsTransparent(p)) {
        *dst++ = char(out.transparent);
        continue;
      }
      // Slot x + 1 belongs to pixel x. Errors are stored in sixteenths: an error of 8 puts 56 on
      // the right neighbour, which adds 56 / 16 = 3 there. Clamping keeps the values within what
      // Cell can index.
      const std::array<int, 3> want{qBound(0, qRed(p) + current[x + 1][0] / 16, 255),
                                    qBound(0, qGreen(p) + current[x + 1][1] / 16, 255),
                                    qBound(0, qBlue(p) + current[x + 1][2] / 16, 255)};
      const int index = nearest(want[0], want[1], want[2]);
      *dst++ = char(index);
      const QRgb got = out.colors[index];
      const std::array<int, 3> error{want[0] - qRed(got), want[1] - qGreen(got), want[2] - qBlue(got)};
      for (int c = 0; c < 3; ++c) {
        current[x + 2][c] += error[c] * 7;
        next[x][c] += error[c] * 3;
        next[x + 1][c] += error[c] * 5;
        next[x + 2][c] += error[c];
      }
    }
    std::swap(current, next);
  }
}

}  // namespace

IndexedPicture GifPalette::Reduce(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  IndexedPicture out;
  if (ExactColors(image, out)) return out;
  bool transparent = false;
  for (int y = 0; y < image.height() && !transparent; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width() && !transparent; ++x) transparent = IsTransparent(line[x]);
  }
  // One of the 256 places is held back when the transparent entry has to be appended.
  out.colors = MedianCut(image, transparent ? kMaxColors - 1 : kMaxColors);
  if (transparent) {
    out.transparent = out.colors.size();
    out.colors.append(qRgb(0, 0, 0));
  }
  Dither(image, out);
  return out;
}

}  // namespace plat::img
