/*
 * Routes message boxes, questions and file choices to one replaceable Prompts object held in
 * Slot(). The static Prompt calls bring the text into its shown form where they use ShownTextForm,
 * then go through OnGui, which runs the request on the GUI thread and hands back the answer. The
 * Prompts methods defined here are fallbacks that reduce a special dialog to a basic one, so an
 * implementation need only supply the pure virtual ones.
 */
#include "platform/ui/Prompts.h"

#include <utility>

#include "platform/ui/QtPrompts.h"
#include "platform/ui/ShownTextForm.h"
#include "platform/ui/Synchronize.h"

namespace plat::ui {
namespace {

// A static inside a function is created on first use, so the slot is ready even for a call made
// during the start-up of other static objects.
std::unique_ptr<Prompts>& Slot() {
  static std::unique_ptr<Prompts> current;
  return current;
}

// Runs `call` on the GUI thread (at once when already there) and returns its result.
template <class Call>
auto OnGui(Call call) {
  using Result = decltype(call(Prompts::Current()));
  // A void result cannot be stored in a variable, so such calls need a branch of their own.
  if constexpr (std::is_void_v<Result>) {
    SynchronizeCall([&] { call(Prompts::Current()); });
  } else {
    // Result has to be default constructible. The lambda may write to this local by reference
    // because SynchronizeCall returns only after the call has run. Current() is evaluated inside
    // the lambda, so the implementation is looked up, and if need be created, on the GUI thread.
    Result result{};
    SynchronizeCall([&] { result = call(Prompts::Current()); });
    return result;
  }
}

}  // namespace

Prompts& Prompts::Current() {
  std::unique_ptr<Prompts>& current = Slot();
  // Created on demand, which is also how the Qt dialogs return after Install(nullptr): the slot
  // stays empty until the next request.
  if (!current) current = std::make_unique<QtPrompts>();
  return *current;
}

std::unique_ptr<Prompts> Prompts::Install(std::unique_ptr<Prompts> prompts) {
  // The result is null if nothing was installed and no prompt has been requested yet. Passing that
  // null to Restore is fine, as it empties the slot again.
  std::unique_ptr<Prompts> previous = std::exchange(Slot(), std::move(prompts));
  return previous;
}

// Install hands back the implementation being ended, and reset() deletes it at once. References
// obtained earlier from Current() to that object are invalid afterwards.
void Prompts::Restore(std::unique_ptr<Prompts> previous) { Install(std::move(previous)).reset(); }

void Prompt::Info(const QString& text, const QString& title) {
  // The text is converted on the calling thread; only the box itself runs on the GUI thread.
  const QString shown = ShownTextForm(text, TextKind::Statement);
  OnGui([&](Prompts& p) { p.Info(shown, title); });
}

Answer Prompt::Question(const QString& text, const QString& title) {
  const QString shown = ShownTextForm(text, TextKind::Question);
  return OnGui([&](Prompts& p) { return p.AskYesNo(shown, title); });
}

Answer Prompt::QuestionCancel(const QString& text, const QString& title) {
  const QString shown = ShownTextForm(text, TextKind::Question);
  return OnGui([&](Prompts& p) { return p.AskYesNoCancel(shown, title); });
}

void Prompt::InfoText(const QString& text, QWidget* owner) {
  OnGui([&](Prompts& p) { p.InfoText(text, owner); });
}

SaveChoice Prompt::SaveFile(const QString& proposed, const QString& delphiFilter, const QString& defaultExt,
                            int filterIndex, const QString& title) {
  const SaveChoice choice = OnGui([&](Prompts& p) {
    // The titled variant is used only when a title was given, so an implementation that overrides
    // just SaveFile sees the plain call directly.
    return title.isEmpty() ? p.SaveFile(proposed, delphiFilter, defaultExt, filterIndex)
                           : p.SaveFileTitled(title, proposed, delphiFilter, defaultExt, filterIndex);
  });
  return choice;
}

QStringList Prompt::OpenFiles(const QString& delphiFilter, bool multi, const QString& folder) {
  const QStringList files = OnGui([&](Prompts& p) {
    // An empty folder means no starting place was asked for, and the plain variant is called.
    return folder.isEmpty() ? p.OpenFiles(delphiFilter, multi) : p.OpenFilesIn(delphiFilter, multi, folder);
  });
  return files;
}

Answer Prompt::OkCancel(const QString& text, const QString& title) {
  const QString shown = ShownTextForm(text, TextKind::Question);
  return OnGui([&](Prompts& p) { return p.AskOkCancel(shown, title); });
}

Answer Prompt::QuestionDefaultNo(const QString& text, const QString& title) {
  const QString shown = ShownTextForm(text, TextKind::Question);
  return OnGui([&](Prompts& p) { return p.AskYesNoDefaultNo(shown, title); });
}

Answer Prompts::AskOkCancel(const QString& text, const QString& title) {
  // Anything but Yes becomes Cancel, so a No or an Esc in the substitute question never counts as
  // consent.
  return AskYesNo(text, title) == Answer::Yes ? Answer::Ok : Answer::Cancel;
}

// The fallback keeps the question but not the default button; an implementation that wants Enter
// to answer No must override this.
Answer Prompts::AskYesNoDefaultNo(const QString& text, const QString& title) { return AskYesNo(text, title); }

// The title is dropped here, and the remaining arguments pass through unchanged.
SaveChoice Prompts::SaveFileTitled(const QString&, const QString& proposed, const QString& delphiFilter,
                                   const QString& defaultExt, int filterIndex) {
  return SaveFile(proposed, delphiFilter, defaultExt, filterIndex);
}

// The starting folder is ignored in this fallback.
QStringList Prompts::OpenFilesIn(const QString& delphiFilter, bool multi, const QString&) {
  return OpenFiles(delphiFilter, multi);
}

QString Prompt::PickFolder(const QString& title, const QString& start) {
  return OnGui([&](Prompts& p) { return p.PickFolder(title, start); });
}

}  // namespace plat::ui
