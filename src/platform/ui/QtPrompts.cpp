/*
 * Puts the program's questions, notices and file choices to the operator and turns what was
 * pressed or picked into plain values. The message questions go through RunBox, which pairs each
 * button with an Answer and looks up the pressed one afterwards. The file and folder pickers set
 * up a QFileDialog per call, and the shorter variants pass on to the fuller ones with an empty
 * title or folder. Each dialog is a local that RunModal shows, so its result has to be read before
 * the function returns. Nothing is kept between calls.
 */
#include "platform/ui/QtPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/DelphiFilter.h"
#include "platform/ui/FileListFormats.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ShownTextForm.h"
#include "platform/ui/TFrm_Clt_ShowBillInfo.h"

namespace plat::ui {
namespace {

// The marks come out first, so that the line handling sees only the text that will be shown.
// Windows line ends are reduced last: "a\r\nb" becomes "a\nb".
QString PlainLines(const QString& text) {
  QString lines = KeptWholeInLines(WithoutOwnWordsMarks(text));
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return lines;
}

// The window a box or dialog belongs to, and stays above: the active one;
// while the program is not the active one on the desktop (the operator
// turned to another program during long work), the dialog in front, else
// the main window. A box of no window can come up behind other programs'
// windows, and behind the main window once the operator comes back.
QWidget* OwnerWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  // The first visible main window found is taken. With none, the box gets no parent.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && qobject_cast<QMainWindow*>(top) != nullptr) return top;
  }
  return nullptr;
}

// A message box with the given buttons; returns the answer of the button pressed.
Answer RunBox(QMessageBox::Icon icon, const QString& text, const QString& title,
              const QList<std::pair<QString, Answer>>& buttons, Answer onEscape, int defaultIndex = 0) {
  QMessageBox box(icon, title, PlainLines(text), QMessageBox::NoButton, OwnerWindow());
  // Left to itself the box would guess the format and could render text holding something like
  // "<b>" as markup.
  box.setTextFormat(Qt::PlainText);
  QList<std::pair<QAbstractButton*, Answer>> made;
  for (const auto& [caption, answer] : buttons) {
    // The role decides where the platform's style places the button, so the order on screen can
    // differ from the order of the list.
    const QMessageBox::ButtonRole role = answer == Answer::No       ? QMessageBox::NoRole
                                         : answer == Answer::Cancel ? QMessageBox::RejectRole
                                         : answer == Answer::Yes    ? QMessageBox::YesRole
                                                                    : QMessageBox::AcceptRole;
    QAbstractButton* button = box.addButton(caption, role);
    made.append({button, answer});
    // Esc and the window's close button then count as a press of this button.
    if (answer == onEscape) box.setEscapeButton(button);
  }
  // Enter presses this button unless the focus is moved. defaultIndex must be a valid position in
  // the list, so the list must not be empty.
  box.setDefaultButton(qobject_cast<QPushButton*>(made.at(defaultIndex).first));
  // The return value is not used: for buttons added by caption it does not tell which Answer was
  // meant, so the pressed button is looked up in the list instead.
  RunModal(&box);
  for (const auto& [button, answer] : made) {
    if (box.clickedButton() == button) return answer;
  }
  // Reached when none of the listed buttons was pressed, for instance when a modal driver returned
  // without clicking one.
  return onEscape;
}

}  // namespace

void QtPrompts::Info(const QString& text, const QString& title) {
  RunBox(QMessageBox::Information, text, title, {{QStringLiteral("确定"), Answer::Ok}}, Answer::Ok);
}

Answer QtPrompts::AskYesNo(const QString& text, const QString& title) {
  return RunBox(QMessageBox::Question, text, title,
                {{QStringLiteral("是"), Answer::Yes}, {QStringLiteral("否"), Answer::No}}, Answer::No);
}

