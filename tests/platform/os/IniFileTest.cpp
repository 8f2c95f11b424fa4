/*
 * Exercises IniFile on a real config.ini in a temporary folder that is new for each test. Most
 * tests lay down raw bytes, act through an IniFile on that path, and compare either the value
 * returned or the complete file, so line ends, comments, order and encoding are checked along with
 * the values. Two tables drive the general write and read rules; separate tests cover quoting,
 * refused writes, typed values, section lists and concurrent writers. A failed write must raise
 * plat::FileError and leave an existing file as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/AppException.h"
#include "platform/os/IniFile.h"
#include "support/FileWritesRefused.h"

namespace {

using plat::os::IniFile;

class IniFileTest : public ::testing::Test {
 protected:
  QString Path() const { return m_dir.filePath(QStringLiteral("config.ini")); }
  // A failed ASSERT here leaves only this helper, and the calling test goes on. The file closes on
  // return, so the bytes are on disk before an IniFile opens it.
  void Put(const QByteArray& bytes) {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // A file that cannot be opened gives nullopt, while an empty file gives an empty array. That
  // difference lets a case demand that nothing was created.
  std::optional<QByteArray> Get() const {
    QFile f(Path());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
  }
  QTemporaryDir m_dir;
};

// "邮件服务器" as Chinese Windows writes it (GBK).
const QByteArray kGbkMailServer("\xD3\xCA\xBC\xFE\xB7\xFE\xCE\xF1\xC6\xF7");

// One row of the write table: the file before, one change, and the whole file expected afterwards,
// byte for byte. A nullopt in `after` means the change must not create a file.
struct WriteCase {
  const char* name;
  std::optional<QByteArray> before;  // nullopt: no file
  std::function<void(IniFile&)> change;
  std::optional<QByteArray> after;
};

TEST_F(IniFileTest, ChangesTouchOnlyTheirOwnLine) {
  const std::vector<WriteCase> cases = {
      {"replace in place, comments and order kept",
       QByteArray("; settings\r\n[Other]\r\nA=1\r\nVodaRedo = 5\r\nB=2\r\n"),
       [](IniFile& f) { f.WriteInteger("Other", "VodaRedo", 0); },
       QByteArray("; settings\r\n[Other]\r\nA=1\r\nVodaRedo=0\r\nB=2\r\n")},
      {"section and key in another letter case", QByteArray("[bak_cfg]\r\nb_PATH=old\r\n"),
       [](IniFile& f) { f.WriteString("Bak_Cfg", "B_path", "/data/自动备份数据/"); },
       QByteArray("[bak_cfg]\r\nb_PATH=/data/自动备份数据/\r\n")},
      {"new key after the last line of its section, before the blank line",
       QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"), [](IniFile& f) { f.WriteString("a", "z", "3"); },
       QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n")},
      {"new section at the end", QByteArray("[A]\r\nx=1\r\n"),
       [](IniFile& f) { f.WriteString("Email_Cfg", "E_rcvname", "a@x.cn,b@y.cn"); },
       QByteArray("[A]\r\nx=1\r\n[Email_Cfg]\r\nE_rcvname=a@x.cn,b@y.cn\r\n")},
      {"first write creates the file", std::nullopt,
       [](IniFile& f) { f.WriteInteger("Other", "VodaRedo", 1); }, QByteArray("[Other]\r\nVodaRedo=1\r\n")},
      {"file without a final line end", QByteArray("[a]\r\nx=1"),
       [](IniFile& f) { f.WriteString("a", "y", "2"); }, QByteArray("[a]\r\nx=1\r\ny=2\r\n")},
      {"LF file keeps LF", QByteArray("[a]\nx=1\n"), [](IniFile& f) { f.WriteString("a", "x", "2"); },
       QByteArray("[a]\nx=2\n")},
      {"junk, keys before any section and indentation kept",
       QByteArray("top=0\r\njunk line\r\n[A]\r\nnot a key\r\n  x = 1\r\n"),
       [](IniFile& f) { f.WriteString("A", "x", "2"); },
       QByteArray("top=0\r\njunk line\r\n[A]\r\nnot a key\r\n  x=2\r\n")},
      {"commented key is not the key", QByteArray("[A]\r\n;x=1\r\n"),
       [](IniFile& f) { f.WriteString("A", "x", "2"); }, QByteArray("[A]\r\n;x=1\r\nx=2\r\n")},
      {"first of two sections of one name", QByteArray("[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=9\r\n"),
       [](IniFile& f) { f.WriteString("A", "x", "2"); }, QByteArray("[A]\r\nx=2\r\n[B]\r\n[a]\r\nx=9\r\n")},
      {"line breaks in a value become blanks", QByteArray("[A]\r\n"),
       [](IniFile& f) { f.WriteString("A", "x", "a\r\nb=c"); }, QByteArray("[A]\r\nx=a  b=c\r\n")},
      {"GBK file read and written back as UTF-8",
       QByteArray("[Email_Cfg]\r\nE_host=") + kGbkMailServer + "\r\n",
       [](IniFile& f) { f.WriteInteger("Email_Cfg", "E_flag", 1); },
       QByteArray("[Email_Cfg]\r\nE_host=邮件服务器\r\nE_flag=1\r\n")},
      {"several keys in one write", QByteArray("[Bak_Cfg]\r\nB_flag0=1\r\n"),
       [](IniFile& f) {
         // One call covers three outcomes: B_flag0 is replaced where it stands, B_print0 is added
         // to the existing section, and Ftp_Cfg is created at the end.
         f.WriteAll({{"Bak_Cfg", "B_flag0", "0"}, {"Bak_Cfg", "B_print0", "1"}, {"Ftp_Cfg", "F_port", "21"}});
       },
       QByteArray("[Bak_Cfg]\r\nB_flag0=0\r\nB_print0=1\r\n[Ftp_Cfg]\r\nF_port=21\r\n")},
      {"erase every section of the name with its lines",
       QByteArray("[A]\r\nx=1\r\n; note\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n"),
       [](IniFile& f) { f.EraseSection("a"); }, QByteArray("[B]\r\ny=2\r\n")},
      {"delete one key", QByteArray("[A]\r\nx=1\r\nX2=2\r\n"), [](IniFile& f) { f.DeleteKey("a", "X"); },
       QByteArray("[A]\r\nX2=2\r\n")},
      {"erase and delete on a missing file create nothing", std::nullopt,
       [](IniFile& f) {
         f.EraseSection("A");
         f.DeleteKey("A", "x");
       },
       std::nullopt},
      {"reads create nothing", std::nullopt,
       [](IniFile& f) {
         f.ReadString("Other", "VodaRedo", "");
         f.ReadSections();
       },
       std::nullopt},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one folder, so the file of the previous row has to go first; otherwise a row
    // without a `before` would start from leftovers.
    QFile::remove(Path());
    if (c.before) Put(*c.before);
    IniFile ini(Path());
    c.change(ini);
    EXPECT_EQ(Get(), c.after);
  }
}

// One row of the read table. A plain literal fills `file` only up to its first zero byte, so the
// UTF-16LE row, full of zero bytes, passes its length of 22 explicitly.
struct ReadCase {
  const char* name;
  QByteArray file;
  const char* section;
  const char* key;
  QString expected;
};

TEST_F(IniFileTest, ReadStringFollowsProfileRules) {
  // This text occurs in none of the files below, so getting it back proves the default was used.
  // It also separates a missing key from one that is present but empty, which must read as "".
  const QString def = QStringLiteral("<def>");
  const std::vector<ReadCase> cases = {
      {"blanks trimmed", "[A]\r\n  k  =   v v   \r\n", "A", "k", "v v"},
      {"text after the first equals sign", "[A]\r\nurl=http://h/p?a=b\r\n", "A", "url", "http://h/p?a=b"},
      {"double quotes removed", "[A]\r\nk=\" x \"\r\n", "A", "k", " x "},
      {"single quotes removed", "[A]\r\nk='x'\r\n", "A", "k", "x"},
      {"unmatched quotes kept", "[A]\r\nk='x\"\r\n", "A", "k", "'x\""},
      {"lone quote kept", "[A]\r\nk=\"\r\n", "A", "k", "\""},
      {"present but empty", "[A]\r\nk=\r\n", "A", "k", ""},
      {"commas kept whole", "[Email_Cfg]\r\nE_rcvname=a@x,b@y\r\n", "Email_Cfg", "E_rcvname", "a@x,b@y"},
      {"case-insensitive names", "[OTHER]\r\nvodaredo=1\r\n", "Other", "VodaRedo", "1"},
      {"missing key", "[A]\r\nk=1\r\n", "A", "j", def},
      {"key of another section", "[A]\r\nk=1\r\n[B]\r\n", "B", "k", def},
      {"missing section", "[A]\r\nk=1\r\n", "C", "k", def},
      {"first section of a name", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "a", "k", "1"},
      {"comment is not a key", "[A]\r\n;k=1\r\n", "A", "k", def},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[A]\r\nk=中文\r\n", "A", "k", "中文"},
      {"GB18030 file", QByteArray("[A]\r\nk=") + kGbkMailServer + "\r\n", "A", "k", "邮件服务器"},
      {"UTF-16LE file", QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x2D\x4E\r\0\n\0", 22), "A", "k", "中"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.file);
    EXPECT_EQ(IniFile(Path()).ReadString(c.section, c.key, def), c.expected);
  }
}

TEST_F(IniFileTest, LongValueIsCutAt2047Characters) {
  Put("[A]\r\nk=" + QByteArray(3000, 'x') + "\r\n");
  // The 3000 characters in the file come back as the first 2047, without an error. Writing is
  // stricter: a longer value is refused there instead of being cut.
  EXPECT_EQ(IniFile(Path()).ReadString("A", "k", "").size(), 2047);
}

// Reading trims outer blanks and strips one matching pair of quotes, so a value such as " leading
// blank" or "'in single quotes'" would change if it were written bare. The last value is 1 + 2045
// + 1 = 2047 characters with blanks at both ends: whatever the write adds to keep those blanks
// must not count towards the limit.
TEST_F(IniFileTest, EveryWrittenValueReadsBackIdentical) {
  const QString values[] = {
      QString(),
      QStringLiteral(" leading blank"),
      QStringLiteral("trailing blank "),
      QStringLiteral("\ttab\t"),
      QStringLiteral("\u3000全角空格\u3000"),
      QStringLiteral("'in single quotes'"),
      QStringLiteral("\"in double quotes\""),
      QStringLiteral("\"\""),
      QStringLiteral("'"),
      QStringLiteral("'half"),
      QStringLiteral("a=b;c"),
      QStringLiteral("中文 值"),
      QString(2047, QLatin1Char('x')),
      QLatin1Char(' ') + QString(2045, QLatin1Char('x')) + QLatin1Char(' '),
  };
  for (const QString& value : values) {
    // Writing and reading use separate objects, so nothing held in the writing one can supply the
    // answer. The file stays between rounds, and each write replaces the k of the round before.
    IniFile(Path()).WriteString("A", "k", value);
    EXPECT_EQ(IniFile(Path()).ReadString("A", "k", "default"), value) << value.left(40).toStdString();
  }
}

TEST_F(IniFileTest, AValueLongerThanAReadReturnsIsRefusedAndNothingIsWritten) {
  Put("[A]\r\nkeep=1\r\n");
  try {
    // The value is one character over the limit and comes second, after a valid entry. Since the
    // file must stay unchanged, a batch has to be refused as a whole, without saving "first".
    IniFile(Path()).WriteAll({{"A", "first", "1"}, {"Bak_Cfg", "B_path", QString(2048, QLatin1Char('x'))}});
    FAIL() << "the write should have been refused";
  } catch (const plat::FileError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to write to ") + Path()))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("B_path"))) << e.Message().toStdString();
    // Message() carries the path and the key, while Shown() is the Chinese text for the user,
    // naming the key and the limit.
    EXPECT_EQ(e.Shown(), QStringLiteral("配置项【B_path】的值超过2047个字符，无法保存！"));
  }
  EXPECT_EQ(Get(), QByteArray("[A]\r\nkeep=1\r\n"));
}

// A file that exists but cannot be read must not be replaced by the one
// changed key. Root reads every file, so the write then runs in a child
// process under an unprivileged user.
TEST_F(IniFileTest, AFileThatCannotBeReadIsNotOverwritten) {
  Put("[A]\r\nkeep=1\r\n");
  // QTemporaryDir makes its folder for the owner alone. Opening it to everyone lets the
  // unprivileged child reach the file and create others beside it, so the folder is not what stops
  // the write.
  ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777), 0);
  // Mode 0222 allows writing but not reading: only the failed read can make the write give up.
  ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0222), 0);
  // The outcome is returned as a number because the attempt may run in a forked child, where a
  // gtest failure would not reach the parent; only the exit status does.
  const auto attempt = [this]() -> int {
    try {
      IniFile(Path()).WriteString("A", "x", "2");
      return 1;
    } catch (const plat::FileError& e) {
      return e.Message() == QStringLiteral("Unable to write to ") + Path() ? 0 : 2;
    }
  };
  int result = -1;
  if (::geteuid() == 0) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group must change first: once the user id is no longer root, the process may not
      // change its group.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
      // _exit skips destructors and exit handlers, so the child neither deletes the temporary
      // folder the parent still needs nor carries on with the test run.
      _exit(attempt());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    result = WEXITSTATUS(status);
  } else {
    result = attempt();
  }
  EXPECT_EQ(result, 0) << "1: written over, 2: another message, 3: no unprivileged user";
  // Without read permission Get() would return nullopt for an ordinary user, so it is restored
  // before the content is compared.
  ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0644), 0);
  EXPECT_EQ(Get(), QByteArray("[A]\r\nkeep=1\r\n"));
}

TEST_F(IniFileTest, TypedReadsFallBackToTheirDefault) {
  Put("[N]\r\ndec=12\r\nneg=-5\r\nhex=0x1A\r\nbad=12a\r\nempty=\r\non=2\r\noff=0\r\n"
      "f=1.5\r\nd=2024-03-01 08:05:09\r\ndd=2024-13-01\r\n");
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("N", "dec", 7), 12);
  EXPECT_EQ(ini.ReadInteger("N", "neg", 7), -5);
  // The 0x prefix is understood: 0x1A is 1 * 16 + 10 = 26.
  EXPECT_EQ(ini.ReadInteger("N", "hex", 7), 26);
  // "12a" is rejected as a whole; its leading 12 must not be used.
  EXPECT_EQ(ini.ReadInteger("N", "bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("N", "empty", 7), 7);
  EXPECT_EQ(ini.ReadInteger("N", "missing", 7), 7);
  // The stored value is 2, so true is not limited to 1.
  EXPECT_TRUE(ini.ReadBool("N", "on", false));
  EXPECT_FALSE(ini.ReadBool("N", "off", true));
  EXPECT_TRUE(ini.ReadBool("N", "missing", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "f", 0), 1.5);
  const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
  EXPECT_EQ(ini.ReadDateTime("N", "d", def), QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)));
  // Month 13 does not exist, so the default comes back rather than a date rolled into the next
  // year.
  EXPECT_EQ(ini.ReadDateTime("N", "dd", def), def);
  EXPECT_EQ(ini.ReadDateTime("N", "empty", def), def);
}

TEST_F(IniFileTest, TypedWritesUseTheProgramFormats) {
  IniFile ini(Path());
  ini.WriteInteger("N", "i", -7);
  ini.WriteBool("N", "b", true);
  // 0.3 has no exact binary form; the file must show the short text 0.3, not a long run of digits.
  ini.WriteFloat("N", "f", 0.3);
  ini.WriteDateTime("N", "d", QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)));
  EXPECT_EQ(Get(), QByteArray("[N]\r\ni=-7\r\nb=1\r\nf=0.3\r\nd=2024-03-01 08:05:09\r\n"));
}

TEST_F(IniFileTest, SectionListsAndExistence) {
  Put("[A]\r\nx=1\r\njunk\r\ny=2\r\n[Empty]\r\n[a]\r\nz=3\r\n[B]\r\nq=1\r\n");
  IniFile ini(Path());
  // [a] repeats [A] in another letter case, so the name is listed once, in its first spelling.
  EXPECT_EQ(ini.ReadSections(), QStringList({"A", "Empty", "B"}));
  EXPECT_EQ(ini.ReadSection("a"), QStringList({"x", "y"}));
  EXPECT_TRUE(ini.SectionExists("b"));
  EXPECT_FALSE(ini.SectionExists("Empty"));  // a section without keys counts as missing
  EXPECT_FALSE(ini.SectionExists("Nope"));
  EXPECT_TRUE(ini.ValueExists("A", "Y"));
  // z stands only under the second section of that name, and lookups stop at the first.
  EXPECT_FALSE(ini.ValueExists("A", "z"));
}

// A disk that takes no more bytes: the write is reported and the file keeps its old keys
// (the buffered save would otherwise have replaced it with an empty file).
TEST_F(IniFileTest, FailedWriteKeepsTheFile) {
  const QString path = m_dir.filePath(QStringLiteral("config.ini"));
  IniFile ini(path);
  ini.WriteString("Other", "VodaRedo", "1");
  {
    // The inner scope ends the refusal before the file is read back below.
    testsupport::FileWritesRefused refused;
    EXPECT_THROW(ini.WriteString("Other", "VodaRedo", "0"), plat::FileError);
  }
  // The default differs from both written values, so an emptied file would show up as "missing".
  EXPECT_EQ(ini.ReadString("Other", "VodaRedo", "missing"), QStringLiteral("1"));
}

TEST_F(IniFileTest, RefusedWriteNamesTheFile) {
  // A first write creates the file but not its folder, so this path must fail.
  const QString path = m_dir.filePath(QStringLiteral("missing-folder/config.ini"));
  IniFile ini(path);
  try {
    ini.WriteString("Other", "VodaRedo", "0");
    FAIL() << "the write should have been refused";
  } catch (const plat::FileError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + path);
    EXPECT_EQ(e.Shown(),
              QStringLiteral("无法写入文件【%1】：文件夹不存在！").arg(QDir::toNativeSeparators(path)));
  }
}

// Each thread has its own IniFile on the same path, so protection held in a single object would
// not be enough. A write keeps all other lines, so two overlapping ones could each save a copy
// lacking the other's key. All 8 * 100 keys must survive.
TEST_F(IniFileTest, WritersOnSeveralThreadsLoseNoKey) {
  constexpr int kThreads = 8, kWrites = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      IniFile ini(Path());
      for (int i = 0; i < kWrites; ++i) {
        ini.WriteInteger(QStringLiteral("T%1").arg(t), QStringLiteral("k%1").arg(i), i);
      }
    });
  }
  for (auto& th : threads) th.join();
  IniFile ini(Path());
  for (int t = 0; t < kThreads; ++t) {
    // The count shows that no key was lost; the check below then confirms that the last one, k99,
    // holds 99.
    ASSERT_EQ(ini.ReadSection(QStringLiteral("T%1").arg(t)).size(), kWrites) << "thread " << t;
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("T%1").arg(t), QStringLiteral("k%1").arg(kWrites - 1), -1),
              kWrites - 1);
  }
}

}  // namespace
