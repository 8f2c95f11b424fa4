/*
 * Ties a template to its data and carries it through to output. Loading fills the object tree, and
 * a prepare run lays that tree out into a shared vector of pages. Printing and export read a
 * snapshot of this vector and prepare first when it is empty, while the preview and the designer
 * get the report itself. Separate mutexes serialise the runs, guard the prepared pages and guard
 * the dataset bindings.
 */
#include "platform/report/TfrxReport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/base/AppException.h"
#include "platform/report/DesignerDialog.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/ReportExporter.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/ui/RunModal.h"

namespace plat::report {

TfrxReport::TfrxReport() { Name = QStringLiteral("frxReport1"); }

TfrxReport::~TfrxReport() = default;

// ---- template ---------------------------------------------------------------------

void TfrxReport::Clear() {
  while (!Children().empty()) Release(Children().back().get());
  StartScript.clear();
  PrintOptions = {};
  // Only this report's reference goes; a snapshot held elsewhere keeps its pages.
  ClearPrepared();
}

bool TfrxReport::LoadFromFile(const QString& path, bool raiseOnMissing) {
  Clear();
  FileName = path;
  QFile file(path);
  if (!file.exists() && raiseOnMissing) throw ReportError(QStringLiteral("找不到报表文件：%1").arg(path));
  // A file that exists but cannot be opened gives false even with raiseOnMissing, and the report
  // stays empty.
  if (!file.open(QIODevice::ReadOnly)) return false;
  return TemplateFile::Read(file.readAll(), *this);
}

void TfrxReport::SaveToFile(const QString& path) const {
  // QSaveFile puts the new file in place at commit, so a failed save leaves the old template
  // intact.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(TemplateFile::Write(*this)) < 0 || !file.commit())
    throw FileError(QStringLiteral("无法保存报表文件：%1").arg(path));
}

// ---- object model -------------------------------------------------------------------

int TfrxReport::PagesCount() const {
  int n = 0;
  for (const auto& c : Children()) n += dynamic_cast<TfrxPage*>(c.get()) ? 1 : 0;
  return n;
}

TfrxPage* TfrxReport::Pages(int index) const {
  int n = 0;
  for (const auto& c : Children()) {
    auto* page = dynamic_cast<TfrxPage*>(c.get());
    if (page && n++ == index) return page;
  }
  return nullptr;
}

TfrxPage* TfrxReport::AddPage() {
  auto* page = static_cast<TfrxPage*>(Adopt(std::make_unique<TfrxPage>()));
  page->Name = QStringLiteral("Page%1").arg(PagesCount());
  return page;
}

TfrxBand* TfrxReport::AddBand(TfrxPage* page, const QString& className) {
  return static_cast<TfrxBand*>(page->Adopt(std::make_unique<TfrxBand>(className)));
}

TfrxComponent* TfrxReport::FindObject(const QString& name) const {
  // New memos and bands start unnamed; an empty name would otherwise match the first of them.
  if (name.isEmpty()) return nullptr;
  for (TfrxComponent* c : TfrxComponent::AllObjects())
    if (c->Name.compare(name, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

QList<TfrxComponent*> TfrxReport::AllObjects(const TfrxComponent* root) const {
  // The qualifier matters: an unqualified call would pick this method again with a null root and
  // recurse without end.
  return root ? root->AllObjects() : TfrxComponent::AllObjects();
}

TfrxMemoView* TfrxReport::CreateMemo(TfrxComponent* owner) {
  TfrxComponent* container = owner ? owner : this;
  // The constructor only copies the container's font; Adopt sets the owner. The report has no
  // container font, so a memo placed there keeps the default one.
  return static_cast<TfrxMemoView*>(container->Adopt(std::make_unique<TfrxMemoView>(container)));
}

// ---- data ------------------------------------------------------------------------------

void TfrxReport::SetDataset(const QString& userName, db::MemTable* table) {
  std::lock_guard lock(m_dataMutex);
  const QString key = userName.toLower();
  if (!table) {
    m_datasets.remove(key);
    m_datasetNames.removeIf([&](const QString& n) { return n.toLower() == key; });
    return;
  }
  // Rebinding a name swaps the table but keeps its place and first spelling in the list.
  if (!m_datasets.contains(key)) m_datasetNames << userName;
  m_datasets.insert(key, table);
}

db::MemTable* TfrxReport::Dataset(const QString& userName) const {
  std::lock_guard lock(m_dataMutex);
  return m_datasets.value(userName.toLower());
}

QStringList TfrxReport::DatasetUserNames() const {
  std::lock_guard lock(m_dataMutex);
  return m_datasetNames;
}

void TfrxReport::AddFunction(const QString& declaration, const QString& category,
                             const QString& description) {
  m_functions.AddFunction(declaration, category, description);
}

void TfrxReport::SetUserFunction(FunctionRegistry::Hook hook) { m_functions.SetHook(std::move(hook)); }

// ---- runs --------------------------------------------------------------------------------

bool TfrxReport::PrepareReport(bool clearLastReport) {
  // Held through the whole run, so two runs cannot interleave, and taken before m_pagesMutex. The
  // layout leaves m_pagesMutex free, so Prepared() still answers meanwhile; if it throws,
  // m_prepared has not been touched.
  std::lock_guard run(m_runLock);
  PreparedPages pages = ReportPreparer(*this).Run();
  std::lock_guard lock(m_pagesMutex);
  if (clearLastReport || !m_prepared) {
    m_prepared = std::make_shared<PreparedPages>(std::move(pages));
    return true;
  }
  // An append moves the new pages behind the old ones, so a batch of n bills
  // costs n runs and not n copies of everything before. A snapshot handed out
  // by Prepared() (an open preview) never changes under its holder: while one
  // is alive the pages are copied once and the copy takes this and later
  // appends. Every copy of m_prepared is made under m_pagesMutex, so a count of
  // one here means no snapshot exists and none can appear.
  if (m_prepared.use_count() > 1) m_prepared = std::make_shared<PreparedPages>(*m_prepared);
  m_prepared->insert(m_prepared->end(), std::make_move_iterator(pages.begin()),
                     std::make_move_iterator(pages.end()));
  return true;
}

std::shared_ptr<const PreparedPages> TfrxReport::Prepared() const {
  std::lock_guard lock(m_pagesMutex);
  if (m_prepared) return m_prepared;
  // An empty vector instead of null lets callers dereference the result unchecked.
  return std::make_shared<const PreparedPages>();
}

int TfrxReport::PreparedPageCount() const { return int(Prepared()->size()); }

void TfrxReport::ClearPrepared() {
  std::lock_guard lock(m_pagesMutex);
  m_prepared.reset();
}

// Looks only at the page count: pages prepared before a template edit are used again until they
// are cleared or prepared anew.
void TfrxReport::EnsurePrepared() {
  if (PreparedPageCount() == 0) PrepareReport(true);
}

void TfrxReport::ShowReport(QWidget* parent) {
  // Prepare on a worker while this thread keeps handling events; the loop
  // ends when the worker hands its outcome back.
  if (QThread::currentThread() != qApp->thread()) {
    PrepareReport(true);
  } else {
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([this, &failure, &done, &loop] {
      try {
        PrepareReport(true);
      } catch (...) {
        // An exception leaving the thread function would terminate the program, so it is kept and
        // rethrown after the join.
        failure = std::current_exception();
      }
      done = true;
      // Queued, so quit runs in the loop's own thread; if posted before exec starts, it waits in
      // the queue and still ends the loop.
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Mouse and key events wait until the run is over, so the user cannot start another action in
    // between.
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();  // the worker has already handed back: this returns at once
    if (failure) std::rethrow_exception(failure);
  }
  ShowPreparedReport(parent);
}

void TfrxReport::ShowPreparedReport(QWidget* parent) {
  PreviewDialog dialog(*this, parent);
  ui::RunModal(&dialog);
}

bool TfrxReport::Print(QWidget* parent) {
  EnsurePrepared();
  // The temporary shared pointer lives until the call returns, so the pages stay valid even if
  // another run replaces them.
  return ReportPrinter::Print(*Prepared(), PrintOptions, parent);
}

bool TfrxReport::Export(ExportFilter& filter, QWidget* parent) {
  EnsurePrepared();
  return ReportExporter::Export(*Prepared(), filter, parent);
}

void TfrxReport::DesignReport(QWidget* parent) {
  DesignerDialog dialog(*this, parent);
  ui::RunModal(&dialog);
}

}  // namespace plat::report
