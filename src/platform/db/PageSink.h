#pragma once
// What a reader of a file's pages hands on of each page it reads: the bytes
// as the file holds them (encrypted), before they are verified, for a
// caller that needs them again (the checksum of the same file written into
// an archive) and would otherwise read the whole file a second time.
#include <QtGlobal>

namespace plat::db {

class PageSink {
 public:
  virtual ~PageSink() = default;
  // Once, before any page: the file's page size and its pages.
  virtual void Sized(int pageSize, quint32 pages) = 0;
  // Page `page` (1 is the first) as read from the file, pageSize bytes.
  // Called from the reading threads at once; a page may come more than once.
  virtual void Read(quint32 page, const unsigned char* bytes) = 0;
};

}  // namespace plat::db
