#pragma once
// The attachment windows as the bill and invoice windows reach them: the
// attachments part registers the routines at start-up, so those windows open
// them without linking that part. Without a registration Installed() is false
// and the callers keep their "图文管理" command disabled.
#include <QList>
#include <functional>

#include "records/SaveRequestBuilder.h"

class QWidget;

namespace records {

struct AttachmentRoutines {
  // The attachment list of a saved record: kind 1 bill, 2 invoice, and its key.
  std::function<void(QWidget* owner, int kind, int id)> OpenList;
  // The attachment editor for a record still being entered, on the staged
  // attachments; true when the operator confirmed (staged then holds the rows).
  std::function<bool(QWidget* owner, int kind, QList<SaveAttachment>& staged)> EditStaged;
};

class AttachmentHooks {
 public:
  static void Install(const AttachmentRoutines& routines);
  static AttachmentRoutines Routines();
  static bool Installed();
};

}  // namespace records
