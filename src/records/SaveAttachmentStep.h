#pragma once
#include "records/SaveRun.h"

namespace records {

// The attachments of a bill or an invoice: for each picfiledata slot one
// aa_picfile row owned by the master id, the file copied into the attachment
// folder under its stored name, and for a picture its size variants. Every
// file the step writes is recorded in run.files, so a rollback removes it.
void SaveRequestAttachments(SaveRun& run);

// AppBaseDir + "/MyFile/".
QString AttachmentFolder();

}  // namespace records
