// The bare reference: a Qt program that opens one keyed SQLCipher file and
// shows an empty dialog. Arguments: the installation settings file (for the
// key) and the database file.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTest>

namespace {

QByteArray ReadKey(const QString& installIni) {
  QFile file(installIni);
  if (!file.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.trimmed().startsWith("DbPassword=")) return line.trimmed().mid(11);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) return 2;
  const QByteArray key = ReadKey(QString::fromLocal8Bit(argv[1]));
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 3;
  sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
    return 4;
  QDialog dialog;
  dialog.resize(680, 518);
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog)) return 5;
  sqlite3_close(db);
  return 0;
}
