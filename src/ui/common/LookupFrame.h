#pragma once
// What the two drop-down lookup frames share: a search edit, a grid over
// FDM_Pop with the layout's column captions, its columns sized to their
// contents across the drop-down's width, the paging row with its page label, and the buttons
// "清空数据", "新增" and "退出". A host carries one frame on the panel that is
// the drop-down of its popup edits; each opening re-targets the frame to the
// calling box and loads the first page of the table. The search runs on the
// name columns while the operator types; Enter, a double click or Enter in the
// grid writes the row's name and key into the box (text and Tag).
//
// Loads run on the GUI thread, queued behind the event that asked for them:
// an opening has returned before its load starts, and requests that arrive
// while a load is still queued are served by that one load (it reads the
// frame's state when it runs).
#include <QFrame>
#include <QPointer>
#include <QString>

#include "platform/dataset/MemTable.h"
#include "ui/common/LookupEditors.h"
#include "ui/common/LookupPaging.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace plat::ui {
class ActivityIndicator;
class DataGrid;
class PopupEdit;
}  // namespace plat::ui

namespace ui {

class LookupFrame : public QFrame {
  Q_OBJECT

 public:
  ~LookupFrame() override;

  // ---- state ---------------------------------------------------------------------
  QString TableName;
  QString KeyFieldName;     // the key column; rows are ordered by it, the pick reads it
  QString FieldList;        // the select list
  QString SearchCondition;  // " 1=1", or the condition built from the search text
  QString HostFilter;       // the host's extra condition, may be empty
  QString SelectedText;     // what the last pick handed to the box
  int SelectedId = 0;
  QPointer<plat::ui::PopupEdit> HostBox;
  QPointer<QWidget> HostPanel;
  bool Opening = false;
  int QueryMode = 1;  // 1 one page after counting, 0 every row
  int CurrentPage = 1;
  int TotalRows = 0;
  int PageCount = 0;
  int PagingAction = kPagingFirst;

  plat::db::MemTable FDM_Pop;

  // ---- controls ---------------------------------------------------------------------
  QLineEdit* Edit1;
  QToolButton* SpBtSearch;
  QToolButton* SpBtClear;
  plat::ui::DataGrid* cxGrid1;
  plat::ui::ActivityIndicator* AID_PopData;
  QWidget* GridPanel1;
  QLabel* LB_Total;
  QToolButton* SpBtFirst;
  QToolButton* SpBtPrior;
  QToolButton* SpBtNext;
  QToolButton* SpBtLast;
  QToolButton* SpBtAll;
  QToolButton* SpBtAdd;
  QToolButton* SpBtClose;

  // ---- handlers ---------------------------------------------------------------------
  void SpBtSearchClick();  // also every change of Edit1
  void SpBtFirstClick();
  void SpBtPriorClick();
  void SpBtNextClick();
  void SpBtLastClick();
  void SpBtAllClick();
  void SpBtClearClick();
  void SpBtCloseClick();
  void SpBtAddClick();
  // Hands the current row (or, on an empty list, nothing or the typed text) to the box.
  void ApplyLookupSelection();

  // ---- loading ------------------------------------------------------------------------
  void StartLookupLoad();
  // True while a load is queued and has not run yet.
  bool LoadPending() const { return m_loadQueued; }
  void SetLookupBusy(bool busy);
  // Shares the grid's width among its columns by what their captions and rows need.
  void FitLookupColumns();
  void RunLookupQuery();
  void UpdateLookupPaging();

  // The condition of the load statements (without "where "): the search
  // condition, " and a.useflag=0" unless inactive rows are offered, and
  // " and " + the host filter when there is one.
  static QString LookupCondition(const QString& searchCondition, bool addUseFlag, const QString& hostFilter);

 signals:
  // A load has run (its rows, counts and paging row are in place).
  void LookupLoaded();

 protected:
  explicit LookupFrame(QWidget* owner);

  // The opening steps shared by both frames.
  void Open(QWidget* hostPanel, plat::ui::PopupEdit* hostBox, const QString& table, const QString& keyField,
            const QString& fieldList, const QString& filter);

  // ---- what differs between the frames -------------------------------------------------
  // Columns and texts for the table just stored (before the panel is sized).
  virtual void PrepareOpen() = 0;
  virtual int PanelWidth() const = 0;
  // True when the table's rows are listed whatever their useflag.
  virtual bool OffersInactiveRows() const { return false; }
  // The search condition for a non-empty search text t (quotes already doubled).
  virtual QString SearchConditionFor(const QString& t) const = 0;
  // True when an empty list hands the typed text to the box (with the setting on).
  virtual bool KeepsTypedText() const { return true; }
  // The right that "新增" needs for the current table, and the menu path of its refusal.
  struct AddRight {
    QString code;
    QString menuPath;
  };
  virtual AddRight RightToAdd() const = 0;
  // False when the host's use forbids adding (login pickers, invoices).
  virtual bool HostAllowsAdd() const { return true; }
  virtual LookupAddRequest AddRequest() const;

  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LookupLoadThread();
  void MoveCurrentRow(int delta);
  void SelectCurrentGridRow();

  LookupPaging m_paging;
  bool m_loadQueued = false;
  bool m_keepRowsOnNextOpen = false;
};

}  // namespace ui
