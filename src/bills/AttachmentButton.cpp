/*
 * Connects a button to the registered attachment windows, or disables it when none are installed
 * at set-up time.
 */
#include "bills/AttachmentButton.h"

#include <QPushButton>

#include "records/AttachmentHooks.h"

namespace bills {

void SetUpAttachmentButton(QPushButton* button, int kind, std::function<int()> savedId,
                           QList<records::SaveAttachment>* staged) {
  if (!records::AttachmentHooks::Installed()) {
    button->setEnabled(false);
    button->setToolTip(QStringLiteral("图文管理尚未安装"));
    return;
  }
  QObject::connect(button, &QPushButton::clicked, button,
                   [button, kind, savedId = std::move(savedId), staged] {
                     const records::AttachmentRoutines attach = records::AttachmentHooks::Routines();
                     // Asked at every click, so a document that had id 0 at set-up and 57 after
                     // its save moves from the staged files to the stored list.
                     const int id = savedId();
                     if (id > 0) {
                       if (attach.OpenList) attach.OpenList(button->window(), kind, id);
                     } else if (attach.EditStaged) {
                       attach.EditStaged(button->window(), kind, *staged);
                     }
                   });
}

}  // namespace bills
