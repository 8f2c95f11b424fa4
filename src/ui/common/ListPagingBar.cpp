/*
 * Works out which page a paged list asks for next and shows the result of a load in a row of
 * counts and paging buttons. The request and count functions are pure arithmetic; the bar stores
 * no page number, so the window passes it in each time. The buttons' enabled flags are themselves
 * the state that ShowPage feeds to NextLookupPaging and then overwrites. ShowCounting disturbs
 * those flags, so it first saves them for the ShowPage that follows.
 */
#include "ui/common/ListPagingBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "ui/common/ListControls.h"

namespace ui {

ListPageRequest FirstPageRequest() { return {true, 1, kPagingFirst}; }

ListPageRequest PriorPageRequest(int currentPage) { return {true, qMax(1, currentPage - 1), kPagingPrior}; }

ListPageRequest NextPageRequest(int currentPage) { return {true, currentPage + 1, kPagingNext}; }

// An empty list has 0 pages, and the request then falls back to page 1.
ListPageRequest LastPageRequest(int pageCount) { return {true, qMax(1, pageCount), kPagingLast}; }

ListPageRequest AllRowsRequest() { return {false, 1, kPagingAll}; }

namespace {

// The pages `rows` take: one for an unpaged list that has rows.
int PagesOf(int rows, bool paged, int pageSize) {
  // The size test also keeps the division below from dividing by zero.
  if (!paged || pageSize <= 0) return rows > 0 ? 1 : 0;
  // Rounds up: 41 rows at 20 a page give 60 / 20 = 3 pages, 40 rows give 59 / 20 = 2, and no rows
  // give 19 / 20 = 0.
  return (rows + pageSize - 1) / pageSize;
}

}  // namespace

ListCounts CountsAfterRemoval(const ListCounts& before, int removed, bool paged, int pageSize) {
  ListCounts after;
  after.rowCount = qMax(0, before.rowCount - qMax(0, removed));
  after.pageCount = PagesOf(after.rowCount, paged, pageSize);
  // Removing the only row of page 3 from 41 rows at 20 a page leaves 40 rows, 2 pages and page 2.
  // For an emptied list the inner minimum is 0 and the outer limit makes it page 1.
  after.currentPage = qMax(1, qMin(before.currentPage, after.pageCount));
  return after;
}

ListCounts CountsAfterAddition(const ListCounts& before, int added, bool paged, int pageSize) {
  ListCounts after;
  after.rowCount = before.rowCount + qMax(0, added);
  after.pageCount = PagesOf(after.rowCount, paged, pageSize);
  // The page stays put even when the new rows open further pages, because they joined the page on
  // screen.
  after.currentPage = qMax(1, before.currentPage);
  return after;
}

ListPagingBar::ListPagingBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Panel4"));
  setFixedHeight(26);
  auto* bottom = new QHBoxLayout(this);
  bottom->setContentsMargins(4, 0, 4, 0);
  auto* statusBar = new QFrame(this);
  statusBar->setObjectName(QStringLiteral("StatusBar1"));
  auto* status = new QHBoxLayout(statusBar);
  status->setContentsMargins(0, 0, 0, 0);
  for (QLabel*& panel : StatusPanels) {
    panel = new QLabel(statusBar);
    panel->setFixedWidth(105);
    status->addWidget(panel);
  }
  StatusPanels[0]->setText(QStringLiteral("总记录：0"));
  StatusPanels[1]->setText(QStringLiteral("总页数：0"));
  StatusPanels[2]->setText(QStringLiteral("当前页：1"));
  bottom->addWidget(statusBar);
  bottom->addStretch(1);
  auto* buttons = new QFrame(this);
  buttons->setObjectName(QStringLiteral("Panel7"));
  auto* paging = new QHBoxLayout(buttons);
  paging->setContentsMargins(0, 0, 0, 0);
  SpBtFirst = ListToolButton(QStringLiteral("SpBtFirst"), QStringLiteral("首页"), buttons);
  SpBtPrior = ListToolButton(QStringLiteral("SpBtPrior"), QStringLiteral("上一页"), buttons);
  SpBtNext = ListToolButton(QStringLiteral("SpBtNext"), QStringLiteral("下一页"), buttons);
  SpBtLast = ListToolButton(QStringLiteral("SpBtLast"), QStringLiteral("尾页"), buttons);
  SpBtAll = ListToolButton(QStringLiteral("SpBtAll"), QStringLiteral("全部"), buttons);
  for (QToolButton* button : {SpBtFirst, SpBtPrior, SpBtNext, SpBtLast, SpBtAll}) {
    button->setStyleSheet(QStringLiteral("QToolButton{color:#0000ff;} QToolButton:disabled{color:#a0a0a0;}"));
    paging->addWidget(button);
  }
  bottom->addWidget(buttons);
}

