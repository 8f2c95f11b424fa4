#pragma once
// A counterparty typed by name into a document (开单可直接输入往来单位 on):
// while typing, the names of the counterparties in use that contain the text
// are offered to pick, as the counterparty lookup finds them; a name no
// counterparty carries is new, and the save says so before it creates one.
#include <QString>
#include <QStringList>

#include "records/BillReferences.h"

class QLineEdit;

namespace bills {

// The names of the counterparties in use, in name order (read on the caller's
// thread, on a private connection; empty when the read fails).
QStringList ReadCompanyNames();

// Offers `names` below `edit` while it is typed into: every name that
// contains the typed text, letter case aside. Replaces what was offered before.
void OfferCompanyNames(QLineEdit* edit, const QStringList& names);

// "往来单位【name】是新单位" (the name carries no counterparty yet).
QString NewCompanyText(const QString& name);
// The question of a save that will create the counterparty `name`.
QString NewCompanyQuestion(const QString& name);
// The refusal of a save whose typed name is that of a stopped counterparty.
using records::StoppedCompanyText;

}  // namespace bills
