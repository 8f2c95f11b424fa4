#pragma once
// A data folder whose file system makes no hard links (FAT, exFAT, some
// network and FUSE mounts), for this process: while an object lives, the
// program's link() fails with EPERM. The test program's own link()
// (BookMoves.cpp) stands in front of the C library's; without an object it
// links as usual.
namespace testsupport {

class HardLinksRefused {
 public:
  HardLinksRefused();
  ~HardLinksRefused();
  HardLinksRefused(const HardLinksRefused&) = delete;
  HardLinksRefused& operator=(const HardLinksRefused&) = delete;
  // How many links were refused since this object was made.
  int Refused() const;
};

}  // namespace testsupport
