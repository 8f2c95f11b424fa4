#pragma once
// The file list of the program's file dialogs: sizes and modification times
// written in the program's own formats ("2026-12-17 11:36", "1.5 kB") instead
// of the desktop's locale, which the toolkit's file model would use; a folder's
// type reads "文件夹", and the time column is wide enough for its text.
#include <QIdentityProxyModel>

class QFileDialog;

namespace plat::ui {

class FileListFormats : public QIdentityProxyModel {
  Q_OBJECT
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // Puts the formats between `dialog` and its file model (a dialog drawn by Qt).
  static void Apply(QFileDialog& dialog);

  QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace plat::ui
