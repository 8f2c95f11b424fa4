#pragma once
// The picture of one gallery tile: for a picture its reduced "l_" copy, for
// any other file the icon of its type from the icon folder (".ini" files use
// the ".txt" icon), ".new.png" when that file is missing. Where no icon file
// is installed at all, a plain page with the extension written on it is drawn,
// so that every attachment keeps a tile. Thread-safe (QImage only).
#include <QImage>
#include <QString>

#include "attachments/AttachmentRow.h"

namespace attachments {

// The file the tile shows; empty when neither the wanted file nor ".new.png" exists.
QString TilePicturePath(const AttachmentRow& row);

// The tile's image, fitted into `box` pixels.
QImage TileImage(const AttachmentRow& row, int box);

// The drawn stand-in icon for a file type.
QImage DrawnTypeIcon(const QString& fileType, int box);

}  // namespace attachments
