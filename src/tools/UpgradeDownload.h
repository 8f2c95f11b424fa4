#pragma once
// Fetching the upgrader program for the online upgrade: the program and its
// detached signature ("<address>.sig") are downloaded into memory, written
// next to each other, and kept only when the signature verifies against the
// publisher key; a file that fails is deleted and never started. Blocks its
// thread: workers only.
#include <QString>
#include <atomic>
#include <functional>

namespace tools {

inline const QString kNoUpdateFile = QStringLiteral("暂无更新文件！");
inline const QString kUpdateNetworkError = QStringLiteral("网络错误或更新文件不存在！");
inline const QString kUpdateSignatureError =
    QStringLiteral("下载的升级程序没有通过校验，已删除，不会运行！请到官方网站下载新版本！");
inline const QString kUpgradeCannotVerify = QStringLiteral(
    "本软件无法校验升级程序，不能在线升级！\r\n"
    "是否打开官方网站下载新版本？");
inline const QString kUpgradeCannotVerifyLine =
    QStringLiteral("    本软件无法校验升级程序，请到官方网站下载新版本！");
inline const QString kNewVersionLine = QStringLiteral("    发现新版本，请您及时升级......");
inline const QString kUpgradeFolderLine = QStringLiteral("    安装目录不能写入，无法在线升级！");
// Said before the program closes for the upgrader.
inline const QString kUpgradeHandOverText = QStringLiteral(
    "升级程序已下载并通过校验！\r\n点击确定后本软件将关闭并开始升级，升级完成后会自动重新启动！");

// Said instead of the hand-over when the downloaded upgrader no longer
// verifies once the operator has read kUpgradeHandOverText.
inline const QString kUpgraderChangedAfterCheck = QStringLiteral(
    "下载的升级程序在校验之后被改动或删除，没有升级，本软件也没有关闭！\r\n"
    "请点击【立即升级】重新下载！");

// Why the upgrader could not install the program, found before anything is
// downloaded: "" when the current user can write every folder the upgrader
// replaces files in (the program folder `binFolder`, the factory files'
// folder `dataFolder` and its subfolders; a folder not there yet counts as
// the nearest one above it that is), else what the operator reads: the
// folder, the cause and what to do.
QString UpgradeFolderRefusal(const QString& binFolder, const QString& dataFolder);

// Why the upgrader could not unpack in the temporary folder `tempFolder`
// (plat::os::TemporaryFolder), found before anything is downloaded: "" when
// it serves, else what the operator reads: the folder, what is wrong with it
// (it is not there, another account may change it) and what to do.
QString UpgradeTempFolderRefusal(const QString& tempFolder);
inline const QString kUpgradeTempFolderLine = QStringLiteral("    临时文件夹不能使用，无法在线升级！");

// Progress of a transfer: announced length (-1 unknown) and bytes so far.
using UpgradeProgress = std::function<void(qint64 total, qint64 received)>;

// Downloads `url` to `path`. Result: "" when the verified program was written,
// or when `cancelled` was set during the transfer (nothing is written then);
// kNoUpdateFile for an empty reply, an error status or an empty path;
// kUpdateNetworkError + the failure's message when the transfer (a dropped
// connection included) or the writing fails, nothing kept; kUpdateSignatureError when the
// written program does not verify. A file left at `path` by an earlier run is
// deleted first. `progress` is called once per received block while not
// cancelled; a set `cancelled` stops the transfer at the next block.
QString DownloadUpgrader(const QString& url, const QString& path, const std::atomic<bool>& cancelled,
                         const UpgradeProgress& progress);

// The progress text "<speed>K/s[<received>K/<total>K]": kilobytes truncated,
// the speed over at least one millisecond (a first block that arrives within
// the same tick does not divide by zero). An unknown total shows as "?K".
QString DownloadProgressText(qint64 total, qint64 received, qint64 elapsedMs);

// Certificate bundle trusted by the download instead of the system's store;
// empty = the system's store.
void SetUpgradeCaBundle(const QString& path);

}  // namespace tools
