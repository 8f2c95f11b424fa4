#pragma once
// A data folder whose disk has no room left is still the operator's: the book
// reads, a backup goes to another disk, and the program's own files can be
// deleted, none of which needs room there. The engine needs a little to open
// the book (the index of its log): each start that finds room keeps a small
// reserve file in the folder, and a start that finds none gives it up. The
// start then says how much room is left and which of the program's own files
// can go to make more; saves fail (the engine's full disk, told in the
// operator's words) until there is room.
#include <QString>

namespace app {

// Whether the folder takes no write only for lack of room (a full disk or quota).
bool DataFolderHasNoRoom(const QString& folder);

// The reserve's size and name in the data folder.
inline constexpr qint64 kRoomReserveBytes = qint64(1) << 20;
QString RoomReservePath(const QString& folder);
// Makes the reserve when it is missing and the disk has room for it and as much again.
void KeepRoomReserve(const QString& folder);
// Removes the reserve; the bytes it gave back (0: there was none).
qint64 GiveUpRoomReserve(const QString& folder);

// What the start tells on such a folder: the room left, then the program's
// own files that may be deleted with their sizes (the kept books
// "….恢复前_/….修复前_/….损坏_", the staging folder T_Zip, the older backups in
// 自动备份数据), and that saves fail until there is room.
QString NoRoomNotice(const QString& folder);
// What a start says when even the engine found no room to open the book (no
// reserve was there to give up): the room left, to make at least 1 MB, and
// the program's own files that may be deleted.
QString NoRoomToOpenText(const QString& folder);

}  // namespace app
