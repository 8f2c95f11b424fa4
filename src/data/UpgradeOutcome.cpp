#include "data/UpgradeOutcome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "core/ErrorLog.h"

namespace data {
namespace {

QString NotePath(const QString& dataFolder) { return dataFolder + QStringLiteral("/UpgradeHandOver.txt"); }

// What the upgrader wrote after `offset`, as text.
QString AddedText(const QString& log, qint64 offset) {
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  if (offset > 0 && (offset > file.size() || !file.seek(offset))) return QString();
  return QString::fromUtf8(file.readAll());
}

}  // namespace

void RecordUpgradeHandOver(const QString& dataFolder, const QString& upgraderLog) {
  const qint64 size = QFileInfo(upgraderLog).exists() ? QFileInfo(upgraderLog).size() : 0;
  QSaveFile note(NotePath(dataFolder));
  const QByteArray text =
      (upgraderLog + QLatin1Char('\n') + QString::number(size) + QLatin1Char('\n')).toUtf8();
  if (!note.open(QIODevice::WriteOnly) || note.write(text) != text.size() || !note.commit()) {
    core::WriteErrorLog(QStringLiteral("upgrade_10001"), note.errorString(), -1);
  }
}

QString TakeUpgradeFailure(const QString& dataFolder) {
  QFile note(NotePath(dataFolder));
  if (!note.open(QIODevice::ReadOnly)) return QString();
  const QStringList lines = QString::fromUtf8(note.readAll()).split(QLatin1Char('\n'));
  note.close();
  note.remove();
  const QString log = lines.value(0);
  const QString added = AddedText(log, lines.value(1).toLongLong());
  QString reason = QStringLiteral("升级程序没有运行");
  if (!added.trimmed().isEmpty()) reason = QStringLiteral("升级程序没有完成");
  for (const QString& line : added.split(QLatin1Char('\n'))) {
    const QString text = line.trimmed();
    if (text.endsWith(kUpgradeDoneLine)) return QString();
    const qsizetype at = text.indexOf(kUpgradeFailedPrefix);
    if (at >= 0) reason = text.mid(at + kUpgradeFailedPrefix.size());
  }
  return QStringLiteral(
             "上次在线升级没有完成，本软件仍是原来的版本！\r\n详细信息：%1\r\n升级记录：%2\r\n"
             "请按上面的原因处理后重新升级，或到官方网站下载新版本安装。")
      .arg(reason, QDir::toNativeSeparators(log));
}

}  // namespace data
