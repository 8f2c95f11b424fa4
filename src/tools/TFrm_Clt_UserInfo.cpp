/*
 * Edits one company record in a modal dialog, with loading and saving done on workers. The first
 * showing starts a load; the worker fills m_loaded and a step on the window thread moves it into
 * FDM_Edit1 and the boxes. Saving checks the name, copies the boxes into m_info and writes them
 * with the key remembered from the load. m_busy covers both jobs: it blocks a second start and
 * holds the dialog open until the closing step of the job clears it. A successful save ends the
 * dialog, while a failed one leaves it open for another try.
 */
#include "tools/TFrm_Clt_UserInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "app/WindowHooks.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/SaveFailure.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/TextLinks.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace tools {
namespace {

const QSize kUserInfoButtonSize(140, 40);

const QString kNameRequired = QStringLiteral("公司名称不能为空，请重新输入！");
const QString kNameFactory = QStringLiteral("请正确填写您的公司或个人信息！");

using UserInfoOverlay = plat::ui::TMySyncProcedure3<bool, QString, int>;

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// QLineEdit applies the maximum length to text set by code as well as to typing, so a longer
// stored value is cut when it is shown.
QLineEdit* MakeEdit(QWidget* parent, const QString& name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  return edit;
}

}  // namespace

TFrm_Clt_UserInfo::TFrm_Clt_UserInfo(QWidget* owner) : GuardedDialog(owner, kFixedSizeFlags) {
  setObjectName(QStringLiteral("Frm_Clt_UserInfo"));
  setWindowTitle(QStringLiteral("公司信息"));
  setModal(true);
  // Until the first company dialog has closed it is a window of its own in the
  // middle of the screen; later ones belong to the main window.
  if (owner == nullptr && !core::FirstCompanyInfoPending.load() && app::MainWindowInstance() != nullptr) {
    // The flags must be passed along: setParent with a parent alone clears the window flags and
    // would turn the dialog into a child embedded in the main window.
    setParent(app::MainWindowInstance(), windowFlags());
  }

  GridPanel1 = new QWidget(this);
  GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
  Label4 = MakeLabel(GridPanel1, QStringLiteral("Label4"), QStringLiteral("公司名称："));
  Label4->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  Edit3 = MakeEdit(GridPanel1, QStringLiteral("Edit3"), 200);
  Edit3->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  Edit1 = MakeEdit(GridPanel1, QStringLiteral("Edit1"), 50);
  Edit2 = MakeEdit(GridPanel1, QStringLiteral("Edit2"), 100);
  Edit4 = MakeEdit(GridPanel1, QStringLiteral("Edit4"), 50);
  Edit5 = MakeEdit(GridPanel1, QStringLiteral("Edit5"), 10);
  Edit6 = MakeEdit(GridPanel1, QStringLiteral("Edit6"), 100);
  Memo1 = new QTextEdit(GridPanel1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  // The profile is loaded and saved as plain text, so formatting from pasted text is not accepted,
  // as it would be lost on saving.
  Memo1->setAcceptRichText(false);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  plat::ui::ShowTextLinks(Memo1);

  Panel1 = new QWidget(GridPanel1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  BitBtn2 = DialogButton(Panel1, QStringLiteral("BitBtn2"), QStringLiteral("保存(&S)"), kUserInfoButtonSize);
  BitBtn1 = DialogButton(Panel1, QStringLiteral("BitBtn1"), QStringLiteral("退出(&C)"), kUserInfoButtonSize);
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(BitBtn2);
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);

  // Labels take two columns and boxes the columns after them; the name, address and profile boxes
  // span six columns to the right edge. The even rows between the fields stay empty.
  auto* grid = new QGridLayout(GridPanel1);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(10);
  const int widths[] = {0, 90, 110, 110, 10, 100, 110, 110, 10};
  for (int c = 0; c < 9; ++c) grid->setColumnMinimumWidth(c, widths[c]);
  grid->addWidget(Label4, 1, 0, 1, 2);
  grid->addWidget(Edit3, 1, 2, 1, 6);
  grid->addWidget(MakeLabel(GridPanel1, QStringLiteral("Label1"), QStringLiteral("联系人：")), 3, 0, 1, 2);
  grid->addWidget(Edit1, 3, 2, 1, 2);
  grid->addWidget(MakeLabel(GridPanel1, QStringLiteral("Label2"), QStringLiteral("联系电话：")), 3, 4, 1, 2);
  grid->addWidget(Edit2, 3, 6, 1, 2);
  grid->addWidget(MakeLabel(GridPanel1, QStringLiteral("Label3"), QStringLiteral("传真：")), 5, 0, 1, 2);
  grid->addWidget(Edit4, 5, 2, 1, 2);
  grid->addWidget(MakeLabel(GridPanel1, QStringLiteral("Label5"), QStringLiteral("邮编：")), 5, 4, 1, 2);
  grid->addWidget(Edit5, 5, 6, 1, 2);
  grid->addWidget(MakeLabel(GridPanel1, QStringLiteral("Label6"), QStringLiteral("地址：")), 7, 0, 1, 2);
  grid->addWidget(Edit6, 7, 2, 1, 6);
  QLabel* profile = MakeLabel(GridPanel1, QStringLiteral("Label8"), QStringLiteral("公司简介："));
  // The profile box is six rows high, so its label is moved to the top to stand beside the first
  // line.
  profile->setAlignment(Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(profile, 9, 0, 6, 2);
  grid->addWidget(Memo1, 9, 2, 6, 6);
  grid->addWidget(Panel1, 17, 5, 1, 3);
  grid->setRowMinimumHeight(0, 4);
  grid->setRowMinimumHeight(16, 4);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(GridPanel1);

  // The order follows the screen and not the numbers in the names: Edit3 comes first. eventFilter
  // repeats the same chain for the Enter key, so a change here belongs there too.
  setTabOrder(Edit3, Edit1);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit4);
  setTabOrder(Edit4, Edit5);
  setTabOrder(Edit5, Edit6);
  setTabOrder(Edit6, Memo1);
  setTabOrder(Memo1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn1);
  // Memo1 is left out on purpose of the filter's job: Enter there has to start a new line.
  for (QLineEdit* edit : {Edit3, Edit1, Edit2, Edit4, Edit5, Edit6}) edit->installEventFilter(this);

  connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_UserInfo::StartSaveRecord);
  // This is an ordinary close request, so it is refused while HoldsOpen reports a running load or
  // save.
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
  setFixedSize(654, 421);
}

