#include "platform/ui/FileListFormats.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

#include "platform/rtl/Delphi.h"

namespace plat::ui {
namespace {

constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

}  // namespace

void FileListFormats::Apply(QFileDialog& dialog) { dialog.setProxyModel(new FileListFormats(&dialog)); }

QVariant FileListFormats::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role != Qt::DisplayRole || files == nullptr || !index.isValid() ||
      (index.column() != kSizeColumn && index.column() != kDateColumn)) {
    return QIdentityProxyModel::data(index, role);
  }
  const QModelIndex source = mapToSource(index);
  if (index.column() == kDateColumn) {
    const QDateTime modified = files->lastModified(source);
    if (!modified.isValid()) return QString();
    return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), modified);
  }
  if (files->isDir(source)) return QString();
  return QLocale::c().formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace plat::ui
