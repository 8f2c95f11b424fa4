#pragma once
// The preview window of a prepared report: one page at a time, zoom, page
// navigation and a print button that opens the print dialog.
#include <QDialog>
#include <memory>

#include "platform/report/PreparedPage.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

namespace plat::report {

class TfrxReport;
class PreviewPage;

class PreviewDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PreviewDialog(TfrxReport& report, QWidget* parent = nullptr);
  ~PreviewDialog() override;

  int PageCount() const;
  int CurrentPage() const { return m_page; }  // 0-based
  double Zoom() const { return m_zoom; }
  void ShowPage(int index);   // clamped
  void SetZoom(double zoom);  // 1 = true size
  QToolButton* PrintButton() const { return m_print; }

 public slots:
  void FirstPage() { ShowPage(0); }
  void PriorPage() { ShowPage(m_page - 1); }
  void NextPage() { ShowPage(m_page + 1); }
  void LastPage() { ShowPage(PageCount() - 1); }
  void PrintPages();

 private:
  void Refresh();
  QToolButton* AddButton(const QString& text, void (PreviewDialog::*slot)());

  TfrxReport& m_report;
  std::shared_ptr<const std::vector<PreparedPage>> m_pages;
  int m_page = 0;
  double m_zoom = 1.0;
  PreviewPage* m_view = nullptr;
  QScrollArea* m_scroll = nullptr;
  QLabel* m_pageLabel = nullptr;
  QComboBox* m_zoomBox = nullptr;
  QToolButton* m_print = nullptr;
  QToolButton *m_first = nullptr, *m_prior = nullptr, *m_next = nullptr, *m_last = nullptr;
  QHBoxLayout* m_bar = nullptr;
};

}  // namespace plat::report