// Has to be called before the dialog is shown, because setWindowFlags hides a visible window. With
// CustomizeWindowHint only the hints named here apply, so there is a title but no close box.
void TFrm_Clt_UserInfo::ShowAsStartupPrompt() {
  setWindowTitle(QStringLiteral("请填写您的公司或个人信息"));
  BitBtn1->setText(QStringLiteral("下次再说(&C)"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

// Loads at the first showing only; a later show event would otherwise overwrite what the user has
// typed.
void TFrm_Clt_UserInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

void TFrm_Clt_UserInfo::FormShow() { StartLoadRecord(); }

// Lets Enter walk through the line edits like Tab. Both the main key and the one on the number pad
// count.
bool TFrm_Clt_UserInfo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      QWidget* next = nullptr;
      if (watched == Edit3) next = Edit1;
      if (watched == Edit1) next = Edit2;
      if (watched == Edit2) next = Edit4;
      if (watched == Edit4) next = Edit5;
      if (watched == Edit5) next = Edit6;
      if (watched == Edit6) next = Memo1;
      if (next != nullptr) {
        // Returning true keeps the key from the dialog, where Enter would press the default
        // button.
        next->setFocus();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- load ---------------------------------------------------------------------------------

void TFrm_Clt_UserInfo::StartLoadRecord() {
  // A request made while a load or save is under way is dropped, not queued. The flag is set
  // before the worker starts, so a second click cannot slip in between.
  if (m_busy) return;
  m_busy = true;
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_UserInfo::LoadRecordThread).Start();
}

// The worker itself touches only m_loaded; everything on widgets goes through the synchronised
// steps, in this order. EndLoad comes last, so the dialog stays busy until the record is shown and
// the overlay is gone.
void TFrm_Clt_UserInfo::LoadRecordThread() {
  UserInfoOverlay(this, &TFrm_Clt_UserInfo::ShowWaitOverlayForEdit, true, core::WaitTextLoading, 0).Sync();
  // A failed read is logged ("A_10000") and leaves the boxes empty.
  core::OpenQueryToMemTable(&m_loaded, QStringLiteral("xt_userinfo"), QStringLiteral("*"),
                            QStringLiteral("userinfoid asc"), QStringLiteral("userinfoid"), QString());
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_UserInfo::ShowRecord).Sync();
  UserInfoOverlay(this, &TFrm_Clt_UserInfo::ShowWaitOverlayForEdit, false, QString(), 1).Sync();
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_UserInfo::EndLoad).Sync();
}

void TFrm_Clt_UserInfo::ShowRecord() {
  // The worker's table is moved, not copied, into the one the window uses, so m_loaded is free for
  // the next read.
  FDM_Edit1.TakeData(std::move(m_loaded));
  // 0 stands for no stored row. Set before the early return, it makes a save after an empty or
  // failed read carry no old key.
  m_loadedId = 0;
  if (!FDM_Edit1.Active() || FDM_Edit1.IsEmpty()) return;
  // The query sorted by userinfoid ascending, so the first row is the one with the lowest key, and
  // saving goes back to that same row.
  FDM_Edit1.First();
  m_loadedId = FDM_Edit1.FieldByName(QStringLiteral("userinfoid")).AsInteger();
  // The factory name is never offered: it would only be refused on saving.
  const QString stored = FDM_Edit1.FieldByName(QStringLiteral("username")).AsString();
  // The test is a case-sensitive search anywhere in the name. The box is then empty, and saving is
  // refused until a name is entered.
  Edit3->setText(stored.contains(kFactoryCompanyWord) ? QString() : stored);
  Edit1->setText(FDM_Edit1.FieldByName(QStringLiteral("linkman")).AsString());
  Edit2->setText(FDM_Edit1.FieldByName(QStringLiteral("phone")).AsString());
  Edit4->setText(FDM_Edit1.FieldByName(QStringLiteral("fax")).AsString());
  Edit5->setText(FDM_Edit1.FieldByName(QStringLiteral("zip")).AsString());
  Edit6->setText(FDM_Edit1.FieldByName(QStringLiteral("adr")).AsString());
  Memo1->setPlainText(FDM_Edit1.FieldByName(QStringLiteral("remark")).AsString());
}

// Clears the flag that StartLoadRecord set; without this step neither saving nor closing would be
// possible.
void TFrm_Clt_UserInfo::EndLoad() {
  m_busy = false;
  ++m_loads;
}

// ---- save ---------------------------------------------------------------------------------

void TFrm_Clt_UserInfo::StartSaveRecord() {
  if (m_busy) return;
  const QString name = Edit3->text();
  // The empty name is tested first, so it gets its own message. Either refusal happens before
  // m_busy is set, so the dialog stays usable and the cursor goes to the name box.
  const QString refusal = name.isEmpty()                       ? kNameRequired
                          : name.contains(kFactoryCompanyWord) ? kNameFactory
                                                               : QString();
  if (!refusal.isEmpty()) {
    plat::ui::Prompt::Info(refusal);
    Edit3->setFocus();
    return;
  }
  m_busy = true;
  // The worker gets a copy of the boxes and never reads the widgets. The values are assigned by
  // position: name, contact, phone, fax, zip, address, profile. Edit3 therefore leads, and the
  // order must match the fields of CompanyInfo.
  m_info = {Edit3->text(), Edit1->text(), Edit2->text(),       Edit4->text(),
            Edit5->text(), Edit6->text(), Memo1->toPlainText()};
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_UserInfo::SaveRecordThread).Start();
}

