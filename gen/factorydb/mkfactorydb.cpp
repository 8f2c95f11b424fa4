// Builds one factory database file from SQL scripts, keyed with the database
// password of the factory configuration, or writes the installation settings
// file from that configuration.
//
//   mkfactorydb db  <factory.ini> <out.mdb> <wal|delete> <fragments-dir> <script.sql>...
//   mkfactorydb ini <factory.ini> <out install.ini>
//
// Scripts may use {{today}}, {{now}}, {{today_compact}} and {{name}}, where
// name.sql is a fragment in the fragments folder. After the scripts the key
// counters (xt_tablekey) are filled, when the file has that table, with the
// largest key of every keyed table.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "mkfactorydb: " << message << "\n";
  std::exit(1);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> ReadInstallSection(const std::string& iniPath) {
  std::map<std::string, std::string> values;
  std::istringstream in(ReadFile(iniPath));
  std::string line, section;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const auto eq = line.find('=');
    if (section == "Install" && eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

std::string Stamp(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &local);
  return buf;
}

std::string Expand(std::string text, const std::string& fragmentsDir) {
  const std::map<std::string, std::string> fixed = {
      {"today", Stamp("%Y-%m-%d")}, {"now", Stamp("%Y-%m-%d %H:%M:%S")}, {"today_compact", Stamp("%Y%m%d")}};
  const std::regex placeholder(R"(\{\{([a-z_]+)\}\})");
  std::smatch m;
  while (std::regex_search(text, m, placeholder)) {
    const std::string name = m[1];
    const auto it = fixed.find(name);
    const std::string value = it != fixed.end() ? it->second : ReadFile(fragmentsDir + "/" + name + ".sql");
    text.replace(m.position(0), m.length(0), value);
  }
  return text;
}

void Exec(sqlite3* db, const std::string& sql, const std::string& what) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    const std::string message = err ? err : "unknown error";
    sqlite3_free(err);
    Fail(what + ": " + message);
  }
}

std::vector<std::string> Column(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(st, 0);
    out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
  }
  sqlite3_finalize(st);
  return out;
}

// Key counters as a key refresh fills them: every table with "_" as its third
// character has its key column substr(name,4)||'id', except the counters
// themselves and the two layout tables.
void FillTableKeys(sqlite3* db) {
  const auto tables =
      Column(db,
             "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
             "ESCAPE '\\' ORDER BY name");
  bool hasCounters = false;
  for (const auto& t : tables) hasCounters = hasCounters || t == "xt_tablekey";
  if (!hasCounters) return;
  Exec(db, "DELETE FROM xt_tablekey", "clear xt_tablekey");
  for (const auto& t : tables) {
    if (t.size() < 4 || t[2] != '_' || t == "xt_tablekey" || t == "xt_gridcfg" || t == "aa_stafflvcfg")
      continue;
    const std::string key = t.substr(3) + "id";
    Exec(db,
         "INSERT INTO xt_tablekey (tablename, maxkey) SELECT '" + t + "', IFNULL(MAX(" + key + "),0) FROM " +
             t,
         "key counter of " + t);
  }
}

// A label lookup takes the first row of a caption, so no grid may repeat one.
void CheckLayoutCaptions(sqlite3* db) {
  const auto dup = Column(db, "SELECT name FROM sqlite_master WHERE type='table' AND name='xt_gridcfg'");
  if (dup.empty()) return;
  const auto rows = Column(db,
                           "SELECT gridname || ' / ' || d_colcaption FROM xt_gridcfg "
                           "GROUP BY gridname, d_colcaption HAVING count(*) > 1");
  if (!rows.empty()) Fail("grid layout repeats a caption: " + rows.front());
}

int BuildDatabase(int argc, char** argv) {
  if (argc < 7)
    Fail("usage: mkfactorydb db <factory.ini> <out.mdb> <wal|delete> <fragments-dir> <script>...");
  const auto settings = ReadInstallSection(argv[2]);
  const auto pw = settings.find("DbPassword");
  if (pw == settings.end() || pw->second.empty()) Fail("DbPassword missing in the factory configuration");
  const std::string out = argv[3];
  const std::string journal = argv[4];
  const std::string fragments = argv[5];
  const std::string temp = out + ".building";
  std::filesystem::remove(temp);

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    Fail("cannot create " + temp);
  if (sqlite3_key_v2(db, "main", pw->second.data(), static_cast<int>(pw->second.size())) != SQLITE_OK)
    Fail("cannot key " + temp);
  // The program's settings for new files: the SQLCipher 3 key derivation and
  // HMAC (set explicitly on a later SQLCipher) with 4 KiB pages.
  const auto version = Column(db, "PRAGMA cipher_version");
  if (!version.empty() && version.front().rfind("4.", 0) == 0)
    Exec(db, "PRAGMA cipher_compatibility = 3", "cipher compatibility");
  Exec(db, "PRAGMA cipher_page_size = 4096", "cipher page size");
  Exec(db, "BEGIN", "begin");
  for (int i = 6; i < argc; ++i) Exec(db, Expand(ReadFile(argv[i]), fragments), argv[i]);
  FillTableKeys(db);
  CheckLayoutCaptions(db);
  Exec(db, "PRAGMA user_version=1", "user_version");
  Exec(db, "COMMIT", "commit");
  Exec(db, journal == "wal" ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", "journal mode");
  if (sqlite3_close(db) != SQLITE_OK) Fail("cannot close " + temp);
  std::filesystem::rename(temp, out);
  ::chmod(out.c_str(), 0644);
  return 0;
}

int WriteInstallIni(int argc, char** argv) {
  if (argc != 4) Fail("usage: mkfactorydb ini <factory.ini> <out install.ini>");
  const auto settings = ReadInstallSection(argv[2]);
  const std::string out = argv[3];
  const std::string temp = out + ".tmp";
  {
    // Created 0600, widened to 0640 below: the file is never world-readable.
    std::filesystem::remove(temp);
    const mode_t old = ::umask(077);
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    ::umask(old);
    if (!f) Fail("cannot write " + temp);
    f << "; Installation settings, read by the program in this folder.\n[Install]\n";
    for (const auto& [k, v] : settings) f << k << '=' << v << '\n';
  }
  ::chmod(temp.c_str(), 0640);
  std::filesystem::rename(temp, out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "db") return BuildDatabase(argc, argv);
  if (mode == "ini") return WriteInstallIni(argc, argv);
  Fail("usage: mkfactorydb db|ini ...");
}
