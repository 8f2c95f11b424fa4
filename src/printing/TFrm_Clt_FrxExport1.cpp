/*
 * Lets the user pick a print style, a file type and a folder, and hands the choices on through the
 * ExportPictures globals. The first showEvent starts LoadRecordThread, which queries the styles of
 * StyleKind and sends every widget change back as a posted step; Loaded is emitted in the last
 * one. BitBtn2Click stores the choices and closes the dialog. The caller has to set StyleKind
 * before showing the dialog and read the globals after it closes.
 */
#include "printing/TFrm_Clt_FrxExport1.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "printing/PictureExport.h"

namespace printing {
namespace {

using plat::ui::Prompt;

QComboBox* DropDown(const QString& name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(false);
  box->setMaxVisibleItems(50);
  return box;
}

}  // namespace

TFrm_Clt_FrxExport1::TFrm_Clt_FrxExport1(QWidget* owner) : QDialog(owner) {
  // Cleared here so that a confirmation left over from an earlier dialog cannot count for this
  // one.
  ExportPicturesOk = 0;
  RefuseCloseWhileBusy = true;
  setObjectName(QStringLiteral("Frm_Clt_FrxExport1"));
  setWindowTitle(QStringLiteral("导出打印图片"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Segoe UI"));
  font.setPointSize(9);
  setFont(font);
  resize(488, 282);

  auto* root = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(panel);
  BoxPrintStyle = DropDown(QStringLiteral("BoxPrintStyle"), panel);
  BoxExportStyle = DropDown(QStringLiteral("BoxExportStyle"), panel);
  // The order is part of the result: BitBtn2Click stores the index, not the text, so PDF is 1 and
  // XLSX is 7. Moving an entry changes what ExportPicturesStyle means to its reader.
  BoxExportStyle->addItems({QStringLiteral("JPG"), QStringLiteral("PDF"), QStringLiteral("PNG"),
                            QStringLiteral("BMP"), QStringLiteral("GIF"), QStringLiteral("TIF"),
                            QStringLiteral("XLS"), QStringLiteral("XLSX")});
  Edit_OldPath = new QLineEdit(panel);
  Edit_OldPath->setObjectName(QStringLiteral("Edit_OldPath"));
  // Typing is blocked, so the path changes only through the default set after loading and the
  // browse button, which checks its length.
  Edit_OldPath->setReadOnly(true);
  Edit_OldPath->setToolTip(QStringLiteral("*导出存放打印图片的路径"));
  QAction* browse =
      Edit_OldPath->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  browse->setObjectName(QStringLiteral("Edit_OldPathRightButton"));
  grid->addWidget(new QLabel(QStringLiteral("打印样式："), panel), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("导出类型："), panel), 0, 1);
  grid->addWidget(BoxPrintStyle, 1, 0);
  grid->addWidget(BoxExportStyle, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("导出路径："), panel), 2, 0, 1, 2);
  grid->addWidget(Edit_OldPath, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
  root->addWidget(panel, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtn2 = new QPushButton(QStringLiteral("确定(&O)"), this);
  BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  // Push buttons in a QDialog are auto-default unless told otherwise; this keeps BitBtn3 from
  // becoming the button that Enter presses.
  BitBtn3->setAutoDefault(false);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn3);
  root->addLayout(buttons);
  setTabOrder(BoxPrintStyle, BoxExportStyle);
  setTabOrder(BoxExportStyle, Edit_OldPath);
  setTabOrder(Edit_OldPath, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
  for (QWidget* w : {static_cast<QWidget*>(BoxPrintStyle), static_cast<QWidget*>(BoxExportStyle),
                     static_cast<QWidget*>(Edit_OldPath)})
    w->installEventFilter(this);

  connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_FrxExport1::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
  connect(browse, &QAction::triggered, this, &TFrm_Clt_FrxExport1::Edit_OldPathRightButtonClick);
}

TFrm_Clt_FrxExport1::~TFrm_Clt_FrxExport1() = default;

// Enter walks from style to type to path to BitBtn2. Returning true consumes the key; otherwise
// QDialog would also see it and could press its default button. Other keys take the normal way.
bool TFrm_Clt_FrxExport1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == BoxPrintStyle)
        BoxExportStyle->setFocus();
      else if (watched == BoxExportStyle)
        Edit_OldPath->setFocus();
      else if (watched == Edit_OldPath)
        BitBtn2->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrm_Clt_FrxExport1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can receive several show events; only the first may start the load, or a later one
  // would reset the choices.
  if (m_shown) return;
  m_shown = true;
  BoxExportStyle->setCurrentIndex(0);
  // Copied before the worker starts, so the query does not depend on the member while it runs.
  const int kind = StyleKind;
  plat::ui::TMyAnonymousProcedure(this, [this, kind](plat::ui::HandBack& back) {
    LoadRecordThread(back, kind);
  }).Start();
}

// QDialog sends Escape and the title bar's close button through reject as well, so this one check
// covers them together with BitBtn3.
void TFrm_Clt_FrxExport1::reject() {
  // The style list is still loading: the dialog stays until it is there.
  if (!CloseAllowed()) return;
  QDialog::reject();
}

// The steps are posted in the order they must appear: overlay on, list filled, overlay off. A
// failed query still reaches the last step, so the overlay does not stay and the folder gets its
// default.
void TFrm_Clt_FrxExport1::LoadRecordThread(plat::ui::HandBack& back, int kind) {
  back.Post([this] { plat::ui::ShowWaitOverlay(this, true, core::WaitTextLoading); });
  try {
    plat::db::MemTable loaded;
    core::OpenQueryToMemTable(&loaded, QStringLiteral("pr_printcfg"), QStringLiteral("printcfgid,stylename"),
                              QStringLiteral("defaultstyle,flag,curno asc"), QStringLiteral("printcfgid"),
                              QStringLiteral("flag=") + QString::number(kind));
    // The table is moved into the step, so the worker no longer touches it while the list is
    // filled. Each entry carries its printcfgid as item data, which BitBtn2Click reads back.
    back.Deliver(std::move(loaded), [this](plat::db::MemTable styles) {
      BoxPrintStyle->clear();
      if (styles.Active()) {
        for (styles.First(); !styles.Eof(); styles.Next())
          BoxPrintStyle->addItem(styles.FieldByName(QStringLiteral("stylename")).AsString(),
                                 styles.FieldByName(QStringLiteral("printcfgid")).AsInteger());
      }
      if (BoxPrintStyle->count() > 0) BoxPrintStyle->setCurrentIndex(0);
    });
  } catch (const plat::ui::StepDropped&) {
    // Passed on rather than swallowed, so that no further step is posted once one was dropped.
    throw;
  } catch (...) {
    // A failed query is in the error log; the dialog stays usable.
  }
  back.Post([this] {
    plat::ui::ShowWaitOverlay(this, false, QString());
    Edit_OldPath->setText(core::AppBaseDir.Get() + QStringLiteral("/导出打印图片/"));
    Edit_OldPath->setFocus();
    Edit_OldPath->setCursorPosition(Edit_OldPath->text().size());
    emit Loaded();
  });
}

void TFrm_Clt_FrxExport1::Edit_OldPathRightButtonClick() {
  const QString path = Prompt::PickFolder(QStringLiteral("请选择导出路径："), Edit_OldPath->text());
  // An empty result leaves the previous path in place.
  if (path.isEmpty()) {
    Prompt::Info(QStringLiteral("导出路径不能为空，请重新选择！"));
    return;
  }
  // Measured before the slash is added: a path of 500 characters passes and is stored with 501.
  if (path.size() > 500) {
    Prompt::Info(QStringLiteral("导出路径太长，请重新选择！"));
    return;
  }
  Edit_OldPath->setText(path + QStringLiteral("/"));
  Edit_OldPath->setFocus();
  Edit_OldPath->setCursorPosition(Edit_OldPath->text().size());
}

// When no style is in the list the globals stay as they were and ExportPicturesOk stays 0, yet the
// dialog is still accepted. Callers must therefore test ExportPicturesOk, not the dialog result.
void TFrm_Clt_FrxExport1::BitBtn2Click() {
  const QString folder = Edit_OldPath->text();
  if (folder.isEmpty()) {
    Prompt::Info(QStringLiteral("导出路径不能为空，请重新选择！"));
    Edit_OldPath->setFocus();
    return;
  }
  if (BoxPrintStyle->count() > 0 && BoxExportStyle->count() > 0) {
    ExportPicturesPrintCfgId = BoxPrintStyle->currentData().toInt();
    ExportPicturesStyle = BoxExportStyle->currentIndex();
    ExportPicturesFolder = folder;
    ExportPicturesOk = 1;
  }
  accept();
}

}  // namespace printing

#include "moc_TFrm_Clt_FrxExport1.cpp"