// An empty result means saved; any other text is the message to show. The two outcomes part below:
// a failure returns to the open dialog, a success closes it.
void TFrm_Clt_UserInfo::SaveRecordThread() {
  UserInfoOverlay(this, &TFrm_Clt_UserInfo::ShowWaitOverlayForEdit, true, core::WaitTextSaving, 0).Sync();
  QString result;
  try {
    result = SaveCompanyInfo(m_info, m_loadedId);
  } catch (const plat::ui::StepDropped&) {
    // A dropped step is not a failed save, so it is passed on before the general handler could log
    // it and turn it into a message.
    throw;
  } catch (const std::exception& e) {
    result = core::LoggedSaveFailure(core::kErrorCodeUpdate, e);
  }
  using Box = plat::ui::TMySyncProcedure1<QString>;
  if (!result.isEmpty()) {
    // On failure the overlay goes first, with focus back on the name box, then the message is
    // shown. EndSave follows last and allows the next try with the boxes unchanged.
    UserInfoOverlay(this, &TFrm_Clt_UserInfo::ShowWaitOverlayForEdit, false, QString(), 1).Sync();
    Box(this, &TFrm_Clt_UserInfo::ShowInfoBox, result).Sync();
    plat::ui::TMySyncProcedure(this, &TFrm_Clt_UserInfo::EndSave).Sync();
    return;
  }
  // Focus 0 leaves the cursor alone, as the dialog is about to close.
  UserInfoOverlay(this, &TFrm_Clt_UserInfo::ShowWaitOverlayForEdit, false, QString(), 0).Sync();
  if (ShowSaveSuccess != 0) Box(this, &TFrm_Clt_UserInfo::ShowInfoBox, QStringLiteral("保存成功！")).Sync();
  // Set before the closing step, because the opener reads it as soon as the modal run has
  // returned.
  InfoSaved = 1;
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_UserInfo::CloseFormSync).Sync();
}

