// Damaged Excel 97-2003 workbooks are refused before the workbook reader
// sees them, each with what is wrong with it: allocation chains that loop or
// leave the file, a stream longer than the file, a sheet outside the stream,
// a sheet larger than such a sheet can be, a cell naming a text the workbook
// does not hold.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

#include "SheetFiles.h"
#include "platform/base/AppException.h"
#include "platform/export/Biff8Workbook.h"
#include "platform/sheet/SheetSource.h"

namespace sheettest {
namespace {

using plat::sheet::SheetSource;

void Put32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// A small sound workbook of our writer: five shared texts and one number.
// Its container holds the stream in sectors 0..n-1, the directory in sector
// n and the allocation table in sector n+1.
QByteArray SoundWorkbook() {
  plat::exporter::Biff8Workbook book;
  const int plain = book.AddStyle({});
  const int sheet = book.AddSheet(QStringLiteral("数据"));
  const char* texts[] = {"单位编号", "单位名称", "K-01", "甲", "乙"};
  for (int i = 0; i < 5; ++i) book.WriteText(sheet, i / 2, i % 2, QString::fromUtf8(texts[i]), plain);
  book.WriteNumber(sheet, 3, 0, 7, plain);
  return book.FileBytes();
}

struct Layout {
  int streamSectors;
  qsizetype FatEntry(int k) const { return 512 * qsizetype(streamSectors + 2) + 4 * k; }
  qsizetype Directory() const { return 512 * qsizetype(streamSectors + 1); }
};
Layout LayoutOf(const QByteArray& file) { return {int(qFromLittleEndian<quint32>(file.constData() + 0x30))}; }

// The file offset of the first record of `type` in the workbook stream (at
// offset 512, whole in our writer's files).
qsizetype Record(const QByteArray& file, quint16 type) {
  for (qsizetype at = 512; at + 4 <= file.size();) {
    const quint16 t = qFromLittleEndian<quint16>(file.constData() + at);
    const quint16 length = qFromLittleEndian<quint16>(file.constData() + at + 2);
    if (t == type) return at;
    at += 4 + length;
  }
  ADD_FAILURE() << "no record " << type;
  return 0;
}

// A workbook of numbers alone, without a table of shared texts (our writer
// writes an empty one: it is renamed to a record no reader knows).
QByteArray NumbersWorkbook() {
  plat::exporter::Biff8Workbook book;
  const int plain = book.AddStyle({});
  const int sheet = book.AddSheet(QStringLiteral("数据"));
  book.WriteNumber(sheet, 0, 0, 7, plain);
  QByteArray file = book.FileBytes();
  qToLittleEndian<quint16>(0x00EF, file.data() + Record(file, 0x00FC));
  return file;
}

// The whole container in 1 KiB: one sector that is both the allocation table
// and the directory, whose chain points at itself.
QByteArray LoopingKiB() {
  QByteArray file(1024, '\0');
  const QByteArray magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  file.replace(0, 8, magic);
  qToLittleEndian<quint16>(0x003E, file.data() + 0x18);
  qToLittleEndian<quint16>(0x0003, file.data() + 0x1A);
  qToLittleEndian<quint16>(0xFFFE, file.data() + 0x1C);
  qToLittleEndian<quint16>(9, file.data() + 0x1E);
  qToLittleEndian<quint16>(6, file.data() + 0x20);
  Put32(file, 0x2C, 1);           // one FAT sector
  Put32(file, 0x30, 0);           // directory in sector 0
  Put32(file, 0x38, 4096);        // mini stream cutoff
  Put32(file, 0x3C, 0xFFFFFFFE);  // no mini FAT
  Put32(file, 0x44, 0xFFFFFFFE);  // no DIFAT
  for (int i = 0; i < 109; ++i) Put32(file, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  Put32(file, 512, 0);  // sector 0 follows itself
  return file;
}

TEST(SheetDamage, DamagedWorkbooksAreRefusedWithWhatIsWrongWithThem) {
  QTemporaryDir dir;
  const QByteArray sound = SoundWorkbook();
  const Layout layout = LayoutOf(sound);
  struct Case {
    const char* name;
    QByteArray file;
    const char* message;
  };
  QList<Case> cases;
  cases.append({"a 1 KiB file whose chain loops", LoopingKiB(), "扇区链形成循环"});
  {
    QByteArray file = sound;  // the stream's last sector leads back to its first
    Put32(file, layout.FatEntry(layout.streamSectors - 1), 0);
    cases.append({"stream chain loops", file, "扇区链形成循环"});
  }
  {
    QByteArray file = sound;
    Put32(file, layout.FatEntry(0), 5000);
    cases.append({"sector past the end", file, "扇区链指向文件末尾之外"});
  }
  {
    QByteArray file = sound;
    Put32(file, 0x2C, 100000);  // more allocation sectors than the file holds
    cases.append({"table longer than the file", file, "分配表比文件还长"});
  }
  {
    QByteArray file = sound;  // the stream entry (directory entry 1) claims 2 GiB
    Put32(file, layout.Directory() + 128 + 0x78, 0x7FFFFFFF);
    cases.append({"stream longer than the file", file, "数据流比文件还长"});
  }
  {
    QByteArray file = sound;
    Put32(file, Record(sound, 0x0200) + 8, 0x7FFFFFFF);  // DIMENSIONS: 2^31-1 rows
    cases.append({"dimension of 2^31-1 rows", file, "工作表【数据】的行列数超出了Excel 97-2003工作表的范围"});
  }
  {
    const QByteArray numbers = NumbersWorkbook();
    QByteArray file = numbers;
    Put32(file, Record(numbers, 0x0200) + 8, 0x7FFFFFFF);
    cases.append(
        {"numbers alone, 2^31-1 rows", file, "工作表【数据】的行列数超出了Excel 97-2003工作表的范围"});
  }
  {
    QByteArray file = sound;
    Put32(file, Record(sound, 0x0085) + 4, 0x00FFFFFF);  // BOUNDSHEET: the sheet's offset
    cases.append({"sheet offset past the stream", file, "工作表【数据】的位置超出了工作簿的数据"});
  }
  {
    QByteArray file = sound;
    Put32(file, Record(sound, 0x00FD) + 10, 999);  // LABELSST of A1: text 1000
    cases.append({"cell naming text 1000 of 5", file,
                  "工作表【数据】的单元格A1引用了不存在的文本（第1000条，共5条）"});
  }
  {
    QByteArray file = sound;  // the stream's last sector leads into the directory's
    Put32(file, layout.FatEntry(layout.streamSectors - 1), quint32(layout.streamSectors));
    cases.append({"stream and directory share a sector", file, "扇区链形成循环或相互重叠"});
  }
  {
    QByteArray file = sound;  // DIMENSIONS: 257 columns, one past what a sheet holds
    qToLittleEndian<quint16>(257, file.data() + Record(sound, 0x0200) + 14);
    cases.append({"dimension of 257 columns", file, "工作表【数据】的行列数超出了Excel 97-2003工作表的范围"});
  }
  {
    QByteArray file = sound;
    Put32(file, Record(sound, 0x00FD) + 10, 5);  // LABELSST of A1: the text one past the last
    cases.append(
        {"cell naming text 6 of 5", file, "工作表【数据】的单元格A1引用了不存在的文本（第6条，共5条）"});
  }
  {
    QByteArray file = sound;  // the mini allocation table's chain starts in the stream's sector 0
    Put32(file, 0x3C, 0);
    cases.append({"mini table chain inside the stream", file, "扇区链形成循环或相互重叠"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("damaged.xls"));
    WriteBytes(path, c.file);
    try {
      auto source = SheetSource::Open(path);
      source->SelectSheet(source->SheetNames().value(0));
      ADD_FAILURE() << "read";
    } catch (const plat::FileError& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("工作簿已损坏，无法导入："))) << e.what();
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.what();
    }
  }
  // The sound workbook itself reads.
  const QString path = dir.filePath(QStringLiteral("sound.xls"));
  WriteBytes(path, sound);
  auto source = SheetSource::Open(path);
  source->SelectSheet(QStringLiteral("数据"));
  EXPECT_EQ(source->ColumnNames(), (QStringList{QStringLiteral("单位编号"), QStringLiteral("单位名称")}));
  EXPECT_EQ(source->CellText(2, QStringLiteral("单位编号")), QStringLiteral("7"));
}

}  // namespace
}  // namespace sheettest
