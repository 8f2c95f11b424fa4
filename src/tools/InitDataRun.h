#pragma once
// The work of the initialise-data dialog, without the dialog: the chosen
// erases, then, when they all went through, the key refresh and the
// compaction of the data file. Worker threads only.
#include <QString>
#include <functional>

namespace tools {

inline const QString kInitDataDone = QStringLiteral("初始化成功！");

struct InitDataRoutines {
  std::function<QString(int mode)> maintain;  // the data maintenance routine
  std::function<QString()> compact;           // the compaction of the data file
};

// The maintenance routine and the data module's compaction.
InitDataRoutines DefaultInitDataRoutines();

// Erases the base data (when `base`) and then the business data (when
// `business`), each in its own transaction. Answers the empty text when every
// step went through; otherwise the failure texts of the erases, joined base
// first, or, after erases that went through, the text of the key refresh or
// of the compaction that failed. Exceptions pass on.
QString RunInitData(bool base, bool business, const InitDataRoutines& routines);

}  // namespace tools
