#pragma once
// The window start-up shows when the data file is damaged, before anyone has
// logged in: what is damaged, and the program's own backups (自动备份数据 and
// the configured backup folder, newest first) to restore one from. Nothing
// else can be chosen here. The damaged file is kept under a dated name; once
// a backup is in place the window closes accepted and the start goes on.
#include <QDialog>
#include <QString>
#include <QVector>

#include "backup/DamagedBookRestore.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace backup {

class TFrm_Clt_DamagedBook : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  // `damage`: the headline and what is damaged, as start-up words it.
  TFrm_Clt_DamagedBook(const QString& damage, const QVector<StartArchive>& archives,
                       QWidget* owner = nullptr);
  ~TFrm_Clt_DamagedBook() override;

  // "恢复所选备份(&O)": asks, then restores the chosen backup on a worker.
  void RestoreClick();

  // A size as the list shows it ("12.3 MB").
  static QString SizeText(qint64 bytes);

  QLabel* LB_Msg = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QPushButton* BitBtnRestore = nullptr;
  QPushButton* BitBtnExit = nullptr;

  // Where the damaged file was kept after the restore ("" before).
  QString KeptAs;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void RestoreThread(plat::ui::HandBack& back, const QString& path);
  void Restored(const DamagedBookRestoreOutcome& outcome);

  QVector<StartArchive> m_archives;
};

// Shows the window modally over the archives of StartArchiveFolders(); true
// once a backup is in place. The hook start-up calls.
bool OfferDamagedBookWayOut(const QString& damage);

}  // namespace backup
