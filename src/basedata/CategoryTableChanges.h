#pragma once
// Whoever shows a category tree of another window (the 类别 tree of an open
// 往来单位目录) learns through this notice that a category table changed:
// the tree window's writes (a node added, renamed, deleted, all deleted) tell
// it right after their commit, and the directory reads its tree again.
#include <QObject>
#include <QString>

namespace basedata {

class CategoryTableChanges : public QObject {
  Q_OBJECT
 public:
  // The one notice of the program.
  static CategoryTableChanges& Instance();
  // The rows of `table` ("aa_companytype", "aa_goodstype") changed and the
  // change is committed. Any thread; a receiver runs on its own thread.
  static void NoteChanged(const QString& table);

 signals:
  void Changed(const QString& table);

 private:
  using QObject::QObject;
};

}  // namespace basedata
