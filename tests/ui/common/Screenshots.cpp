// Not a test: draws the lookup frames (dropped down under their boxes) and the
// wait overlay into PNG files in the folder given as argument 1, for a look by
// eye. Run it under an X server (xvfb-run -a) to get real fonts.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Bootstrap.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "support/TempAppDir.h"
#include "ui/common/TFrm_AA_OneQuery.h"
#include "ui/common/TFrm_AA_TwoQuery.h"
#include "ui/common/TFrm_WaitLoading1.h"

namespace {

// Runs the statements in list order over one connection and one query object. Both are locals and
// end with the function, so the seeding leaves no connection of its own open when main goes on to
// draw.
void Exec(const QString& def, const QStringList& statements) {
  plat::db::Connection connection(def);
  plat::db::Query query(connection);
  for (const QString& sql : statements) {
    query.SetSQL(sql);
    query.ExecSQL();
  }
}

// A form with a labelled popup edit whose drop-down carries `frame`.
struct Form {
  // The window is held by value and owns box and panel as Qt children, so the two raw pointers
  // need no delete. Members are destroyed after the destructor body, which is why the popup can
  // still be closed there.
  QWidget window;
  plat::ui::PopupEdit* box;
  QWidget* panel;
  explicit Form(const QString& label) {
    window.setWindowTitle(QStringLiteral("收入开单"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(label, &window));
    box = new plat::ui::PopupEdit(&window);
    layout->addWidget(box);
    layout->addStretch();
    panel = new QWidget(&window);
    // An explicitly hidden child stays hidden when its parent is shown, so the panel does not
    // appear inside the form before the drop-down.
    panel->hide();
    window.resize(640, 420);
    window.show();
    box->SetPopupControl(panel);
  }
  ~Form() { box->ClosePopup(); }  // the panel goes back to a window that is still whole
  // Makes the frame fill the panel without margins. Call it once per form, since a widget can
  // carry one layout.
  void Hold(QWidget* frame) {
    auto* l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(frame);
  }
};

// Drops the box down, waits for the rows, optionally types a search, and saves the popup. The
// caller must have connected InitPopup beforehand, because that handler is what opens the query.
template <class Frame>
bool Shoot(Form& form, Frame* frame, const QString& search, const QString& file) {
  form.box->DropDown();
  // qWaitFor keeps the event loop running while it polls and gives false if the load does not
  // finish in its default timeout.
  bool loaded = QTest::qWaitFor([frame] { return !frame->LoadPending(); });
  if (!search.isEmpty()) {
    frame->Edit1->insert(search);
    // The condition is tested before any waiting, so this relies on LoadPending already reporting
    // the search when insert returns.
    loaded &= QTest::qWaitFor([frame] { return !frame->LoadPending(); });
  }
  QTest::qWait(100);
  // window() gives the top-level widget the panel sits in at that moment, which is the popup
  // rather than the form. After a timed-out load the && stops here and no file is written.
  return loaded && form.panel->window()->grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  plat::ui::FixProcessFormats();
  plat::ui::ApplyApplicationLook();
  // The folder has to exist already: saving a pixmap creates no directories and returns false,
  // which ends in exit code 1.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

  testsupport::TempAppDir folder;
  auto& pool = plat::db::ConnectionPool::instance();
  pool.AddDefinition(QStringLiteral("shots"), folder.DataFile(), testsupport::FactoryPassword(), false);
  core::AppBaseDir = folder.Path();
  core::DbPoolName = QStringLiteral("shots");
  core::CurrentRightLevel = QStringLiteral("管理员权限");
  QStringList rows;
  const char* departments[] = {"财务部", "销售部", "采购部", "行政部",
                               "人事部", "仓储部", "技术部", "客服部"};
  // The name repeats every 8 rows and the number rises with each round: i = 10 gives id 11, the
  // third department with suffix 2, and code BM2.
  for (int i = 0; i < 40; ++i)
    rows << QStringLiteral("insert into aa_department (departmentid,name,namecode) values (%1,'%2%3','BM%3')")
                .arg(i + 1)
                .arg(QString::fromUtf8(departments[i % 8]))
                .arg(i / 8 + 1);
  const char* companies[] = {"北京华联商厦", "上海电力", "广州酒家", "深圳华强电子", "杭州娃哈哈"};
  // Codes are padded to three digits and names after the first five get the index as suffix: i = 5
  // gives DW006 and the first name followed by 5.
  for (int i = 0; i < 12; ++i)
    rows << QStringLiteral(
                "insert into aa_company (companyid,tablecode,name,namecode) values (%1,'DW%2','%3','X')")
                .arg(i + 1)
                .arg(i + 1, 3, 10, QLatin1Char('0'))
                .arg(QString::fromUtf8(companies[i % 5]) + (i >= 5 ? QString::number(i) : QString()));
  Exec(QStringLiteral("shots"), rows);

  bool ok = true;
  {
    Form form(QStringLiteral("业务部门："));
    auto* frame = new ui::TFrm_AA_OneQuery(form.panel);
    form.Hold(frame);
    // The handler holds the block's locals by reference, so the drop-down has to happen inside
    // this block, as it does in Shoot.
    QObject::connect(form.box, &plat::ui::PopupEdit::InitPopup, [&] {
      frame->OpenOneQuery(form.panel, form.box, QStringLiteral("aa_department"),
                          QStringLiteral("departmentid"), QStringLiteral("*"), QString());
    });
    ok &= Shoot(form, frame, QString(), out + QStringLiteral("/one_query.png"));
  }
  {
    Form form(QStringLiteral("往来单位："));
    auto* frame = new ui::TFrm_AA_TwoQuery(form.panel);
    form.Hold(frame);
    QObject::connect(form.box, &plat::ui::PopupEdit::InitPopup, [&] {
      frame->OpenTwoQuery(form.panel, form.box, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                          QStringLiteral("*"), QString());
    });
    // Five of the twelve seeded names contain this character (i = 0, 3, 5, 8 and 10), so the
    // picture shows a narrowed list.
    ok &= Shoot(form, frame, QStringLiteral("华"), out + QStringLiteral("/two_query.png"));
  }
  {
    QWidget list;
    list.setWindowTitle(QStringLiteral("往来单位目录"));
    auto* layout = new QVBoxLayout(&list);
    layout->addWidget(new plat::ui::DataGrid(&list));
    list.resize(800, 500);
    list.show();
    plat::ui::ShowWaitOverlay(&list, true, core::WaitTextLoading);
    QTest::qWait(1200);  // let the dots run a few steps
    ok &= list.grab().save(out + QStringLiteral("/wait_overlay.png"));
    plat::ui::ShowWaitOverlay(&list, false, QString());
  }
  {
    ui::TFrm_WaitLoading1 wait;
    wait.SetMessage(core::WaitTextSaving);
    wait.show();
    QTest::qWait(200);
    ok &= wait.grab().save(out + QStringLiteral("/wait_window.png"));
  }
  // The forms and their frames ended with their blocks, so the definition goes after its users and
  // while the folder object still exists.
  pool.RemoveDefinition(QStringLiteral("shots"));
  return ok ? 0 : 1;
}
