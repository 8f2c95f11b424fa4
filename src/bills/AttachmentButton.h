#pragma once
// The "图文管理" button of a bill or invoice window.
#include <QList>
#include <functional>

#include "records/SaveRequestBuilder.h"

class QPushButton;

namespace bills {

// Disabled (with a tooltip saying why) while no attachments part registered
// its windows; a click opens the attachment list of the saved document
// (`savedId` > 0) or the attachment editor on the files staged for a new one.
// `kind` is records::kReferBill or kReferInvoice; `staged` outlives the button.
void SetUpAttachmentButton(QPushButton* button, int kind, std::function<int()> savedId,
                           QList<records::SaveAttachment>* staged);

}  // namespace bills
