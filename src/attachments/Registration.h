#pragma once
// Makes the attachment windows reachable from the bill and invoice windows.
namespace attachments {

void RegisterWindows();

}  // namespace attachments
