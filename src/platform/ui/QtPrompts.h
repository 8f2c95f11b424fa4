#pragma once
// Prompts shown with Qt's own dialogs: message boxes with the system's titles
// and Chinese button texts, non-native file dialogs. A box belongs to the
// active window, or to the program's window in front when none of its
// windows is active, and stays above it until it is answered.
#include "platform/ui/Prompts.h"

namespace plat::ui {

class QtPrompts : public Prompts {
 public:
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
};

}  // namespace plat::ui
