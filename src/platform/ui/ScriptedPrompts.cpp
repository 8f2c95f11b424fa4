/*
 * Answers prompts from a queue filled beforehand, so a test runs without a user. The Expect
 * methods append to m_expected and return the object for chaining. The overridden prompt methods
 * pack their arguments into an Asked and hand it to Take, which logs it, removes the front
 * expectation and compares the two. On a match the prompt returns the answer stored with the
 * expectation; otherwise Fail records a message and the prompt returns its refusing value.
 * Expectations therefore have to be queued in the order the prompts will come. m_mutex guards the
 * queue, log, failures and handler.
 */
#include "platform/ui/ScriptedPrompts.h"

#include <QRegularExpression>
#include <algorithm>

#include "platform/ui/ShownTextForm.h"

namespace plat::ui {
namespace {

QString KindName(ScriptedPrompts::Kind kind) {
  switch (kind) {
    case ScriptedPrompts::Kind::Info:
      return QStringLiteral("Info");
    case ScriptedPrompts::Kind::YesNo:
      return QStringLiteral("YesNo");
    case ScriptedPrompts::Kind::YesNoCancel:
      return QStringLiteral("YesNoCancel");
    case ScriptedPrompts::Kind::InfoText:
      return QStringLiteral("InfoText");
    case ScriptedPrompts::Kind::SaveFile:
      return QStringLiteral("SaveFile");
    case ScriptedPrompts::Kind::OpenFiles:
      return QStringLiteral("OpenFiles");
    case ScriptedPrompts::Kind::PickFolder:
      return QStringLiteral("PickFolder");
    case ScriptedPrompts::Kind::OkCancel:
      return QStringLiteral("OkCancel");
    case ScriptedPrompts::Kind::YesNoDefaultNo:
      return QStringLiteral("YesNoDefaultNo");
  }
  return {};
}

// Kinds whose text Take reads for the form and whose title it compares; InfoText and the file
// dialogs get neither.
bool IsBox(ScriptedPrompts::Kind kind) {
  return kind == ScriptedPrompts::Kind::Info || kind == ScriptedPrompts::Kind::YesNo ||
         kind == ScriptedPrompts::Kind::YesNoCancel || kind == ScriptedPrompts::Kind::OkCancel ||
         kind == ScriptedPrompts::Kind::YesNoDefaultNo;
}

bool IsHan(QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF; }

}  // namespace

// What breaks the system's form of a box's text, told apart from how the
// prompts build it: a sentence ends with its mark ("！", "？"), not with "。"
// or a comma, one mark where two texts meet, names in 【…】, and after
// "详细信息：" nothing the detail's rule (DetailInOwnWords) would take out.
QString ShownTextFault(const QString& text) {
  // Pairs must include a "。" to count, so "请慎重！！！" passes while "完成。！" does not.
  static const QRegularExpression doubled(QStringLiteral("。！|。？|！。|？。"));
  static const QRegularExpression quotedName(QStringLiteral("“[\\x{3400}-\\x{9FFF}0-9、]+”"));
  static const QRegularExpression detail(QStringLiteral("详细信息：([^\\r\\n]*)"));
  static const QString sentenceSigns = QStringLiteral("，。！？；：");
  const QString trimmed = text.trimmed();
  // back() needs a non-empty string, so blank text skips the end check.
  if (!trimmed.isEmpty()) {
    const QChar end = trimmed.back();
    const bool sentence =
        std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return sentenceSigns.contains(c); });
    // A trailing "。", "；", "，", "、" or "：" is a fault by itself. A Han character, "）" or "】" at
    // the end is one just when the text holds a sentence sign: "已保存，请继续" is faulted, while the
    // bare name "日报表" and "已保存，见a.txt" pass.
    if (QStringLiteral("。；，、：").contains(end) ||
        (sentence && (IsHan(end) || end == QChar(0xFF09) || end == QChar(0x3011)))) {
      return QStringLiteral("ends without its mark");
    }
  }
  if (doubled.match(text).hasMatch()) return QStringLiteral("holds two marks in a row");
  if (quotedName.match(text).hasMatch()) return QStringLiteral("quotes a name with “…”");
  // The detail's one rule: a line it would change holds engine text or a path of the program's.
  for (auto it = detail.globalMatch(text); it.hasNext();) {
    bool forLog = false;
    // The path in "详细信息：/data/work/a.txt" would be cut to "a.txt", which sets forLog; between the
    // operator's marks it stays whole and passes. The text must therefore arrive here with its
    // marks still in.
    DetailInOwnWords(it.next().captured(1), &forLog);
    if (forLog) return QStringLiteral("shows engine text or a path of the program's after 详细信息");
  }
  return QString();
}