// Esc gives Cancel here, not No, so a caller can tell giving up from declining.
Answer QtPrompts::AskYesNoCancel(const QString& text, const QString& title) {
  return RunBox(QMessageBox::Question, text, title,
                {{QStringLiteral("是"), Answer::Yes},
                 {QStringLiteral("否"), Answer::No},
                 {QStringLiteral("取消"), Answer::Cancel}},
                Answer::Cancel);
}

Answer QtPrompts::AskOkCancel(const QString& text, const QString& title) {
  return RunBox(QMessageBox::NoIcon, text, title,
                {{QStringLiteral("确定"), Answer::Ok}, {QStringLiteral("取消"), Answer::Cancel}},
                Answer::Cancel);
}

// Index 1 is the No button, so a hasty Enter declines as Esc does.
Answer QtPrompts::AskYesNoDefaultNo(const QString& text, const QString& title) {
  return RunBox(QMessageBox::Question, text, title,
                {{QStringLiteral("是"), Answer::Yes}, {QStringLiteral("否"), Answer::No}}, Answer::No, 1);
}

// The text loses its marks but does not pass through PlainLines, so its line ends reach the form
// as they are.
void QtPrompts::InfoText(const QString& text, QWidget* owner) {
  TFrm_Clt_ShowBillInfo dialog(owner != nullptr ? owner : OwnerWindow());
  dialog.AddText(WithoutOwnWordsMarks(text));
  RunModal(&dialog);
}

SaveChoice QtPrompts::SaveFile(const QString& proposed, const QString& delphiFilter,
                               const QString& defaultExt, int filterIndex) {
  return SaveFileTitled(QString(), proposed, delphiFilter, defaultExt, filterIndex);
}

SaveChoice QtPrompts::SaveFileTitled(const QString& title, const QString& proposed,
                                     const QString& delphiFilter, const QString& defaultExt,
                                     int filterIndex) {
  QFileDialog dialog(QApplication::activeWindow());
  if (!title.isEmpty()) dialog.setWindowTitle(title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  FileListFormats::Apply(dialog);
  // The dialog takes the name of an existing file without asking, so the returned path may point
  // at a file that is already there.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = ConvertDelphiFilter(delphiFilter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1: with three filters, 2 selects filters[1]. With 0 or 4 the dialog
    // keeps its own initial choice.
    if (filterIndex >= 1 && filterIndex <= filters.size()) dialog.selectNameFilter(filters[filterIndex - 1]);
  }
  // ".xls" and "xls" both end up as "xls", which the dialog appends to a typed name that has no
  // extension.
  QString suffix = defaultExt;
  if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  if (!proposed.isEmpty()) {
    // "/data/a.xls" opens /data with a.xls filled in. From a relative "sub/a.xls" only the name
    // a.xls is used, and the folder stays the dialog's own.
    const QFileInfo info(proposed);
    if (info.isAbsolute()) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  SaveChoice choice;
  if (RunModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    choice.accepted = true;
    choice.path = dialog.selectedFiles().first();
    // Counts from 1 like the parameter. A filter that is not in the list gives -1 + 1 = 0.
    choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  }
  return choice;
}

QStringList QtPrompts::OpenFiles(const QString& delphiFilter, bool multi) {
  return OpenFilesIn(delphiFilter, multi, QString());
}

// An empty folder leaves the starting place to the dialog. Cancelling gives an empty list, and
// without multi at most one file can be chosen.
QStringList QtPrompts::OpenFilesIn(const QString& delphiFilter, bool multi, const QString& folder) {
  QFileDialog dialog(QApplication::activeWindow());
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  FileListFormats::Apply(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  const QStringList filters = ConvertDelphiFilter(delphiFilter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (RunModal(&dialog) != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

// An empty string means that no folder was chosen.
QString QtPrompts::PickFolder(const QString& title, const QString& start) {
  QFileDialog dialog(QApplication::activeWindow(), title, start);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  FileListFormats::Apply(dialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  if (RunModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace plat::ui
