// Writes the import templates a new installation ships: one workbook a kind
// (counterparties, products, income bills, expense bills) under the name the
// wizard's "查看导入模板" opens, holding one sheet whose first row carries the
// captions of the kind's fields, so that the wizard maps every column of an
// unchanged template by itself. Run by the build:
//   mkimporttemplates <folder>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "platform/base/AppException.h"
#include "platform/export/Biff8Workbook.h"
#include "platform/export/TempTarget.h"
#include "tools/ImportFields.h"

namespace {

void WriteTemplate(int kind, const QString& folder) {
  plat::exporter::Biff8Workbook book;
  const int sheet = book.AddSheet(tools::ImportKindEntry(kind));
  const int bold = book.AddFont({QStringLiteral("宋体"), 220, true, false});
  plat::exporter::Biff8Workbook::Style header;
  header.font = bold;
  header.align = plat::exporter::Biff8Workbook::HAlign::Center;
  const int style = book.AddStyle(header);
  const tools::ImportMap lines = tools::ImportFieldLines(kind);
  for (int c = 0; c < lines.size(); ++c) {
    book.SetColumnWidth(sheet, c, std::max<qsizetype>(12, lines[c].key.size() * 2 + 4));
    book.WriteText(sheet, 0, c, lines[c].key, style);
  }
  // ImportTemplateFile names the file below the data folder ("/Template/...").
  const QString path = folder + QLatin1Char('/') + QFileInfo(tools::ImportTemplateFile(kind)).fileName();
  plat::exporter::TempTarget target(path);
  const QByteArray bytes = book.FileBytes();
  if (target.Device().write(bytes) != bytes.size()) {
    throw plat::FileError(plat::exporter::TempTarget::FailureText(path, target.Device().errorString()));
  }
  target.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: mkimporttemplates <folder>\n");
    return 2;
  }
  const QString folder = args[1];
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
    return 1;
  }
  try {
    for (int kind : {tools::kImportCompanies, tools::kImportProducts, tools::kImportIncomeBills,
                     tools::kImportExpenseBills}) {
      WriteTemplate(kind, folder);
    }
  } catch (const plat::AppException& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
    return 1;
  }
  return 0;
}