// The focus value counts only when the overlay is taken down: 1 puts the cursor behind the last
// character of the company name, 0 changes nothing.
void TFrm_Clt_UserInfo::ShowWaitOverlayForEdit(bool show, QString text, int focus) {
  plat::ui::ShowWaitOverlay(this, show, text);
  if (!show && focus == 1) {
    Edit3->setFocus();
    Edit3->setCursorPosition(Edit3->text().size());
  }
}

void TFrm_Clt_UserInfo::ShowInfoBox(QString text) { plat::ui::Prompt::Info(text); }

void TFrm_Clt_UserInfo::EndSave() {
  m_busy = false;
  ++m_saves;
}

// Ends the modal run directly: a close request is refused while the worker,
// which calls this, still runs.
void TFrm_Clt_UserInfo::CloseFormSync() {
  // EndSave clears m_busy before done is called, so the dialog no longer counts as held open.
  // Closing is called explicitly to clear the first-dialog flag on this path.
  EndSave();
  Closing();
  done(QDialog::Accepted);
}

// ---- closing ------------------------------------------------------------------------------

void TFrm_Clt_UserInfo::Closing() {
  // Reached both from a rejected dialog and from a successful save. m_closed makes the second call
  // do nothing, so a flag set again later is not cleared by this dialog.
  if (m_closed) return;
  m_closed = true;
  core::FirstCompanyInfoPending = false;
}

}  // namespace tools

#include "moc_TFrm_Clt_UserInfo.cpp"
