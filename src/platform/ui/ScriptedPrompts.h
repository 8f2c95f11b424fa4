#pragma once
// Prompts for tests: a queue of expected prompts with their answers. A prompt
// that differs from the next expectation, or comes when none is left, is
// recorded as a failure and answered No / Cancel / nothing, so no test ever
// blocks on a modal window. Every box's text is also read for the system's
// form (its end mark, names in 【…】, after "详细信息：" no engine text and no
// path but the operator's): a text out of form is recorded as a failure too.
#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/ui/Prompts.h"

namespace plat::ui {

// What breaks the system's form of a box's text ("ends without its mark",
// "holds two marks in a row", …); empty when the text is in form.
QString ShownTextFault(const QString& text);

class ScriptedPrompts : public Prompts {
 public:
  enum class Kind {
    Info,
    YesNo,
    YesNoCancel,
    InfoText,
    SaveFile,
    OpenFiles,
    PickFolder,
    OkCancel,
    YesNoDefaultNo
  };

  // One prompt as it was asked. For the file dialogs `text` holds the proposed
  // name (save) or the filter (open) and `title` the filter (save) or the title (folder);
  // `detail` the save dialog's own title or the folder the open or folder dialog starts in.
  struct Asked {
    Kind kind;
    QString title;
    QString text;
    QString detail = QString();
  };

  ScriptedPrompts& ExpectInfo(const QString& text, const QString& title = QStringLiteral("提示"));
  ScriptedPrompts& ExpectQuestion(const QString& text, Answer answer,
                                  const QString& title = QStringLiteral("询问"));
  ScriptedPrompts& ExpectQuestionCancel(const QString& text, Answer answer,
                                        const QString& title = QStringLiteral("询问"));
  ScriptedPrompts& ExpectOkCancel(const QString& text, Answer answer,
                                  const QString& title = QStringLiteral("提示"));
  ScriptedPrompts& ExpectQuestionDefaultNo(const QString& text, Answer answer,
                                           const QString& title = QStringLiteral("询问"));
  ScriptedPrompts& ExpectInfoText(const QString& text);
  ScriptedPrompts& ExpectSaveFile(const SaveChoice& choice);
  ScriptedPrompts& ExpectOpenFiles(const QStringList& files);
  ScriptedPrompts& ExpectPickFolder(const QString& folder);

  // Called with every failure as it happens (tests pass ADD_FAILURE there).
  void OnFailure(std::function<void(const QString&)> handler);
  QStringList Failures() const;
  // Expectations not yet met.
  int Pending() const;
  QList<Asked> Log() const;

  void Info(const QString& text, const QString& title) override;
  Answer AskYesNo(const QString& text, const QString& title) override;
  Answer AskYesNoCancel(const QString& text, const QString& title) override;
  void InfoText(const QString& text, QWidget* owner) override;
  SaveChoice SaveFile(const QString& proposed, const QString& delphiFilter, const QString& defaultExt,
                      int filterIndex) override;
  QStringList OpenFiles(const QString& delphiFilter, bool multi) override;
  QString PickFolder(const QString& title, const QString& start) override;
  Answer AskOkCancel(const QString& text, const QString& title) override;
  Answer AskYesNoDefaultNo(const QString& text, const QString& title) override;
  SaveChoice SaveFileTitled(const QString& title, const QString& proposed, const QString& delphiFilter,
                            const QString& defaultExt, int filterIndex) override;
  QStringList OpenFilesIn(const QString& delphiFilter, bool multi, const QString& folder) override;

  // Installs a fresh script for its lifetime and puts the previous prompts back after.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ScriptedPrompts& operator*() const { return *m_script; }
    ScriptedPrompts* operator->() const { return m_script; }

   private:
    ScriptedPrompts* m_script;
    std::unique_ptr<Prompts> m_previous;
  };

 private:
  struct Expected {
    Kind kind;
    QString title;  // checked for the boxes only
    QString text;
    Answer answer = Answer::Ok;
    SaveChoice save;
    QStringList files;
  };

  // Takes the next expectation when it matches `asked`; otherwise records a failure.
  bool Take(const Asked& asked, bool checkText, Expected& out);
  // Queues the expectation of a message box.
  ScriptedPrompts& ExpectBox(Kind kind, const QString& title, const QString& text, Answer answer);
  void Fail(const QString& message);

  mutable std::mutex m_mutex;
  std::deque<Expected> m_expected;
  QList<Asked> m_log;
  QStringList m_failures;
  std::function<void(const QString&)> m_onFailure;
};

}  // namespace plat::ui
