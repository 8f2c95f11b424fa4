#pragma once
// 在线升级: asks the update service whether a newer version exists, shows its
// release notes, downloads the upgrader and hands over to it when the program
// exits. Modal; the opener runs it and releases it with ReleaseWindow.
#include <QDialog>
#include <QElapsedTimer>
#include <atomic>

#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace tools {

class TFrm_PC_UpdateVer : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit TFrm_PC_UpdateVer(QWidget* owner = nullptr);

  // 0 the last check failed, 1 no newer version, 2 a newer version exists.
  std::atomic<int> CheckState{0};
  // Checks and downloads that have handed over their result.
  int FinishedChecks() const { return m_checks; }
  int FinishedDownloads() const { return m_downloads; }

  QLabel* LB_Msg;
  QLabel* LB_OldVer;
  QLabel* LB_NewVer;
  QLabel* LB_Title;
  QTextBrowser* LB_Content;
  QProgressBar* PB_Progress;
  QLabel* LB_Progress;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QLabel* LB_CopyRight_S;
  QLabel* LB_OfficialURL;

  void StartCheckUpdate();
  void ShowUpdateResult();
  void BitBtn1Click();
  void BitBtn2Click();
  void SetDownloadState(int mode);
  void ShowDownloadProgress(qint64 total, qint64 received);
  void RunUpdater();
  // Opens an http or https link of the release notes; anything else is ignored.
  static void LB_ContentLinkClick(const QUrl& link);
  // The progress text after `elapsedMs` (tests drive the first-block case).
  void ShowDownloadProgressAt(qint64 total, qint64 received, qint64 elapsedMs);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CheckUpdateThread(plat::ui::HandBack& back);
  void DownloadUpdateThread(plat::ui::HandBack& back);

  QElapsedTimer m_downloadStart;
  bool m_shown = false;
  bool m_leaving = false;  // closed by 退出 or by the hand-over
  std::atomic<int> m_checks{0};
  std::atomic<int> m_downloads{0};
};

// Emphasis of the release notes: headings ("增加：", "优化：", "修正：", "未知")
// and a release line holding "正式版发布！" in bold, web addresses as links.
void FormatReleaseNotes(QTextBrowser* view, const QString& notes);

}  // namespace tools
