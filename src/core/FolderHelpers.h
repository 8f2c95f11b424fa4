#pragma once
// Folder and version helpers of the file-handling routines (working folders,
// backup staging, database file names), one implementation each in the
// platform layer:
//   EmptyFolder(folder)          removes everything inside, keeps the folder;
//                                entries that cannot go stay, nothing is reported
//   CopyFolderTree(src, dst)     copies files and subfolders, replacing files of
//                                the same name; a missing src does nothing
//   FormatVersion(version)       floor(v * 10 + 0.5) / 10 with one decimal: "26.1"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"

namespace core {

using plat::fs::CopyFolderTree;
using plat::fs::EmptyFolder;
using plat::rtl::FormatVersion;

}  // namespace core
