#pragma once
// The shared string table of a BIFF8 workbook: every text cell refers to one
// entry. Written as SST plus CONTINUE records (a record body holds at most 8224
// bytes; a string may be split across them) and the EXTSST index.
#include <QHash>
#include <QString>
#include <QVector>

namespace plat::exporter {

class Biff8Records;

class Biff8Sst {
 public:
  // Index of `text`, added on first use; counts every use.
  quint32 Add(const QString& text);
  int UniqueCount() const { return m_strings.size(); }
  quint32 TotalCount() const { return m_total; }

  // Appends SST, its CONTINUE records and EXTSST; `streamOffset` is where the
  // output buffer starts inside the workbook stream.
  void Write(Biff8Records& records, quint32 streamOffset) const;

 private:
  QVector<QString> m_strings;
  QHash<QString, quint32> m_index;
  quint32 m_total = 0;
};

}  // namespace plat::exporter
