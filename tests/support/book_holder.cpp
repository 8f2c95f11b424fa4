// A second program holding a book open, as another running copy of the
// program would: opens the file with the key, reads its schema, says "held"
// on its standard output and keeps the handle until its standard input ends.
//   book_holder <file> <password>
// Given a statement, it saves it instead, as the program's pool saves (the
// handle carries the write barrier), says "saved" or "refused: <why>" and ends.
//   book_holder <file> <password> <statement>
// With --writing it holds a write transaction open instead (as a long
// rewrite of the book does) until its standard input ends.
//   book_holder <file> <password> --writing
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: book_holder <file> <password> [statement]\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  sqlite3* db = nullptr;
  try {
    db = plat::db::OpenKeyedHandle(path, QByteArray(argv[2]), plat::db::OpenMode::ReadWrite);
  } catch (const std::exception& e) {
    std::printf("refused: %s\n", e.what());
    return 1;
  }
  const bool writing = argc == 4 && std::string(argv[3]) == "--writing";
  if (writing && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::printf("refused: %s\n", sqlite3_errmsg(db));
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  if (argc == 4 && !writing) {
    plat::db::GuardWrites(db, path);
    char* error = nullptr;
    if (sqlite3_exec(db, argv[3], nullptr, nullptr, &error) == SQLITE_OK) {
      std::printf("saved\n");
    } else {
      const QString reason = plat::db::TakeRefusalReason();
      std::printf("refused: %s\n", reason.isEmpty() ? error : reason.toUtf8().constData());
    }
    sqlite3_free(error);
    plat::db::CloseHandle(db);
    return 0;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  if (writing) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  plat::db::CloseHandle(db);
  return 0;
}
