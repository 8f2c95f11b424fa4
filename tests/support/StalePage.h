#pragma once
// A lost write: one page of a book put back as an older copy of the same book
// holds it. The page decrypts and its checksum holds (it covers the page's
// number and content, not its age); only matching the indexes against their
// tables can tell that the book no longer agrees with itself.
#include <QByteArray>
#include <QString>

namespace testsupport {

// Copies the root page of `name` (a table or an index; a small one fits in
// its root page) from `older` into the book at `path`, at the same place. No
// handle may be open on either file and a log beside either must be empty
// (checkpointed with TRUNCATE).
void PutBackRootPage(const QString& path, const QString& older, const QByteArray& password,
                     const QString& name);

}  // namespace testsupport
