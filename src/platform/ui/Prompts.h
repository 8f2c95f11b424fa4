#pragma once
// The one way the program shows an information box, asks a question or asks
// for a file or folder. The process-wide implementation shows Qt dialogs; tests
// install a scripted one, so that no test waits on a modal window.
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace plat::ui {

enum class Answer { Ok, Yes, No, Cancel };

struct SaveChoice {
  QString path;
  int filterIndex = 0;  // 1-based, as the save dialog counts its filters
  bool accepted = false;
};

class Prompts {
 public:
  virtual ~Prompts() = default;

  // Information box with one OK button.
  virtual void Info(const QString& text, const QString& title) = 0;
  // Yes/No question; Esc answers No.
  virtual Answer AskYesNo(const QString& text, const QString& title) = 0;
  // Yes/No/Cancel question; Esc and the close box answer Cancel.
  virtual Answer AskYesNoCancel(const QString& text, const QString& title) = 0;
  // The small window that lists the records an operation failed on.
  virtual void InfoText(const QString& text, QWidget* owner) = 0;
  // Save dialog without an overwrite question. `delphiFilter` is "desc|*.ext|...".
  virtual SaveChoice SaveFile(const QString& proposed, const QString& delphiFilter, const QString& defaultExt,
                              int filterIndex) = 0;
  // Open dialog for existing files; empty when cancelled.
  virtual QStringList OpenFiles(const QString& delphiFilter, bool multi) = 0;
  // Folder picker; empty when cancelled.
  virtual QString PickFolder(const QString& title, const QString& start) = 0;

  // A warning without icon with 确定 and 取消; Esc and the close box answer
  // Cancel. By default a Yes/No question standing in for it.
  virtual Answer AskOkCancel(const QString& text, const QString& title);
  // A Yes/No question whose default button (Enter) is 否, for questions
  // whose Yes destroys data. By default AskYesNo.
  virtual Answer AskYesNoDefaultNo(const QString& text, const QString& title);
  // The save dialog with its own title. By default SaveFile.
  virtual SaveChoice SaveFileTitled(const QString& title, const QString& proposed,
                                    const QString& delphiFilter, const QString& defaultExt, int filterIndex);
  // The open dialog starting in `folder` (empty: where it was last). By default OpenFiles.
  virtual QStringList OpenFilesIn(const QString& delphiFilter, bool multi, const QString& folder);

  // The implementation in force (the Qt dialogs unless another was installed).
  static Prompts& Current();
  // Puts `prompts` in force and returns the one it replaces, to be put back
  // with Restore; nullptr goes back to the Qt dialogs.
  [[nodiscard]] static std::unique_ptr<Prompts> Install(std::unique_ptr<Prompts> prompts);
  // Puts back what Install returned; the implementation it ends is deleted.
  static void Restore(std::unique_ptr<Prompts> previous);
};

// Calls of the implementation in force with the system's titles. Callable from
// any thread: off the GUI thread the call is handed to it and the caller waits
// until the box is closed. Every box's text takes the system's form first
// (ShownTextForm): Info as a statement, the others as a question.
struct Prompt {
  static void Info(const QString& text, const QString& title = QStringLiteral("提示"));
  static Answer Question(const QString& text, const QString& title = QStringLiteral("询问"));
  static Answer QuestionCancel(const QString& text, const QString& title = QStringLiteral("询问"));
  static void InfoText(const QString& text, QWidget* owner = nullptr);
  static SaveChoice SaveFile(const QString& proposed, const QString& delphiFilter, const QString& defaultExt,
                             int filterIndex = 1, const QString& title = QString());
  static QStringList OpenFiles(const QString& delphiFilter, bool multi, const QString& folder = QString());
  static Answer OkCancel(const QString& text, const QString& title = QStringLiteral("提示"));
  static Answer QuestionDefaultNo(const QString& text, const QString& title = QStringLiteral("询问"));
  static QString PickFolder(const QString& title, const QString& start = QString());
};

}  // namespace plat::ui
