#pragma once
// The report object: a template (pages, bands, objects) loaded from and saved
// to our XML template files, the datasets and functions it reads, the pages
// of the last prepare run, and the ways out: preview, printer, export files
// and the designer.
//
// Threads: the template model, LoadFromFile and PrepareReport work on any
// thread; one prepare runs at a time (a second one waits). Preview, print,
// design and the progress windows of exports belong to the GUI thread.
#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/report/ExportFilter.h"
#include "platform/report/FunctionRegistry.h"
#include "platform/report/PreparedPage.h"
#include "platform/report/TfrxComponent.h"

class QWidget;

namespace plat::db {
class MemTable;
}

namespace plat::report {

class TfrxPage;
class TfrxBand;
class TfrxMemoView;

using PreparedPages = std::vector<PreparedPage>;

class TfrxReport : public TfrxComponent {
 public:
  TfrxReport();
  ~TfrxReport() override;
  QString ClassName() const override { return QStringLiteral("TfrxReport"); }

  // ---- template ------------------------------------------------------------------
  // Replaces the template. A missing, unreadable or foreign file leaves an
  // empty report and returns false; with raiseOnMissing a missing file throws
  // ReportError instead.
  bool LoadFromFile(const QString& path, bool raiseOnMissing = false);
  // Throws FileError when the file cannot be written.
  void SaveToFile(const QString& path) const;
  // No pages, no script, default print options, nothing prepared; datasets
  // and functions stay.
  void Clear();
  QString FileName;         // the file last loaded or saved
  QStringList StartScript;  // expressions run before the first band
  report::PrintOptions PrintOptions;

  // ---- object model ---------------------------------------------------------------
  int PagesCount() const;
  TfrxPage* Pages(int index) const;  // null outside 0 .. PagesCount() - 1
  TfrxPage* AddPage();
  TfrxBand* AddBand(TfrxPage* page, const QString& className);
  // The object of that name anywhere in the report (letter case ignored), or null.
  TfrxComponent* FindObject(const QString& name) const;
  // Every object inside `root` (the whole report for null), in document order.
  QList<TfrxComponent*> AllObjects(const TfrxComponent* root = nullptr) const;
  // A new memo owned by (and printing inside) `owner`, with its font; no name yet.
  TfrxMemoView* CreateMemo(TfrxComponent* owner);

  // ---- data ---------------------------------------------------------------------------
  // Binds a report dataset by its user name ("frxDBDataset1"); the report
  // only reads the table and never closes it. Null unbinds.
  void SetDataset(const QString& userName, db::MemTable* table);
  db::MemTable* Dataset(const QString& userName) const;
  QStringList DatasetUserNames() const;
  const FunctionRegistry& Functions() const { return m_functions; }
  void AddFunction(const QString& declaration, const QString& category, const QString& description);
  void SetUserFunction(FunctionRegistry::Hook hook);

  // ---- runs -------------------------------------------------------------------------
  // Lays the report out. clearLastReport false appends the new pages to those
  // prepared before (Page# and TotalPages# count within each run) without
  // copying them. Throws ReportError for a bad expression, an unknown function
  // or field; the pages prepared before stay as they were.
  // Prepared() is a snapshot: later runs never change the pages it holds.
  bool PrepareReport(bool clearLastReport = true);
  std::shared_ptr<const PreparedPages> Prepared() const;
  int PreparedPageCount() const;
  void ClearPrepared();

  // GUI thread. ShowReport prepares on a worker thread while events keep
  // flowing, then previews; ShowPreparedReport previews what is prepared.
  void ShowReport(QWidget* parent = nullptr);
  void ShowPreparedReport(QWidget* parent = nullptr);
  // Prints the prepared pages (prepares first when there are none). Throws
  // ReportError when no printer exists; false when the dialog was cancelled.
  bool Print(QWidget* parent = nullptr);
  // Writes the prepared pages (prepares first when there are none); files of
  // the same name are replaced. Throws ReportError or FileError on failure;
  // false when the dialog was cancelled.
  bool Export(ExportFilter& filter, QWidget* parent = nullptr);
  // The modal designer; only its own save writes the template file.
  void DesignReport(QWidget* parent = nullptr);

 private:
  void EnsurePrepared();

  FunctionRegistry m_functions;
  mutable std::mutex m_dataMutex;
  QHash<QString, db::MemTable*> m_datasets;  // lower-cased user name -> table
  QStringList m_datasetNames;
  std::mutex m_runLock;
  mutable std::mutex m_pagesMutex;
  std::shared_ptr<PreparedPages> m_prepared;  // handed out read-only; see PrepareReport
};

}  // namespace plat::report