ScriptedPrompts& ScriptedPrompts::ExpectBox(Kind kind, const QString& title, const QString& text,
                                            Answer answer) {
  std::lock_guard lock(m_mutex);
  m_expected.push_back({kind, title, text, answer, {}, {}});
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectInfo(const QString& text, const QString& title) {
  return ExpectBox(Kind::Info, title, text, Answer::Ok);
}

ScriptedPrompts& ScriptedPrompts::ExpectQuestion(const QString& text, Answer answer, const QString& title) {
  return ExpectBox(Kind::YesNo, title, text, answer);
}

ScriptedPrompts& ScriptedPrompts::ExpectQuestionCancel(const QString& text, Answer answer,
                                                       const QString& title) {
  return ExpectBox(Kind::YesNoCancel, title, text, answer);
}

ScriptedPrompts& ScriptedPrompts::ExpectOkCancel(const QString& text, Answer answer, const QString& title) {
  return ExpectBox(Kind::OkCancel, title, text, answer);
}

ScriptedPrompts& ScriptedPrompts::ExpectQuestionDefaultNo(const QString& text, Answer answer,
                                                          const QString& title) {
  return ExpectBox(Kind::YesNoDefaultNo, title, text, answer);
}

ScriptedPrompts& ScriptedPrompts::ExpectInfoText(const QString& text) {
  std::lock_guard lock(m_mutex);
  m_expected.push_back({Kind::InfoText, {}, text, Answer::Ok, {}, {}});
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectSaveFile(const SaveChoice& choice) {
  std::lock_guard lock(m_mutex);
  // Holds just the kind and the choice to hand back: neither the proposed name nor the filter is
  // compared.
  m_expected.push_back({Kind::SaveFile, {}, {}, Answer::Ok, choice, {}});
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectOpenFiles(const QStringList& files) {
  std::lock_guard lock(m_mutex);
  m_expected.push_back({Kind::OpenFiles, {}, {}, Answer::Ok, {}, files});
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectPickFolder(const QString& folder) {
  std::lock_guard lock(m_mutex);
  // The folder travels in `text` as the value PickFolder returns, not as something to compare,
  // which is why PickFolder passes checkText as false.
  m_expected.push_back({Kind::PickFolder, {}, folder, Answer::Ok, {}, {}});
  return *this;
}

void ScriptedPrompts::OnFailure(std::function<void(const QString&)> handler) {
  std::lock_guard lock(m_mutex);
  m_onFailure = std::move(handler);
}

QStringList ScriptedPrompts::Failures() const {
  std::lock_guard lock(m_mutex);
  return m_failures;
}

int ScriptedPrompts::Pending() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_expected.size());
}

QList<ScriptedPrompts::Asked> ScriptedPrompts::Log() const {
  std::lock_guard lock(m_mutex);
  return m_log;
}

// `out` is written on a match alone, so callers read it only after true.
bool ScriptedPrompts::Take(const Asked& given, bool checkText, Expected& out) {
  // Every box a test meets is read for the form first, with the marks of the
  // operator's own words; then it is what the operator reads.
  if (IsBox(given.kind)) {
    // A form fault is recorded but does not decide the match: the prompt can still get its queued
    // answer. Fail locks m_mutex itself, so this has to run before the lock below; one thread must
    // not lock a std::mutex twice.
    const QString fault = ShownTextFault(given.text);
    if (!fault.isEmpty())
      Fail(QStringLiteral("%1 \"%2\" %3").arg(KindName(given.kind), WithoutOwnWordsMarks(given.text), fault));
  }
  Asked asked = given;
  // Expectations are compared with the text the operator would read, so tests queue it without
  // marks.
  asked.text = WithoutOwnWordsMarks(given.text);
  QString failure;
  {
    std::lock_guard lock(m_mutex);
    // Logged before matching, so Log() also holds prompts that fail.
    m_log.append(asked);
    if (m_expected.empty()) {
      failure =
          QStringLiteral("unexpected %1 \"%2\" (%3)").arg(KindName(asked.kind), asked.text, asked.title);
    } else {
      Expected next = m_expected.front();
      // Removed before the comparison, so a mismatch uses up its expectation too. With Info "A"
      // and YesNo "B" queued but asked in reverse, both prompts fail and Pending() ends at 0.
      m_expected.pop_front();
      // File dialogs come with checkText false and are no boxes, so their kind alone decides.
      // InfoText compares its text but not its title.
      const bool same = next.kind == asked.kind && (!checkText || next.text == asked.text) &&
                        (!IsBox(asked.kind) || next.title == asked.title);
      if (same) {
        out = next;
        return true;
      }
      failure =
          QStringLiteral("expected %1 \"%2\" (%3), got %4 \"%5\" (%6)")
              .arg(KindName(next.kind), next.text, next.title, KindName(asked.kind), asked.text, asked.title);
    }
  }
  // Called once the block above has released m_mutex, which Fail takes again.
  Fail(failure);
  return false;
}

void ScriptedPrompts::Fail(const QString& message) {
  std::function<void(const QString&)> handler;
  {
    std::lock_guard lock(m_mutex);
    m_failures << message;
    // The handler is copied under the lock and called after it is released, so it may call
    // Failures() or Log() without a deadlock.
    handler = m_onFailure;
  }
  if (handler) handler(message);
}

void ScriptedPrompts::Info(const QString& text, const QString& title) {
  Expected e;
  Take({Kind::Info, title, text}, true, e);
}

Answer ScriptedPrompts::AskYesNo(const QString& text, const QString& title) {
  Expected e;
  return Take({Kind::YesNo, title, text}, true, e) ? e.answer : Answer::No;
}

Answer ScriptedPrompts::AskYesNoCancel(const QString& text, const QString& title) {
  Expected e;
  return Take({Kind::YesNoCancel, title, text}, true, e) ? e.answer : Answer::Cancel;
}

void ScriptedPrompts::InfoText(const QString& text, QWidget*) {
  Expected e;
  // This title reaches the log and failure messages but is not compared; ExpectInfoText leaves its
  // own empty.
  Take({Kind::InfoText, QStringLiteral("提示"), text}, true, e);
}

SaveChoice ScriptedPrompts::SaveFile(const QString& proposed, const QString& delphiFilter, const QString&,
                                     int) {
  Expected e;
  // The filter goes in as title and the proposed name as text, the layout Asked describes for a
  // save dialog.
  return Take({Kind::SaveFile, delphiFilter, proposed}, false, e) ? e.save : SaveChoice{};
}

QStringList ScriptedPrompts::OpenFiles(const QString& delphiFilter, bool) {
  Expected e;
  return Take({Kind::OpenFiles, QString(), delphiFilter}, false, e) ? e.files : QStringList{};
}

QString ScriptedPrompts::PickFolder(const QString& title, const QString& start) {
  Expected e;
  // e.text is the folder queued by ExpectPickFolder; the start folder is kept in `detail` for the
  // log.
  return Take({Kind::PickFolder, title, QString(), start}, false, e) ? e.text : QString();
}

Answer ScriptedPrompts::AskOkCancel(const QString& text, const QString& title) {
  Expected e;
  return Take({Kind::OkCancel, title, text}, true, e) ? e.answer : Answer::Cancel;
}

Answer ScriptedPrompts::AskYesNoDefaultNo(const QString& text, const QString& title) {
  Expected e;
  return Take({Kind::YesNoDefaultNo, title, text}, true, e) ? e.answer : Answer::No;
}

SaveChoice ScriptedPrompts::SaveFileTitled(const QString& title, const QString& proposed,
                                           const QString& delphiFilter, const QString&, int) {
  Expected e;
  // Same kind as SaveFile, so ExpectSaveFile serves both calls; the dialog's title shows up in the
  // log's `detail`.
  return Take({Kind::SaveFile, delphiFilter, proposed, title}, false, e) ? e.save : SaveChoice{};
}

QStringList ScriptedPrompts::OpenFilesIn(const QString& delphiFilter, bool, const QString& folder) {
  Expected e;
  return Take({Kind::OpenFiles, QString(), delphiFilter, folder}, false, e) ? e.files : QStringList{};
}

ScriptedPrompts::Scope::Scope() {
  auto script = std::make_unique<ScriptedPrompts>();
  // The raw pointer is taken before the move gives ownership away. It backs operator* and
  // operator->, so it must not be used beyond the scope's life.
  m_script = script.get();
  m_previous = Prompts::Install(std::move(script));
}

// Nested scopes must end in reverse order, as each one puts back what was installed when it began.
ScriptedPrompts::Scope::~Scope() { Prompts::Restore(std::move(m_previous)); }

}  // namespace plat::ui
