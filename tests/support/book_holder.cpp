// A second program holding a book open, as another running copy of the
// program would: opens the file with the key, reads its schema, says "held"
// on its standard output and keeps the handle until its standard input ends.
//   book_holder <file> <password>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/db/KeyedHandle.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: book_holder <file> <password>\n");
    return 2;
  }
  sqlite3* db = nullptr;
  try {
    db = plat::db::OpenKeyedHandle(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]),
                                   plat::db::OpenMode::ReadWrite);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  plat::db::CloseHandle(db);
  return 0;
}
