#pragma once
// The naming helpers of new attachments and the type tests of stored ones.
#include <QString>

#include "records/SaveAttachmentStep.h"
#include "records/StoredFileName.h"

namespace attachments {

// A new stored-file name without extension: "yyyymmdd_hhmmsszzz_" and the first
// 19 upper-case hex digits of a new GUID (38 characters). Names made in the
// same millisecond differ in their GUID part.
QString MakeAttachmentFileName();

// The size text of `filesize`: "1023 B", "1.50 K", "1,024.00 K", "4.77 M", "1.00 G";
// a negative size (no file) gives "-1 B".
QString FormatFileSizeText(qint64 size);

// True for a picture extension (with its dot, any case): a substring of the
// picture list "*.png_old;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff",
// so ".jp" counts and ".webp" does not. Empty is never a picture.
bool IsImageFileName(const QString& extension);

// The lower-cased extension of a file name with its dot, or "" without one.
QString LowerExtension(const QString& fileName);

// File types by the upper-cased `filetype`: ".PDF", and the eight media types.
bool IsPdfType(const QString& fileType);
bool IsMediaType(const QString& fileType);
bool IsFlashType(const QString& fileType);

// The stored-name rule of the save engine (records/StoredFileName.h): rows
// read from the database or handed in by another window are checked with it
// before a file is written, shown or removed.
using records::IsSafeStoredName;
using records::StoredFileName;

// AppBaseDir + "/MyFile/" (the save engine's), "/Filetype/", "/T_Paste/",
// "/T_Camera/", "/T_Video/".
using records::AttachmentFolder;
QString FileTypeIconFolder();
QString PasteFolder();
QString CameraFolder();
QString VideoFolder();

}  // namespace attachments
