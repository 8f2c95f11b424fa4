#pragma once
// The pages one save wrote, found by comparing the book with a copy taken
// before it, and lost writes made of them: some of those pages put back as
// the copy holds them (a disk's write cache that lost the last writes of a
// commit). Also an index whose root page lost its cells. The files are read
// and written directly: no handle may be open on them and no log may lie
// beside them with frames.
#include <QByteArray>
#include <QString>
#include <QVector>

#include "support/BookPageMap.h"

namespace testsupport {

// The pages of the book at `path` whose stored bytes differ from those at
// the same place in `older`, as the map of the book at `path` names them
// (pages no tree or list reaches are left out).
QVector<MappedPage> PagesChangedSince(const QString& path, const QString& older, const QByteArray& password);

// Copies each page of `pages` from `older` into the book at `path`, at its place.
void PutBackPages(const QString& path, const QString& older, const QByteArray& password,
                  const QVector<qint64>& pages);

// The root page of index `name` made an empty leaf (no cells, a valid
// checksum): the index lists no row; the pages below it are reached by no
// tree.
void EmptyIndexRoot(const QString& path, const QByteArray& password, const QString& name);

}  // namespace testsupport