int ListPagingBar::ShowPage(int rowCount, int pageCount, int currentPage, int action) {
  LookupPaging paging;
  // After ShowCounting the buttons show its interim state, so the flags saved in m_before are used
  // instead.
  paging.first = m_counting ? m_before[0] : SpBtFirst->isEnabled();
  paging.prior = m_counting ? m_before[1] : SpBtPrior->isEnabled();
  paging.next = m_counting ? m_before[2] : SpBtNext->isEnabled();
  paging.last = m_counting ? m_before[3] : SpBtLast->isEnabled();
  paging.all = m_counting ? m_before[4] : SpBtAll->isEnabled();
  m_counting = false;
  paging.currentPage = currentPage;
  paging = NextLookupPaging(paging, pageCount, rowCount, action);
  const int shown = qMax(1, paging.currentPage);
  SpBtFirst->setEnabled(paging.first);
  SpBtPrior->setEnabled(paging.prior);
  SpBtNext->setEnabled(paging.next);
  SpBtLast->setEnabled(paging.last);
  SpBtAll->setEnabled(paging.all);
  StatusPanels[0]->setText(QStringLiteral("总记录：") + QString::number(rowCount));
  StatusPanels[1]->setText(QStringLiteral("总页数：") + QString::number(pageCount));
  StatusPanels[2]->setText(QStringLiteral("当前页：") + QString::number(shown));
  return shown;
}

void ListPagingBar::ShowRemainingRows(const ListCounts& counts) {
  // Buttons are only disabled here, not enabled. With no rows left there are 0 pages, and page 1
  // then counts as the last one too.
  if (counts.currentPage >= counts.pageCount) {
    SpBtNext->setEnabled(false);
    SpBtLast->setEnabled(false);
  }
  if (counts.currentPage <= 1) {
    SpBtFirst->setEnabled(false);
    SpBtPrior->setEnabled(false);
  }
  if (counts.pageCount <= 1) SpBtAll->setEnabled(false);
  ShowCounts(counts);
}

void ListPagingBar::ShowCounts(const ListCounts& counts) {
  StatusPanels[0]->setText(QStringLiteral("总记录：") + QString::number(counts.rowCount));
  StatusPanels[1]->setText(QStringLiteral("总页数：") + QString::number(counts.pageCount));
  StatusPanels[2]->setText(QStringLiteral("当前页：") + QString::number(counts.currentPage));
}

void ListPagingBar::ShowAddedRows(const ListCounts& counts) {
  // First and prior stay as they are, since added rows open pages only behind the one shown.
  if (counts.currentPage < counts.pageCount) {
    SpBtNext->setEnabled(true);
    SpBtLast->setEnabled(true);
    SpBtAll->setEnabled(true);
  }
  ShowCounts(counts);
}

void ListPagingBar::ShowCounting(int currentPage) {
  const int shown = qMax(1, currentPage);
  // A second call before ShowPage must not save the interim state over the real one.
  if (!m_counting) {
    const QToolButton* buttons[5] = {SpBtFirst, SpBtPrior, SpBtNext, SpBtLast, SpBtAll};
    // The order first, prior, next, last, all must match the indexes ShowPage reads.
    for (int i = 0; i < 5; ++i) m_before[i] = buttons[i]->isEnabled();
    m_counting = true;
  }
  SpBtFirst->setEnabled(shown > 1);
  SpBtPrior->setEnabled(shown > 1);
  SpBtNext->setEnabled(false);
  SpBtLast->setEnabled(false);
  SpBtAll->setEnabled(true);
  StatusPanels[0]->setText(QStringLiteral("总记录：计数中…"));
  StatusPanels[1]->setText(QStringLiteral("总页数：计数中…"));
  StatusPanels[2]->setText(QStringLiteral("当前页：") + QString::number(shown));
}

}  // namespace ui
