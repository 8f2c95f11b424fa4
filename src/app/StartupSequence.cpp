#include "app/StartupSequence.h"

#include <QDir>
#include <QWidget>
#include <future>

#include "app/AppPaths.h"
#include "app/DataFolderAccount.h"
#include "app/DataFolderRoom.h"
#include "app/ExplorerMenuEntry.h"
#include "app/ProgramUpgradeWatch.h"
#include "app/StartupGlobals.h"
#include "app/TFrm_Clt_LoginUser.h"
#include "app/VersionLabel.h"
#include "app/WindowHooks.h"
#include "book/BookCheck.h"
#include "book/BookReplacement.h"
#include "book/CompactionFiles.h"
#include "book/CompactionRecovery.h"
#include "book/ReplacementJournal.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/OperationLog.h"
#include "core/OperationLogTexts.h"
#include "core/QueryToMemTable.h"
#include "core/Rights.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "data/UpgradeOutcome.h"
#include "datamodule/TClt_DM1.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/Files.h"
#include "platform/fs/WriteFailure.h"
#include "platform/os/IniFile.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/ThreadPriority.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ShownTextForm.h"
#include "platform/ui/WorkerRegistry.h"
#include "platform/ui/WorkerTask.h"
#include "records/SavedSinceStart.h"

