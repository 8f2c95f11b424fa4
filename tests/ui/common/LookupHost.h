#pragma once
// A host window as the entry forms carry one: a popup edit whose drop-down
// panel holds a lookup frame, opened for one table by the box's InitPopup.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "platform/grid/DataGrid.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/ui/PopupEdit.h"
#include "ui/common/TFrm_AA_OneQuery.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace uitest {

// A double click as the window system delivers one: press, release, double
// click, release.
inline void DoubleClick(QWidget* widget, const QPoint& pos) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
  QMouseEvent twice(QEvent::MouseButtonDblClick, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &twice);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

template <class Frame>
class LookupHost : public QWidget {
 public:
  LookupHost(const QString& table, const QString& key, const QString& fields = QStringLiteral("*"),
             const QString& filter = QString())
      : m_table(table), m_key(key), m_fields(fields), m_filter(filter) {
    box = new plat::ui::PopupEdit(this);
    box->setObjectName(QStringLiteral("Box_Lookup"));
    box->resize(200, 24);
    panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PL_Query"));
    panel->hide();
    frame = new Frame(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    box->SetPopupControl(panel);
    QObject::connect(box, &plat::ui::PopupEdit::InitPopup, this, [this] { Open(); });
    resize(640, 120);
    show();
    // The grid's rows stay a consistent model through every load.
    tester = std::make_unique<QAbstractItemModelTester>(
        frame->cxGrid1->Proxy(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }

  ~LookupHost() override {
    // The box gives the panel back to this window when its drop-down closes:
    // close it while the window is still whole.
    box->ClosePopup();
  }

  void SetFilter(const QString& filter) { m_filter = filter; }
  // What the box asks of the host before it drops down, without dropping down:
  // the panel keeps the size the frame gave it.
  bool OpenOnly() {
    emit box->InitPopup();
    return Settle();
  }
  void SetTable(const QString& table, const QString& key, const QString& fields = QStringLiteral("*")) {
    m_table = table;
    m_key = key;
    m_fields = fields;
  }

  // Drops the box down and waits for the first page.
  bool DropDown() {
    box->DropDown();
    return Settle();
  }
  // Waits until no load is queued.
  bool Settle() {
    return QTest::qWaitFor([this] { return !frame->LoadPending(); }, 20000);
  }

  template <class W>
  W* Find(const char* name) const {
    return frame->template findChild<W*>(QString::fromLatin1(name));
  }
  QLineEdit* Search() const { return Find<QLineEdit>("Edit1"); }
  QToolButton* Button(const char* name) const { return Find<QToolButton>(name); }
  QString PageLabel() const { return Find<QLabel>("LB_Total")->text(); }
  // The names (first column's field) of the rows shown, in order.
  QStringList Names(const QString& field = QStringLiteral("name")) {
    QStringList names;
    plat::db::MemTable& rows = frame->FDM_Pop;
    if (!rows.Active()) return names;
    const int keep = rows.RecNo();
    for (rows.First(); !rows.Eof(); rows.Next()) names << rows.FieldByName(field).AsString();
    if (keep > 0) rows.SetRecNo(keep);
    return names;
  }
  // Types into the search edit and waits for the load: key presses for
  // ASCII characters, one committed input per Chinese character (as an input
  // method hands them over).
  bool Type(const QString& text) {
    Search()->clear();
    for (const QChar ch : text) {
      if (ch.unicode() < 128) {
        QTest::keyClick(Search(), ch.toLatin1());
      } else {
        Search()->insert(QString(ch));
      }
    }
    return Settle();
  }
  bool Click(const char* button) {
    QTest::mouseClick(Button(button), Qt::LeftButton);
    return Settle();
  }
  void Key(int key) { QTest::keyClick(Search(), static_cast<Qt::Key>(key)); }

  plat::ui::PopupEdit* box;
  QWidget* panel;
  Frame* frame;
  std::unique_ptr<QAbstractItemModelTester> tester;

 private:
  void Open() {
    if constexpr (std::is_same_v<Frame, ui::TFrm_AA_OneQuery>) {
      frame->OpenOneQuery(panel, box, m_table, m_key, m_fields, m_filter);
    } else {
      frame->OpenTwoQuery(panel, box, m_table, m_key, m_fields, m_filter);
    }
  }

  QString m_table, m_key, m_fields, m_filter;
};

}  // namespace uitest
