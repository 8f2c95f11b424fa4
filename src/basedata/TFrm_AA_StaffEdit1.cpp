/*
 * Drives the staff editor from opening to saving. FormShow settles StaffId and then starts
 * separate loads for the record, the rights and the label captions; the rights and label workers
 * hand their tables to the window through HandBack. Saving has two halves: PrepareSave gathers the
 * window's contents into m_saveRequest, and SaveRecord executes that request without reading any
 * input field. ReloadSavedRecord then depends on the StaffId the save left behind. OpenStaffEditor
 * runs the window modally, and a small factory lets staff lookup fields open it for a new entry.
 */
#include "basedata/TFrm_AA_StaffEdit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "basedata/StaffRightsGrid.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/LabelCaptions.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "records/SaveEngine.h"
#include "ui/common/EnterKey.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/LookupEditors.h"
#include "ui/common/TFrm_AA_OneQuery.h"

namespace basedata {
namespace {

// Names the grid whose stored layout also supplies the captions of this editor's labels.
const QString kLabelGrid = QStringLiteral("员工目录主项");

// Reads a column as display text. A missing column and a null value both come back empty, so
// callers cannot tell them apart. Dates are written year first, which is the form SetDateText
// parses.
QString FieldText(plat::db::MemTable& table, const char* column) {
  plat::db::Field* field = table.FindField(QString::fromLatin1(column));
  if (field == nullptr) return QString();
  const QVariant value = field->Value();
  if (!value.isValid() || value.isNull()) return QString();
  if (value.typeId() == QMetaType::QDateTime)
    return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (value.typeId() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
  return value.toString();
}

// A missing column or a null value counts as not set.
bool FieldFlag(plat::db::MemTable& table, const char* column) {
  plat::db::Field* field = table.FindField(QString::fromLatin1(column));
  return field != nullptr && field->Value().isValid() && field->AsBoolean();
}

// Identity rows for every label: a label that no layout row names keeps its caption.
void AddIdentityRows(QWidget* container, QVector<plat::ui::LabelCaptionRow>& rows) {
  for (QLabel* label : container->findChildren<QLabel*>()) {
    QString text = label->text();
    // Only captions ending in the full-width colon take part, and the colon is cut off before
    // pairing: "电话：" yields the row 电话, 电话.
    if (!text.endsWith(QStringLiteral("："))) continue;
    text.chop(1);
    rows.append({text, text});
  }
}

}  // namespace

TFrm_AA_StaffEdit1::~TFrm_AA_StaffEdit1() = default;

void TFrm_AA_StaffEdit1::FormShow() {
  EnableSaveButtons(core::RightCode(3, core::kRightAdd), core::RightCode(3, core::kRightModify));
  Box_EDU->clear();
  Box_EDU->addItems({QStringLiteral("小学"), QStringLiteral("中学"), QStringLiteral("高中"),
                     QStringLiteral("技校"), QStringLiteral("中专"), QStringLiteral("大专"),
                     QStringLiteral("本科"), QStringLiteral("硕士"), QStringLiteral("博士"),
                     QStringLiteral("其它")});
  // Filling an empty combo box makes its first item current, so the index is reset to keep 小学 from
  // appearing as a chosen value.
  Box_EDU->setCurrentIndex(-1);
  // Must come before the loads, because the rights worker asks for StaffId to select its rows.
  StaffId = RecordIdFromOwner(QStringLiteral("staffid"));
  PageControl1->setCurrentIndex(0);
  StartLoadRecord();
  StartLoadRights();
  StartLoadLabels();
  // Without the add right on module 26, and unless the user is an administrator, CB_GLY is locked
  // and the second tab hidden. The loads above have started either way, so FDM_Right can still be
  // filled for the save.
  if (core::HasRight(core::RightCode(26, core::kRightAdd)) || core::IsAdministrator()) return;
  CB_GLY->setEnabled(false);
  PageControl1->setTabVisible(1, false);
}

// ---- record ----------------------------------------------------------------------------------

QString TFrm_AA_StaffEdit1::DateText(const QDateEdit* edit) {
  // kNoDate stands for an empty date in the edits and is sent as "0000-00-00". SetDateText turns
  // that text back into kNoDate, since it does not parse as a valid date.
  return edit->date() <= kNoDate ? QStringLiteral("0000-00-00")
                                 : edit->date().toString(QStringLiteral("yyyy-MM-dd"));
}

void TFrm_AA_StaffEdit1::SetDateText(QDateEdit* edit, const QString& text) {
  // Only the first ten characters count, so "1990-03-07 00:00:00" is read as 1990-03-07. Text that
  // is no date, the empty text included, gives kNoDate.
  const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
  edit->setDate(date.isValid() ? date : kNoDate);
}

// Mode 0 sets up a blank entry from the presets; any other mode shows the row in FDM_Edit1, which
// must have been loaded by then.
void TFrm_AA_StaffEdit1::ShowRecord(int mode) {
  if (mode == 0) {
    StaffId = 0;
    Edit1->setText(PresetStaffName);
    // The name preset serves one entry only, so a further new entry starts without a name. The
    // department preset is kept and fills each new entry.
    PresetStaffName.clear();
    for (QLineEdit* edit :
         {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, Edit14})
      edit->clear();
    Box_Sex->setCurrentIndex(-1);
    Box_Sex->setEditText(QString());
    Box_EDU->setCurrentIndex(-1);
    Box_EDU->setEditText(QString());
    Memo1->clear();
    Box_Department->SetTag(0);
    Box_Department->SetText(PresetDepartmentName);
    CB_LZ->setChecked(false);
    // Unless the operator changes the boxes, a new entry is sent with loginflag and jbr_flag as 1
    // and with useflag and gly_flag as 0.
    CB_DL->setChecked(true);
    CB_JBR->setChecked(true);
    CB_GLY->setChecked(false);
    for (QDateEdit* date : {Edit_D1, Edit_D2, Edit_D3}) date->setDate(kNoDate);
    LB_UpdateLog->hide();
    return;
  }
  // Stops before any field is touched, so a failed load is not presented as a record with empty
  // fields.
  if (!FDM_Edit1.Active()) throw plat::AppException(QStringLiteral("the staff record is not loaded"));
  Edit1->setText(FieldText(FDM_Edit1, "name"));
  Edit2->setText(FieldText(FDM_Edit1, "namecode"));
  Edit3->setText(FieldText(FDM_Edit1, "tablecode"));
  Edit4->setText(FieldText(FDM_Edit1, "phone"));
  Box_Sex->setEditText(FieldText(FDM_Edit1, "sex"));
  Edit5->setText(FieldText(FDM_Edit1, "place"));
  Box_EDU->setEditText(FieldText(FDM_Edit1, "education"));
  Edit6->setText(FieldText(FDM_Edit1, "professional"));
  Edit7->setText(FieldText(FDM_Edit1, "school"));
  Edit8->setText(FieldText(FDM_Edit1, "job"));
  // Only the text is set here, because ShownValues sends the department by its name and not by the
  // box's tag.
  Box_Department->SetText(FieldText(FDM_Edit1, "department_name"));
  Edit9->setText(FieldText(FDM_Edit1, "idcard"));
  Edit10->setText(FieldText(FDM_Edit1, "zip"));
  Edit11->setText(FieldText(FDM_Edit1, "adr"));
  Edit12->setText(FieldText(FDM_Edit1, "wxcode"));
  Edit13->setText(FieldText(FDM_Edit1, "e_mail"));
  Edit14->setText(FieldText(FDM_Edit1, "qq"));
  Memo1->setPlainText(FieldText(FDM_Edit1, "remark"));
  const std::pair<QDateEdit*, const char*> dates[] = {
      {Edit_D1, "birthday"}, {Edit_D2, "entrydate"}, {Edit_D3, "leavedate"}};
  for (const auto& [edit, column] : dates) {
    const QString text = FieldText(FDM_Edit1, column);
    if (!text.isEmpty()) SetDateText(edit, text);
  }
  CB_LZ->setChecked(FieldFlag(FDM_Edit1, "useflag"));
  CB_DL->setChecked(FieldFlag(FDM_Edit1, "loginflag"));
  CB_JBR->setChecked(FieldFlag(FDM_Edit1, "jbr_flag"));
  CB_GLY->setChecked(FieldFlag(FDM_Edit1, "gly_flag"));
  LB_UpdateLog->setText(FieldText(FDM_Edit1, "updateop") + QStringLiteral("最后更新于") +
                        FieldText(FDM_Edit1, "updatetime"));
}

void TFrm_AA_StaffEdit1::Edit1Exit() { FillEmptyNameCode(); }

void TFrm_AA_StaffEdit1::Edit2Exit() { FillEmptyNameCode(); }

// Cuts the birthday out of an identity number by its length. With 18 characters, "19900307" from
// the seventh on gives 1990-03-07; with 15 the year has two digits, so "900307" gets "19" in front
// and gives the same day. Another length, or digits that form no real day such as month 13,
// returns an invalid date.
QDate TFrm_AA_StaffEdit1::BirthdayFromIdCard(const QString& idCard) {
  const QString t = idCard.trimmed();
  QString year, month, day;
  if (t.size() == 18) {
    year = t.mid(6, 4);
    month = t.mid(10, 2);
    day = t.mid(12, 2);
  } else if (t.size() == 15) {
    year = QStringLiteral("19") + t.mid(6, 2);
    month = t.mid(8, 2);
    day = t.mid(10, 2);
  } else {
    return QDate();
  }
  return QDate::fromString(year + QLatin1Char('-') + month + QLatin1Char('-') + day,
                           QStringLiteral("yyyy-MM-dd"));
}

void TFrm_AA_StaffEdit1::Edit9Exit() {
  const QDate birthday = BirthdayFromIdCard(Edit9->text());
  // An unreadable number leaves the birthday as it stands, while a valid one replaces whatever the
  // edit held. The test against kNoDate keeps a number from setting the date that means empty.
  if (birthday.isValid() && birthday > kNoDate) Edit_D1->setDate(birthday);
}

// Gives the field that Enter moves to. The editable combo boxes appear twice because the key press
// may reach either the box or its inner line edit. Memo1 is only a target, so Enter there is not
// redirected and can start a new line. A widget outside the chain returns null and its key goes on
// to the base class.
QWidget* TFrm_AA_StaffEdit1::NextInChain(QObject* watched) const {
  const std::pair<QObject*, QWidget*> chain[] = {{Edit1, Edit2},
                                                 {Edit2, Edit3},
                                                 {Edit3, Edit4},
                                                 {Edit_D1, Box_Sex},
                                                 {Box_Sex, Edit5},
                                                 {Box_Sex->lineEdit(), Edit5},
                                                 {Edit5, Box_EDU},
                                                 {Box_EDU, Edit6},
                                                 {Box_EDU->lineEdit(), Edit6},
                                                 {Edit6, Edit7},
                                                 {Edit7, Edit8},
                                                 {Edit8, Box_Department->Edit()},
                                                 {Box_Department->Edit(), Edit_D2},
                                                 {Edit_D2, Edit_D3},
                                                 {Edit_D3, Edit9},
                                                 {Edit9, Edit10},
                                                 {Edit10, Edit11},
                                                 {Edit11, Edit12},
                                                 {Edit12, Edit13},
                                                 {Edit13, Edit14},
                                                 {Edit14, Memo1}};
  for (const auto& [from, to] : chain)
    if (from == watched) return to;
  return nullptr;
}

bool TFrm_AA_StaffEdit1::eventFilter(QObject* watched, QEvent* event) {
  // Leaving a field runs its follow-up, but the event is not consumed: it falls through to the
  // base class, so the widget still handles its own loss of focus.
  if (event->type() == QEvent::FocusOut) {
    if (watched == Edit1) Edit1Exit();
    if (watched == Edit2) Edit2Exit();
    if (watched == Edit9) Edit9Exit();
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* date = qobject_cast<QDateEdit*>(watched);
    if (date != nullptr && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
      date->setDate(kNoDate);  // Delete empties a date
      // Consumed, so the date edit does not go on to delete a digit in its current section.
      return true;
    }
    if (ui::IsEnterKeyPress(event)) {
      // The step from Edit4 has its own branch because the first tab must be in front before
      // Edit_D1 can take the focus; a widget on a hidden page would not receive it.
      if (watched == Edit4) {
        PageControl1->setCurrentIndex(0);
        Edit_D1->setFocus();
        return true;
      }
      if (QWidget* next = NextInChain(watched)) {
        next->setFocus();
        return true;
      }
    }
  }
  return ui::EditorForm::eventFilter(watched, event);
}

QList<ui::RequiredField> TFrm_AA_StaffEdit1::RequiredFields() const {
  return {{Edit1, QString(), Label11, true, false}, {Edit3, QString(), Label1, true, true}};
}

// Collects the window's contents keyed by database column, with every value as text: flags as "1"
// or "0", empty dates as "0000-00-00". The column names have to match those ShowRecord reads, so a
// new field must be added in both places.
StaffValues TFrm_AA_StaffEdit1::ShownValues() const {
  StaffValues values;
  const std::pair<const char*, QString> texts[] = {{"name", Edit1->text()},
                                                   {"namecode", Edit2->text()},
                                                   {"tablecode", Edit3->text()},
                                                   {"phone", Edit4->text()},
                                                   {"sex", Box_Sex->currentText()},
                                                   {"place", Edit5->text()},
                                                   {"education", Box_EDU->currentText()},
                                                   {"professional", Edit6->text()},
                                                   {"school", Edit7->text()},
                                                   {"job", Edit8->text()},
                                                   {"department_name", Box_Department->Text()},
                                                   {"idcard", Edit9->text()},
                                                   {"zip", Edit10->text()},
                                                   {"adr", Edit11->text()},
                                                   {"wxcode", Edit12->text()},
                                                   {"e_mail", Edit13->text()},
                                                   {"qq", Edit14->text()},
                                                   {"remark", Memo1->toPlainText()},
                                                   {"birthday", DateText(Edit_D1)},
                                                   {"entrydate", DateText(Edit_D2)},
                                                   {"leavedate", DateText(Edit_D3)}};
  for (const auto& [column, value] : texts) values.insert(QString::fromLatin1(column), value);
  const std::pair<const char*, const QCheckBox*> flags[] = {
      {"useflag", CB_LZ}, {"loginflag", CB_DL}, {"jbr_flag", CB_JBR}, {"gly_flag", CB_GLY}};
  for (const auto& [column, box] : flags)
    values.insert(QString::fromLatin1(column), box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  return values;
}

void TFrm_AA_StaffEdit1::PrepareSave() {
  // Everything the save sends is taken from the window here, on its own thread.
  if (RightMarks.CountRightChanges() && FDM_Right.Active()) RightMarks.StageRightChanges(FDM_Right);
  StaffSaveRequest request;
  request.saveMode = SaveMode;
  // In mode 2 the id is taken afresh from the owner's list, and StaffId is updated with it so that
  // the later reload reads the same row.
  if (SaveMode == 2) StaffId = RecordIdFromOwner(QStringLiteral("staffid"));
  request.staffId = StaffId;
  request.shown = ShownValues();
  // The values as loaded travel beside the shown ones, so the builder has both states of the
  // record at hand.
  request.loaded = LoadedStaffValues(FDM_Edit1);
  request.operatorName = core::CurrentStaffName;
  // Kept with the request, so SaveRecord goes by the mode the request was built for even if
  // SaveMode changes in between.
  m_saveMode = SaveMode;
  // Built last, because StageRightChanges above must have written the changed marks into FDM_Right
  // first; staged later, they would be missing from the request. If the rights were not loaded, a
  // null pointer is passed in place of the table.
  m_saveRequest = BuildStaffSaveRequest(request, FDM_Right.Active() ? &FDM_Right : nullptr);
}

QString TFrm_AA_StaffEdit1::SaveRecord() {
  const records::SaveReply reply = records::ExecuteSave(m_saveRequest);
  // Outside mode 2 the key comes from the reply, which is how a newly added record gets the id
  // that ReloadSavedRecord filters on. In mode 2 the id set by PrepareSave stays.
  if (m_saveMode != 2) StaffId = reply.m_pkid;
  return reply.msg;
}

// Refills FDM_Edit1 with the row as stored. That table is also where PrepareSave takes its loaded
// values from, so the next save starts from the stored state and not from the earlier one.
void TFrm_AA_StaffEdit1::ReloadSavedRecord() {
  core::OpenQueryToMemTable(&FDM_Edit1, QStringLiteral("aa_staff a"), QStringLiteral("*"),
                            QStringLiteral("staffid asc"), QStringLiteral("staffid"),
                            QStringLiteral("staffid=") + QString::number(StaffId));
}

// ---- rights and labels ---------------------------------------------------------------------------

void TFrm_AA_StaffEdit1::StartLoadRights() {
  // Set before the worker starts, so there is no moment at which a load is under way but not
  // marked. The worker's last step clears it.
  m_rightsLoading = true;
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_StaffEdit1::LoadRightsThread).Start();
}

void TFrm_AA_StaffEdit1::LoadRightsThread(plat::ui::HandBack& back) {
  // Reads StaffId and clears the grid in a single step on the window's side, so the worker holds
  // its own copy of the id before it queries.
  const int staffId = back.Ask(
      [this] {
        AID_Right->show();
        AID_Right->SetAnimate(true);
        StringGrid1->ResetRightsGrid();
        return StaffId;
      },
      0);
  // Holds a failure back until the indicator has been stopped. Rethrowing inside the catch would
  // skip the step that hides AID_Right and clears m_rightsLoading.
  std::exception_ptr failure;
  try {
    plat::db::MemTable loaded;
    core::OpenQueryToMemTable(&loaded, QStringLiteral("xt_authoritydetail"), QStringLiteral("*"),
                              QStringLiteral("tablecode asc"), QStringLiteral("authoritydetailid"),
                              QStringLiteral("staffid=") + QString::number(staffId));
    // The table is moved into the step, so the worker has no further hold on the rows. The order
    // inside matters: FDM_Right takes the data first, then the marks are read from it, and only
    // then is the group shown.
    back.Deliver(std::move(loaded), [this](plat::db::MemTable rows) {
      if (!rows.Active()) return;  // logged; the grid keeps its module names only
      FDM_Right.TakeData(std::move(rows));
      RightMarks.Load(FDM_Right);
      StringGrid1->ShowRightsGroup(PageControl1->width());
    });
  } catch (const plat::ui::StepDropped&) {
    // Passed on at once, which also skips the closing step below; other failures are kept until
    // that step has been posted.
    throw;
  } catch (...) {
    failure = std::current_exception();  // the grid stays as far as it got
  }
  back.Post([this] {
    AID_Right->SetAnimate(false);
    AID_Right->hide();
    m_rightsLoading = false;
  });
  if (failure) std::rethrow_exception(failure);  // for the worker helper's log
}

void TFrm_AA_StaffEdit1::StartLoadLabels() {
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_StaffEdit1::LoadLabelsThread).Start();
}

void TFrm_AA_StaffEdit1::LoadLabelsThread(plat::ui::HandBack& back) {
  back.Post([this] {
    AID_Label->show();
    AID_Label->SetAnimate(true);
  });
  std::exception_ptr failure;
  try {
    plat::db::MemTable loaded;
    ui::LoadLabelConfig(kLabelGrid, &loaded);
    back.Deliver(std::move(loaded), [this](plat::db::MemTable config) {
      QVector<plat::ui::LabelCaptionRow> rows = plat::ui::LabelCaptionRowsOf(config);
      for (QWidget* panel : {static_cast<QWidget*>(GridPanel1), static_cast<QWidget*>(GridPanel2)}) {
        // Each panel works on a fresh copy, so the identity rows added for the labels of
        // GridPanel1 do not carry over to GridPanel2.
        QVector<plat::ui::LabelCaptionRow> own = rows;
        AddIdentityRows(panel, own);
        plat::ui::ApplyLabelCaptions(panel, own);
      }
    });
  } catch (const plat::ui::StepDropped&) {
    throw;
  } catch (...) {
    failure = std::current_exception();  // the labels keep their captions
  }
  // Posted whether or not the captions could be loaded, so the indicator does not keep running
  // after a failure.
  back.Post([this] {
    AID_Label->SetAnimate(false);
    AID_Label->hide();
  });
  if (failure) std::rethrow_exception(failure);  // for the worker helper's log
}

// ---- opening --------------------------------------------------------------------------------------

void OpenStaffEditor(const StaffEditorOpening& opening) {
  auto* editor = new TFrm_AA_StaffEdit1(opening.owner);
  // The mode, the grid and the presets must be in place before RunModal, because showing the
  // window starts FormShow and the loads that rely on them.
  editor->EditorMode = opening.editorMode;
  editor->OwnerGridView = opening.ownerGridView;
  editor->PresetStaffName = opening.presetStaffName;
  editor->PresetDepartmentName = opening.presetDepartmentName;
  // BitBtn1 is offered only when adding, which is editor mode 0.
  if (opening.editorMode != 0) editor->BitBtn1->hide();
  plat::ui::RunModal(editor);
  plat::ui::ReleaseWindow(editor);
}

namespace {

class StaffLookupEditor : public ui::LookupEditorFactory {
 public:
  // Passes on the owner, the list view and the typed name; the other opening fields, the
  // department preset among them, keep their defaults.
  void OpenForAdd(const ui::LookupAddRequest& request) override {
    StaffEditorOpening opening;
    opening.owner = request.owner;
    opening.ownerGridView = request.listView;
    opening.presetStaffName = request.presetName;
    OpenStaffEditor(opening);
  }
};

}  // namespace

void RegisterStaffLookupEditor() {
  // Ties the editor to the table name aa_staff. This has to run before a lookup on that table can
  // find an editor to open.
  ui::LookupEditors::Register(QStringLiteral("aa_staff"), std::make_shared<StaffLookupEditor>());
}

}  // namespace basedata

#include "moc_TFrm_AA_StaffEdit1.cpp"
