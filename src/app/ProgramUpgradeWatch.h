#pragma once
// Tells the operator, once, that the program file this process runs from was
// replaced while it ran: an online upgrade that another account started. The
// work goes on in the old program; the new one runs from the next start.
#include <QObject>
#include <QString>
#include <functional>

class QTimer;

namespace app {

inline const QString kProgramUpgradedText = QStringLiteral(
    "本软件已在线升级，正在运行的仍是原来的版本！\r\n请保存正在录入的内容，退出后重新启动本软件即可使用新版本"
    "！");

class ProgramUpgradeWatch : public QObject {
 public:
  // Looks every half minute while `owner` lives; `replaced` tells whether the
  // program file was replaced (none: this process's program file).
  explicit ProgramUpgradeWatch(QObject* owner, std::function<bool()> replaced = {});

  // Looks once and tells the operator the first time it finds the file replaced.
  // True once the operator has been told.
  bool Check();

 private:
  std::function<bool()> m_replaced;
  QTimer* m_timer;
  bool m_told = false;
};

}  // namespace app
