#pragma once
// The work of the initialise-data dialog, without the dialog: the chosen
// erases, then, when they all went through, the key refresh and the
// compaction of the data file. Worker threads only.
#include <QString>
#include <functional>

namespace tools {

inline const QString kInitDataDone = QStringLiteral("初始化成功！");
inline const QString kBackupBeforeEraseFailed =
    QStringLiteral("初始化前备份数据失败，没有删除任何数据！详细信息：");
inline const QString kEraseLogBase = QStringLiteral("基础数据");
inline const QString kEraseLogBusiness = QStringLiteral("业务数据");

struct InitDataRoutines {
  std::function<QString(int mode)> maintain;  // the data maintenance routine
  std::function<QString()> compact;           // the compaction of the data file
  // The backup made before anything is erased: "" when made, else why not.
  std::function<QString()> backup;
  // Writes the operation-log row of an erase that went through.
  std::function<void(const QString& content)> log;
  // "" when the data file may be erased: no other running program has it
  // open; else why not. Empty: not asked.
  std::function<QString()> inUse;
};

inline const QString kInitRefused = QStringLiteral("初始化数据失败，没有删除任何数据！详细信息：");

// The maintenance routine, the data module's compaction, the backup the
// backup part registers with the shell, a row of xt_log written by the
// logged-in operator, and the rule that keeps a restore and a compaction off
// a data file another program holds (data::DataFileInUse).
InitDataRoutines DefaultInitDataRoutines();

// The operation-log text of the erases that went through: "初始化数据：" and
// the kinds, joined by "、" ("初始化数据：基础数据、业务数据").
QString EraseLogText(bool base, bool business);

// First the data file is asked for (inUse): when another program holds it,
// or its folder lacks the room the compaction at the end needs
// (data::RoomShortfall), nothing is erased and kInitRefused + the reason is answered. Then a backup
// into the automatic backups' folder: when it fails nothing is erased and
// kBackupBeforeEraseFailed + its reason is answered. Then erases
// the base data (when `base`) and the business data (when `business`), each
// in its own transaction, and writes one operation-log row naming what was
// erased (after the business erase has emptied xt_log; the operator and the
// time come with the row). Answers the empty text when every step went
// through; otherwise the failure texts of the erases, joined base first, or,
// after erases that went through, the text of the key refresh or of the
// compaction that failed. Exceptions pass on.
QString RunInitData(bool base, bool business, const InitDataRoutines& routines);

}  // namespace tools
