#pragma once
// Process-wide values that every layer reads. The program entry sets the first
// group once at start-up, the login sets the operator group; the select helpers
// write the two result counts. Texts are guarded so that workers may read them
// while the main thread replaces them (an operator change); numbers are atomic.
#include <QString>
#include <atomic>
#include <mutex>
#include <utility>

namespace core {

// A value read and written as a whole under a lock: `QString s = AppBaseDir;`,
// `CurrentStaffName = name;`.
template <class T>
class SharedValue {
 public:
  SharedValue() = default;
  explicit SharedValue(T value) : m_value(std::move(value)) {}
  SharedValue(const SharedValue&) = delete;
  SharedValue& operator=(const SharedValue&) = delete;

  SharedValue& operator=(T value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_value = std::move(value);
    return *this;
  }
  T Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_value;
  }
  operator T() const { return Get(); }

 private:
  mutable std::mutex m_mutex;
  T m_value{};
};

// ---- program identity (fixed for the life of the process) -----------------------
// Never shown or used raw: every use goes through VersionText().
inline constexpr double ProgramVersion = 26.1;
inline constexpr int BuildNumber = 2026103001;
// The data version this program needs (the upgrade brings dbver up to it).
inline constexpr int RequiredDbVersion = 10;
// Shown after "-S" in the version labels.
inline constexpr int VersionTagS = 1;
inline const QString ProductName = QStringLiteral("Zoravin出纳记账管理软件");
inline const QString CopyrightShort = QStringLiteral("Copyright © Zoravin软件");
inline const QString CopyrightLong =
    QStringLiteral("Zoravin出纳记账管理软件\nCopyright © 2013-2026 Zoravin软件工作室 版权所有");
// The maker's home page, without a trailing "/"; base of the update addresses.
inline const QString WebsiteUrl = QStringLiteral("https://www.zoravin.com");

// "%.1f" of floor(ProgramVersion * 10 + 0.5) / 10: "26.1".
QString VersionText();
// ProductName followed directly by the version text: the application title.
QString ApplicationTitle();

// ---- texts of the wait overlay and of empty grids --------------------------------
inline const QString WaitTextLoading = QStringLiteral("正在加载数据，请稍候......");
inline const QString WaitTextSaving = QStringLiteral("正在保存数据，请稍候......");
inline const QString WaitTextDeleting = QStringLiteral("正在删除数据，请稍候......");
inline const QString WaitTextGridConfig = QStringLiteral("正在配置表格，请稍候......");
inline const QString WaitTextBackup = QStringLiteral("正在备份数据，请稍候......");
inline const QString NoDataText = QStringLiteral("提示：当前没有可显示的数据！");

// ---- list SQL fragments ----------------------------------------------------------
// "select " + fields + " from " + from + ...; aliases: a the main table, b the
// counterparty (in the counterparty list: its category), c the counterparty
// category, d the linked invoice. Computed columns start with "by_" and are
// never written back.
extern const QString CompanyListFrom;
extern const QString CompanyListFields;
extern const QString SaleListFrom;
extern const QString SaleListFields;
extern const QString InvoiceListFrom;
extern const QString InvoiceListFields;

// ---- grid cell colours (0x00BBGGRR) ----------------------------------------------
inline constexpr int CellColor1 = 8330692;
inline constexpr int CellColor2 = 2171169;
inline constexpr int CellColor3 = 2171169;
inline constexpr int CellColor4 = 3092435;
inline constexpr int CellColor5 = 2171169;
inline constexpr int CellColor6 = 22446;
inline constexpr int CellColor7 = 5855577;
inline constexpr int CellColor8 = 15198183;
inline constexpr int CellColor11 = 3092435;
inline constexpr int CellColor12 = 3308846;

// ---- set by the program entry ------------------------------------------------
// The program folder (data root), without a trailing "/".
extern SharedValue<QString> AppBaseDir;
// Pool definition names of the data, grid-layout and upgrade-script databases:
// new for every run of the program (see the start-up globals of the entry).
extern SharedValue<QString> DbPoolName;
extern SharedValue<QString> GridCfgPoolName;
extern SharedValue<QString> UpdateCfgPoolName;
// Rows per page of the paged lists: 30 until the settings are loaded.
extern std::atomic<int> ListPageSize;

// ---- numbers and flags ---------------------------------------------------------
// saleid of the bill chosen with "复制单据"; the new-bill frame loads it as a copy
// when above 0 and sets it back to 0.
extern std::atomic<int> CopySourceSaleId;
// Box edges of the l_, s_ and m_ attachment picture variants; a value below 1
// counts as unset and is restored to 256, 64, 90 before use.
extern std::atomic<int> AttachImageSizeL;
extern std::atomic<int> AttachImageSizeS;
extern std::atomic<int> AttachImageSizeM;
// True after a successful login; building a login dialog sets it false.
extern std::atomic<bool> LoginOk;
// While true a login dialog (resp. the company-information dialog) opens in the
// middle of the screen without a parent; its first close clears it for good.
extern std::atomic<bool> FirstLoginPending;
extern std::atomic<bool> FirstCompanyInfoPending;

// ---- set by the login --------------------------------------------------------
// Empty, 0 or false before the first login; replaced as a whole by every login.
extern std::atomic<int> CurrentStaffId;
extern SharedValue<QString> CurrentStaffName;
extern SharedValue<QString> CurrentDepartmentName;
// kRightLevelAdministrator or kRightLevelOther.
extern SharedValue<QString> CurrentRightLevel;
// The operator's seven-digit right codes in ascending order joined by "-"
// ("0100102-0100103-0100204"); empty for administrators.
extern SharedValue<QString> CurrentRightCodes;
// Idle minutes before the main window locks; below 1 never locks.
extern std::atomic<int> IdleLockMinutes;
extern std::atomic<bool> CurrentPrintPreview;
extern std::atomic<bool> CurrentDefaultPrint;

inline constexpr int kDefaultListPageSize = 30;
inline constexpr int kDefaultAttachImageSizeL = 256;
inline constexpr int kDefaultAttachImageSizeS = 64;
inline constexpr int kDefaultAttachImageSizeM = 90;

}  // namespace core
