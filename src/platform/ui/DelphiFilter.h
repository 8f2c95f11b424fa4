#pragma once
// File-dialog filters written as "description|*.ext;*.ext2|description|..."
// turned into Qt name filters. File names are case-sensitive here, so every
// pattern is offered in lower and upper case as well: "desc|*.XLSX" becomes
// "desc (*.xlsx *.XLSX)"; "*.*" stands for every file.
#include <QString>
#include <QStringList>

namespace plat::ui {

QStringList ConvertDelphiFilter(const QString& delphiFilter);

}  // namespace plat::ui
