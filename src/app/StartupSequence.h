#pragma once
// The program's start, in a fixed order: start-up values, a data folder apart
// from the installation and of this account alone, its first contents, a data
// folder that takes a write, single instance, the
// three database files, the file-manager menu entry, the data module, the
// database-engine check (with the data file's length), the login, the company
// prompt, the main window and the word on an online upgrade that did not
// finish; then the check of every page of the book runs in the background.
// Every refusal is an information box titled "提示"; the program then ends.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace plat::os {
class InstanceLock;
}
namespace data {
class TClt_DM1;
}

namespace app {

// The upgrader this data folder handed over to starts the program again itself.
inline const QString kUpgradeRunningText =
    QStringLiteral("本软件正在在线升级，升级完成后会自动启动，请稍候！");
// One that another account (or another data folder) started does not.
inline const QString kInstallationUpgradeRunningText =
    QStringLiteral("本软件正在在线升级，请在升级完成后重新启动本软件！");
// That text, with the upgrader that holds the start: its process and account,
// the marker it keeps while it runs, and what the administrator does when it
// never ends.
QString InstallationUpgradeHeldText(qint64 pid, const QString& account, const QString& marker);

enum class StartupOutcome {
  AlreadyRunning,  // "软件已启动，不能重复启动！"
  UpgradeRunning,  // kUpgradeRunningText (or kInstallationUpgradeRunningText): an online upgrade
                   // is replacing the program's files
  RestartPassFailed,  // "系统启动失败！详细信息：无法写入配置文件，…": the one-time pass could not be reset
  DataFileMissing,           // "数据文件丢失！"
  GridFileMissing,           // "表格文件丢失！"
  UpdateFileMissing,         // "更新文件丢失！"
  DataFolderReadOnly,        // "数据文件夹不能写入：" + the folder + the cause (a full disk is not
                             // one: the start goes on, DataFolderRoom.h)
  DataFolderInInstallation,  // the data folder is the installation's factory folder (AppPaths.h)
  FactoryFilesUnreadable,    // a first start cannot read every factory file (DataFolderAccount.h)
  DataFolderOfAnotherAccount,  // the folder or a book file belongs to another account (DataFolderAccount.h)
  DataModuleFailed,  // "系统启动失败！详细信息：" + the message when in the program's words
  EngineMissing,  // "当前操作系统未安装数据库引擎！详细信息：" + which file did not open
  NoRoomToOpen,   // the data folder's disk has not the room the engine needs to open the book
                  // (DataFolderRoom.h NoRoomToOpenText)
  DataFileDamaged,    // the data file is damaged: the headline, the way out and the cause
  BookBeingReplaced,  // another program restores, compacts or repairs the book
                      // (data::BookReplacedElsewhereText)
  NoLogin,            // the login dialog was left without a login
  MainWindowShown,    // the message loop may run
};

// Called on the start's worker once the data file passed its look and before
// the database files open; tests begin another program's step there. Returns
// the previous hook.
using BookLookedHook = std::function<void()>;
BookLookedHook SetBookLookedHook(BookLookedHook hook);
// Called on the start's worker after the first look for another program's
// replacement and before the data file is held for its own look.
BookLookedHook SetBookHoldHook(BookLookedHook hook);

class StartupSequence {
 public:
  // appBaseDir: the program folder, already resolved. seedFrom: the factory
  // folder a missing or empty data folder is filled from once the checks of
  // the folder passed (empty: it is not filled); a refused start writes nothing.
  explicit StartupSequence(const QString& appBaseDir, const QString& seedFrom = QString());
  // Destroys the main window first, then the data module, then frees the lock.
  ~StartupSequence();
  StartupSequence(const StartupSequence&) = delete;
  StartupSequence& operator=(const StartupSequence&) = delete;

  // Runs the sequence up to the shown main window or the first refusal. Errors
  // that no step handles pass on to the caller.
  StartupOutcome Run();

  QWidget* MainWindow() const { return m_mainWindow.get(); }

 private:
  bool CheckSingleInstance(StartupOutcome& refused);
  bool CheckDatabaseFiles();
  bool CheckDataFolderWritable();
  bool CheckDataFolderAccount();
  static QStringList BookFiles();
  bool KeepBookFilesPrivate();
  bool CheckInstallationLayout();
  bool SeedDataFolder();
  // The line the operator reads after the login of a step cut short ("" when none).
  static QString ResolveInterruptedCompaction();
  static void ApplyExplorerMenuEntry();
  bool CreateDataModule();
  struct EngineCheck {
    QString failure;       // "" when every file opened; the engine's text, for the error log
    QString shown;         // what the operator reads of it
    bool damaged = false;  // the data file itself is at fault
    bool busy = false;     // another program held the data file's lock past the engine's wait
  };
  static EngineCheck DatabaseEngineFailure();
  static void StartPageCheck();
  static void PromptForCompanyInfo();
  static void LogOnlineUpgrade();

  QString m_appBaseDir;
  QString m_seedFrom;
  bool m_noRoom = false;  // the data folder's disk has no room left (DataFolderRoom.h)
  std::unique_ptr<plat::os::InstanceLock> m_lock;
  std::unique_ptr<data::TClt_DM1> m_dataModule;
  std::unique_ptr<QWidget> m_mainWindow;
};

}  // namespace app
