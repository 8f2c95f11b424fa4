#include "platform/ui/FileListFormats.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>

#include "platform/rtl/Delphi.h"

namespace plat::ui {
namespace {

constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// The list's last column (the time) ends inside the list, not under its
// right edge: the places beside the list give up room first, down to what
// their names need, then the name column, down to a few characters.
void FitColumnsInView(QTreeView& list, QSplitter* sides) {
  QHeaderView* header = list.header();
  int over = header->length() - list.viewport()->width();
  if (over <= 0) return;
  if (sides != nullptr && sides->count() == 2) {
    QList<int> sizes = sides->sizes();
    QWidget* places = sides->widget(0);
    const int least =
        std::max(places->minimumSizeHint().width(),
                 places->fontMetrics().horizontalAdvance(QStringLiteral("我的文档文件夹")) + 24);
    const int given = std::clamp(sizes[0] - least, 0, over);
    if (given > 0) {
      sizes[0] -= given;
      sizes[1] += given;
      sides->setSizes(sizes);
      over -= given;
    }
  }
  if (over <= 0) return;
  const int least = list.fontMetrics().horizontalAdvance(QStringLiteral("2026-12-17.xls")) + 8;
  const int name = header->sectionSize(kNameColumn);
  header->resizeSection(kNameColumn, std::max(least, name - over));
}

}  // namespace

void FileListFormats::Apply(QFileDialog& dialog) {
  dialog.setProxyModel(new FileListFormats(&dialog));
  // The toolkit sizes the time column for its own short format: ours gets
  // room for a whole "2026-12-17 11:36".
  if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    const QFontMetrics metrics(list->font());
    QHeaderView* header = list->header();
    const int padding = 2 * metrics.averageCharWidth() + 8;
    header->resizeSection(kDateColumn,
                          std::max(header->sectionSize(kDateColumn),
                                   metrics.horizontalAdvance(QStringLiteral("2026-12-17 11:36")) + padding));
    header->resizeSection(kTypeColumn,
                          std::max(header->sectionSize(kTypeColumn),
                                   metrics.horizontalAdvance(QStringLiteral("文件夹")) + padding));
    // Once a folder is read, its names and types are shown whole ("Excel 2007
    // 电子表格", a backup's long name): the name takes at most half the list.
    if (auto* files = dialog.findChild<QFileSystemModel*>()) {
      auto* sides = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
      QObject::connect(files, &QFileSystemModel::directoryLoaded, list, [list, sides, air = padding / 2] {
        QHeaderView* header = list->header();
        for (int column : {kNameColumn, kTypeColumn}) {
          const int before = header->sectionSize(column);
          list->resizeColumnToContents(column);
          // A little air after the longest text, so that it never touches the next column.
          int wanted = std::max(before, header->sectionSize(column) + air);
          if (column == kNameColumn)
            wanted = std::min(wanted, std::max(before, list->viewport()->width() / 2));
          header->resizeSection(column, wanted);
        }
        FitColumnsInView(*list, sides);
      });
    }
  }
}

QVariant FileListFormats::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role != Qt::DisplayRole || files == nullptr || !index.isValid() ||
      (index.column() != kSizeColumn && index.column() != kTypeColumn && index.column() != kDateColumn)) {
    return QIdentityProxyModel::data(index, role);
  }
  const QModelIndex source = mapToSource(index);
  if (index.column() == kTypeColumn) {
    // The toolkit names a folder in English whatever the program's language;
    // a file's type comes from the desktop's type database in Chinese.
    return files->isDir(source) ? QStringLiteral("文件夹") : QIdentityProxyModel::data(index, role);
  }
  if (index.column() == kDateColumn) {
    const QDateTime modified = files->lastModified(source);
    if (!modified.isValid()) return QString();
    return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), modified);
  }
  if (files->isDir(source)) return QString();
  return QLocale::c().formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace plat::ui

#include "moc_FileListFormats.cpp"