namespace app {
namespace {

const QString kOtherSection = QStringLiteral("Other");
const QString kEngineMissingText = QStringLiteral("当前操作系统未安装数据库引擎！");
const QString kStartupFailedText = QStringLiteral("系统启动失败！");
const QString kDetailsText = QStringLiteral("详细信息：");
// The word the factory company name carries.
const QString kFactoryCompanyWord = QStringLiteral("Zoravin");
// The documents a damaged book's notice names one by one; the rest are counted
// (and listed in the error log), so the notice fits the screen.
constexpr int kSavedLinesShown = 8;

BookLookedHook& TheBookLookedHook() {
  static BookLookedHook hook;
  return hook;
}

BookLookedHook& TheBookHoldHook() {
  static BookLookedHook hook;
  return hook;
}

}  // namespace

BookLookedHook SetBookLookedHook(BookLookedHook hook) {
  BookLookedHook previous = std::move(TheBookLookedHook());
  TheBookLookedHook() = std::move(hook);
  return previous;
}

BookLookedHook SetBookHoldHook(BookLookedHook hook) {
  BookLookedHook previous = std::move(TheBookHoldHook());
  TheBookHoldHook() = std::move(hook);
  return previous;
}

QString InstallationUpgradeHeldText(qint64 pid, const QString& account, const QString& marker) {
  return kInstallationUpgradeRunningText +
         QStringLiteral(
             "\r\n账户【%2】的升级程序（进程号 %1）正在替换本软件的文件，升级期间它留有升级标记【%3】，"
             "升级完成后会删除该标记；如果升级很久仍未完成，请由管理员执行【sudo kill %1】结束该升级程序后"
             "再启动本软件！")
             .arg(pid)
             .arg(account, QDir::toNativeSeparators(marker));
}

StartupSequence::StartupSequence(const QString& appBaseDir, const QString& seedFrom)
    : m_appBaseDir(appBaseDir), m_seedFrom(seedFrom) {}

StartupSequence::~StartupSequence() {
  m_mainWindow.reset();
  m_dataModule.reset();
  m_lock.reset();
}

StartupOutcome StartupSequence::Run() {
  InitStartupGlobals(m_appBaseDir);
  // Nothing is written into a folder that is refused.
  if (!CheckInstallationLayout()) return StartupOutcome::DataFolderInInstallation;
  if (!CheckDataFolderAccount()) return StartupOutcome::DataFolderOfAnotherAccount;
  if (!SeedDataFolder()) return StartupOutcome::FactoryFilesUnreadable;
  if (!KeepBookFilesPrivate()) return StartupOutcome::DataFolderOfAnotherAccount;
  if (!CheckDataFolderWritable()) return StartupOutcome::DataFolderReadOnly;
  // The upgrader restarts the program once every file is in place. An upgrade
  // another account started holds this start too: it would run the files
  // being replaced, and nothing starts the program again afterwards.
  if (data::UpgradeRunning(m_appBaseDir)) {
    plat::ui::Prompt::Info(kUpgradeRunningText);
    return StartupOutcome::UpgradeRunning;
  }
  if (const std::optional<data::RunningUpgrader> upgrader =
          data::InstallationUpgrader(data::InstallDataDir())) {
    plat::ui::Prompt::Info(InstallationUpgradeHeldText(upgrader->pid, upgrader->account, upgrader->marker));
    return StartupOutcome::UpgradeRunning;
  }
  StartupOutcome refused = StartupOutcome::MainWindowShown;
  if (!CheckSingleInstance(refused)) return refused;
  // A book another program is replacing is not this start's to open, nor are
  // the work files beside it: the operator is told so at once, not after the
  // engine's wait and as a missing engine.
  if (const qint64 holder = data::BookReplacedElsewhere()) {
    core::WriteErrorLog(
        QStringLiteral("Main_10001"),
        QStringLiteral("the data file is being replaced by another program (%1)").arg(holder));
    plat::ui::Prompt::Info(data::BookReplacedElsewhereText(holder));
    return StartupOutcome::BookBeingReplaced;
  }
  // Only the start that goes on keeps or gives up the room reserve: one that
  // is refused above leaves the running program's reserve alone.
  if (m_noRoom) {
    GiveUpRoomReserve(m_appBaseDir);
  } else {
    KeepRoomReserve(m_appBaseDir);
  }
  data::RemoveDeadLinkProbes(m_appBaseDir);
  const QString stepCutShort = ResolveInterruptedCompaction();

  const struct {
    QString file;
    QString message;
    StartupOutcome outcome;
  } files[] = {
      {data::DataFileName(), QStringLiteral("数据文件丢失！"), StartupOutcome::DataFileMissing},
      {data::GridCfgFileName(), QStringLiteral("表格文件丢失！"), StartupOutcome::GridFileMissing},
      {data::UpdateCfgFileName(), QStringLiteral("更新文件丢失！"), StartupOutcome::UpdateFileMissing},
  };
  for (const auto& f : files) {
    if (!plat::fs::FileExists(m_appBaseDir + QLatin1Char('/') + f.file)) {
      plat::ui::Prompt::Info(f.message);
      return f.outcome;
    }
  }

  ApplyExplorerMenuEntry();
  if (!CreateDataModule()) return StartupOutcome::DataModuleFailed;

  // The first keyed open of each database file takes tens of milliseconds of
  // key derivation; the login dialog is built meanwhile and shown only when the
  // check passed. Nothing runs an event loop yet, so waiting here holds up no
  // hand-back.
  std::future<EngineCheck> engineCheck =
      std::async(std::launch::async, &StartupSequence::DatabaseEngineFailure);
  auto* login = new TFrm_Clt_LoginUser(nullptr);
  login->LoginMode = 1;
  EngineCheck engine = engineCheck.get();
  // A damaged data file is offered the program's own backups; once one is in
  // place the start goes on with it, checked as any data file.
  while (!engine.failure.isEmpty() && engine.damaged) {
    core::WriteErrorLog(QStringLiteral("Main_10001"), engine.failure);
    const DamagedBookWayOut wayOut = DamagedBookWayOutHook();
    if (!wayOut) {
      delete login;
      plat::ui::Prompt::Info(data::DamagedDataFileText(engine.failure));
      return StartupOutcome::DataFileDamaged;
    }
    if (!wayOut(data::DamagedDataFileText(engine.failure))) {
      delete login;
      return StartupOutcome::DataFileDamaged;
    }
    engine = DatabaseEngineFailure();
  }
  if (!engine.failure.isEmpty()) {
    delete login;
    // The cause tells a damaged or foreign data file from a missing engine.
    core::WriteErrorLog(QStringLiteral("Main_10001"), engine.failure);
    // A disk without the little room the engine needs to open the book.
    if (m_noRoom && !engine.busy) {
      plat::ui::Prompt::Info(NoRoomToOpenText(m_appBaseDir));
      return StartupOutcome::NoRoomToOpen;
    }
    // A replacement another program began after the first look.
    if (engine.busy) {
      plat::ui::Prompt::Info(data::BookReplacedElsewhereText(data::BookReplacedElsewhere()));
      return StartupOutcome::BookBeingReplaced;
    }
    plat::ui::Prompt::Info(kEngineMissingText + kDetailsText + engine.shown);
    return StartupOutcome::EngineMissing;
  }
  // Told once the data module emptied the staging folder: what is left to free.
  if (m_noRoom) plat::ui::Prompt::Info(NoRoomNotice(m_appBaseDir));
  plat::ui::RunModal(login);
  plat::ui::ReleaseWindow(login);
  if (!core::LoginOk) return StartupOutcome::NoLogin;
  PromptForCompanyInfo();
  m_mainWindow.reset(CreateMainWindow());
  m_mainWindow->show();
  // An upgrade another account runs replaces this program's file under it.
  new ProgramUpgradeWatch(m_mainWindow.get());
  StartPageCheck();
  // An online upgrade that did not finish is told at the first start after it.
  bool upgraded = false;
  const QString upgradeOutcome = data::TakeUpgradeOutcome(m_appBaseDir, VersionLabelText(), &upgraded);
  if (upgraded) LogOnlineUpgrade();
  // A restore, repair, compaction or 初始化数据 the last run did not see
  // through: the operator learns how it ended before relying on it.
  // Its mark goes once the line was read: a start that ends before tells it again.
  if (!stepCutShort.isEmpty()) {
    plat::ui::Prompt::Info(stepCutShort);
    data::RemoveStepMark();
  }
  if (!upgradeOutcome.isEmpty()) plat::ui::Prompt::Info(upgradeOutcome);
  return StartupOutcome::MainWindowShown;
}

// 系统日志 shows the online upgrade among the changes of the settings. A row
// that cannot be written stops nothing; why is in the error log.
void StartupSequence::LogOnlineUpgrade() {
  try {
    core::WriteOperationLogRow(core::UpgradeLogText(QStringLiteral("在线升级，版本") + VersionLabelText()),
                               core::kLogFlagSettings);
  } catch (const std::exception& e) {
    core::WriteErrorLog(QStringLiteral("Main_10003"), core::ExceptionText(e));
  }
}

// One running copy per program version, unless a restart granted a one-time pass.
// A pass that cannot be consumed ends the start: it would otherwise let every
// later start skip the test.
bool StartupSequence::CheckSingleInstance(StartupOutcome& refused) {
  plat::os::IniFile config(m_appBaseDir + QStringLiteral("/config.ini"));
  if (config.ReadInteger(kOtherSection, QStringLiteral("VodaRedo"), 0) != 0) {
    try {
      config.WriteInteger(kOtherSection, QStringLiteral("VodaRedo"), 0);
    } catch (const std::exception& e) {
      // The file's path and the system's words are for the error log.
      core::WriteErrorLog(QStringLiteral("Main_10003"), core::ExceptionText(e));
      plat::ui::Prompt::Info(kStartupFailedText + kDetailsText + QStringLiteral("无法写入配置文件，") +
                             plat::ui::kDetailInErrorLog);
      refused = StartupOutcome::RestartPassFailed;
      return false;
    }
    return true;
  }
  m_lock = std::make_unique<plat::os::InstanceLock>(plat::os::SingleInstance::LockFolder(),
                                                    core::ApplicationTitle());
  if (m_lock->TryAcquire()) return true;
  m_lock.reset();
  plat::ui::Prompt::Info(QStringLiteral("软件已启动，不能重复启动！"));
  refused = StartupOutcome::AlreadyRunning;
  return false;
}

// The data file, the logs, the backups and the temporary files all live in the
// data folder: a folder that takes no write ends the start with that said, not
// with a database failure later. Nothing can be logged there.
bool StartupSequence::CheckDataFolderWritable() {
  const QString cause = plat::fs::FolderWriteFailure(m_appBaseDir);
  if (cause.isEmpty()) return true;
  // A folder whose disk has no room takes writes again once room is made:
  // the start goes on (giving up the reserve once it is the one program on
  // the book, SettleRoomReserve) and says so before the login.
  if (DataFolderHasNoRoom(m_appBaseDir)) {
    m_noRoom = true;
    return true;
  }
  plat::ui::Prompt::Info(plat::fs::DataFolderNotWritableText(m_appBaseDir, cause));
  return false;
}

// A folder or a book file of another account would fail later as a database
// that does not open; it is named now with its owner and permission.
bool StartupSequence::CheckDataFolderAccount() {
  const QString refusal = DataFolderAccountRefusal(m_appBaseDir, BookFiles());
  if (refusal.isEmpty()) return true;
  plat::ui::Prompt::Info(refusal);
  return false;
}

// The database files with their logs, and the settings: each to be kept as
// the folder they are in is, this account's alone.
QStringList StartupSequence::BookFiles() {
  QStringList files;
  for (const QString& book : {data::DataFileName(), data::GridCfgFileName(), data::UpdateCfgFileName()}) {
    files << book << book + QStringLiteral("-wal") << book + QStringLiteral("-shm")
          << book + QStringLiteral("-journal");
  }
  files << QStringLiteral("config.ini");
  return files;
}

// Other accounts may not change what this account's program reads and
// writes: a book file others may write (a copy made under another umask, one
// from a disk without permissions) gets its owner's permission alone before
// anything opens it, and so does the log the engine makes beside it.
bool StartupSequence::KeepBookFilesPrivate() {
  const QString refusal = KeepFilesPrivate(m_appBaseDir, BookFiles());
  if (refusal.isEmpty()) return true;
  plat::ui::Prompt::Info(refusal);
  return false;
}

// The next install or online upgrade writes the factory files into the
// installation's factory folder: a data folder there would lose its book.
bool StartupSequence::CheckInstallationLayout() {
  const QString refusal = InstallationFolderRefusal(m_appBaseDir, data::InstallDataDir());
  if (refusal.isEmpty()) return true;
  plat::ui::Prompt::Info(refusal);
  return false;
}

// A new data folder takes all the factory files or none: one laid out with
// what this account could read is never filled again.
bool StartupSequence::SeedDataFolder() {
  if (m_seedFrom.isEmpty() || !NeedsSeeding(m_appBaseDir)) return true;
  const QString refusal = FactoryFilesRefusal(m_seedFrom, SeedSources());
  if (!refusal.isEmpty()) {
    plat::ui::Prompt::Info(refusal);
    return false;
  }
  SeedIfEmpty(m_seedFrom, m_appBaseDir);
  return true;
}

// A failure of the entry itself never stops the start; it is logged.
void StartupSequence::ApplyExplorerMenuEntry() {
  try {
    SetExplorerMenuEntry(ConfiguredExplorerMenuMode());
  } catch (const std::exception& e) {
    core::WriteErrorLog(QStringLiteral("Main_10003"), core::ExceptionText(e));
  }
}

bool StartupSequence::CreateDataModule() {
  try {
    m_dataModule = std::make_unique<data::TClt_DM1>();
    return true;
  } catch (const std::exception& e) {
    const QString cause = core::ExceptionText(e);
    core::WriteErrorLog(QStringLiteral("Main_10002"), cause);
    plat::ui::Prompt::Info(kStartupFailedText + kDetailsText + plat::ui::DetailInOwnWords(cause));
    return false;
  }
}

// A compaction cut short may have left the data under a work file's name; that
// is settled before the data file is looked for (and left to another program
// that holds the book: its work files may be in use). Without the installation's
// password nothing can be checked: the data module then reports the cause.
QString StartupSequence::ResolveInterruptedCompaction() {
  QByteArray password;
  try {
    password = data::DatabasePassword();
  } catch (const std::exception&) {
    // Without the installation's password nothing can be checked: the data
    // module then reports the cause.
    return QString();
  }
  QString told;
  data::ResolveInterruptedCompaction(password, &told);
  return told;
}

// The data file first, on a read-only handle that writes nothing, so that a
// damaged one stays as it is; then each of the three database files opens
// through its connection definition with the password and holds its factory
// tables. The handles stay in the pool.
StartupSequence::EngineCheck StartupSequence::DatabaseEngineFailure() {
  EngineCheck check;
  if (TheBookHoldHook()) TheBookHoldHook()();
  check.failure = data::DataFileStartFailure(check.damaged, &check.busy);
  check.shown = QStringLiteral("数据文件无法打开，") + plat::ui::kDetailInErrorLog;
  if (!check.failure.isEmpty()) return check;
  if (TheBookLookedHook()) TheBookLookedHook()();
  const struct {
    QString defName;
    QString file;
  } files[] = {{core::DbPoolName.Get(), QStringLiteral("数据文件")},
               {core::GridCfgPoolName.Get(), QStringLiteral("表格文件")},
               {core::UpdateCfgPoolName.Get(), QStringLiteral("更新文件")}};
  for (const auto& f : files) {
    try {
      plat::db::Connection connection(f.defName);
      connection.Open();
      connection.Close();
    } catch (const std::exception& e) {
      const QString text = core::ExceptionText(e);
      check.failure = text.isEmpty() ? QStringLiteral("unknown error") : text;
      check.busy = plat::db::IsBusyError(e);
      check.shown = f.file + QStringLiteral("无法打开，") + plat::ui::kDetailInErrorLog;
      return check;
    }
  }
  return check;
}

// Every page of the book is read once after the login, on a worker of its own
// while the first screens load; a damaged book is said at once and takes no
// more saves. The exit ends the check early.
void StartupSequence::StartPageCheck() {
  // The login's upgrade step checks the book before it writes into it: one
  // it found damaged has been told so and takes no writes.
  if (!plat::db::WritesRefused(data::DataFilePath()).isEmpty()) return;
  plat::ui::WorkerTask::Start(nullptr, [](plat::ui::HandBack&) {
    // It reads the whole book while the operator works: the screens come first.
    plat::os::LowerThisThreadToLowest();
    const QString damage = data::CheckDataFilePages([] { return plat::ui::WorkerRegistry::Draining(); });
    if (damage.isEmpty()) return;
    // What went into the damaged book while it was checked is lost with it
    // when an older backup is restored: the operator is told what to enter again.
    const QString saved = records::SavedDocumentsText(kSavedLinesShown, QStringLiteral("Main_10003"));
    plat::ui::Prompt::Info(saved.isEmpty() ? damage : damage + QStringLiteral("\n") + saved);
  });
}

// The company names of the data file; the first record (lowest key) is current.
// An administrator is asked once for the company information while that record
// still carries the factory name. A company table that cannot be read counts as
// holding no name (the failure is in the error log).
void StartupSequence::PromptForCompanyInfo() {
  plat::db::MemTable& userInfo = data::Clt_DM1->FDM_UserInfo;
  const core::QueryCounts counts =
      core::OpenQueryToMemTable(&userInfo, QStringLiteral("xt_userinfo"), QStringLiteral("username"),
                                QStringLiteral("userinfoid asc"), QStringLiteral("userinfoid"), QString());
  if (!core::IsAdministrator()) return;
  if (!counts.loaded || !userInfo.Active() || userInfo.IsEmpty()) return;
  if (userInfo.FieldByName(QStringLiteral("username")).AsString().contains(kFactoryCompanyWord)) {
    ShowCompanyInfoPrompt();
  }
}

}  // namespace app
