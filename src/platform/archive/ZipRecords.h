#pragma once
// The fixed parts of a ZIP archive's records that more than one reader here
// reads: their sizes, and little-endian fields.
#include <QtEndian>
#include <QtGlobal>

namespace plat::archive::records {

inline constexpr qint64 kEndRecordSize = 22;        // end-of-central-directory record without comment
inline constexpr qint64 kLocatorSize = 20;          // ZIP64 end-of-central-directory locator
inline constexpr qint64 kZip64EndSize = 56;         // ZIP64 end record without extensible data
inline constexpr qint64 kDirectoryHeaderSize = 46;  // central directory header without its texts
inline constexpr qint64 kLocalHeaderSize = 30;      // local header without its texts
// What readers search for end records: the longest comment, the record and the locator.
inline constexpr qint64 kTailSize = 65535 + kEndRecordSize + kLocatorSize;

inline quint16 U16(const char* p) { return qFromLittleEndian<quint16>(p); }
inline quint32 U32(const char* p) { return qFromLittleEndian<quint32>(p); }
inline quint64 U64(const char* p) { return qFromLittleEndian<quint64>(p); }

}  // namespace plat::archive::records
