#pragma once
// The names of archive entries as stored and as extracted.
#include <QByteArray>
#include <QString>

namespace plat::archive {

// A stored name as text: UTF-8 when the bytes are valid UTF-8 (flagged names
// always are), otherwise code page 936, which Chinese Windows tools write
// without the UTF-8 flag.
QString DecodeEntryName(const QByteArray& raw);

// The relative path an entry may be extracted to: "\" read as "/", a trailing
// "/" dropped. Empty for a name that could leave the destination folder: an
// absolute name, a drive letter ("C:"), an empty, "." or ".." component.
QString SafeEntryPath(const QString& name);

}  // namespace plat::archive
