#pragma once
// The windows and routines of later parts of the program that the main window
// opens or runs. Each part registers its own at start-up (from the program's
// entry file, before the main window is built); the main window shows a
// command whose window or routine is not registered as disabled, and its
// handler then does nothing.
//
// Form names are the class names the ribbon opens ("TFrm_AA_CompanyList").
// Members a command hands to a modal dialog (the import kind, the tree
// window's table, the invoice mode...) travel as named values; the result is
// the dialog's saved flag (0 for a dialog without one).
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace shell {

// Builds a tab window (not yet shown) with `owner` as owner; it sets its own
// caption from the globals the command wrote before the call.
using TabWindowFactory = std::function<QWidget*(QWidget* owner)>;
// Runs a modal dialog to its end and returns its saved flag.
using ModalDialogRunner = std::function<int(QWidget* owner, const QVariantMap& members)>;

// Routines of the backup and maintenance parts.
struct ShellRoutines {
  // Exit backup named by the time (kind "退出备份"): "" when complete, else what
  // the operator reads after "退出系统时的自动备份没有完成！" ("备份失败！" alone adds
  // nothing); an answer beginning "退出系统时的自动备份" is the whole text.
  std::function<QString(const QDateTime& backupTime)> RunExitBackup;
  // Asks for the archive name and starts the manual backup on a worker.
  std::function<void()> StartManualBackup;
  // What long work is doing and the part of it done (0 to 1000), on its own thread.
  using Progress = std::function<void(const QString& step, int permille)>;
  // A question to the operator from long work, on its own thread: true for 是
  // (its default is 否).
  using Ask = std::function<bool(const QString& question)>;
  // Data maintenance: 0 refresh keys, 1 refresh pinyin codes, 2 repair (with
  // its progress and its question over rows it cannot tell the last saved
  // side of; either may be empty). Returns the result text.
  std::function<QString(int mode, const Progress& progress, const Ask& ask)> RunDataMaintenance;
  // The clock refresh and the compaction (with its progress); the data
  // module's routines unless replaced.
  std::function<QString()> SyncClock;
  std::function<QString(const Progress& progress)> CompactData;
  // A backup into the automatic backups' folder before data are erased, with
  // its backup-log row: "" when it was made, else why not.
  std::function<QString()> BackupBeforeErase;
  // What the last run left for the operator to read once the main window is
  // up (the exit backup's copies that did not arrive); "" for nothing. Read
  // once: the record is gone afterwards.
  std::function<QString()> TakeStartNotice;
};

class FormRegistry {
 public:
  static void RegisterTabWindow(const QString& form, TabWindowFactory factory);
  static void RegisterModalDialog(const QString& form, ModalDialogRunner runner);
  static TabWindowFactory TabWindow(const QString& form);
  static ModalDialogRunner ModalDialog(const QString& form);
  static bool Has(const QString& form);

  // The routines in force; SetRoutines replaces them (empty members = not available).
  static ShellRoutines Routines();
  static void SetRoutines(const ShellRoutines& routines);

  // Drops every registration and restores the default routines.
  static void Clear();
};

// Member names handed to the modal dialogs.
namespace members {
inline const QString ImportKind = QStringLiteral("ImportKind");
inline const QString OpenMode = QStringLiteral("OpenMode");
inline const QString TableName = QStringLiteral("TableName");
inline const QString KeyFieldName = QStringLiteral("KeyFieldName");
inline const QString Caption = QStringLiteral("Caption");
inline const QString InvoiceId = QStringLiteral("InvoiceId");
inline const QString EditFlag = QStringLiteral("EditFlag");
inline const QString StateFlag = QStringLiteral("StateFlag");
inline const QString InvoiceMode = QStringLiteral("InvoiceMode");
inline const QString ShowSavedMessage = QStringLiteral("ShowSavedMessage");
}  // namespace members

}  // namespace shell
