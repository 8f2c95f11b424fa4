// Saving print styles: new styles with their own template files, changed
// titles, and every refusal leaving rows and templates as they were.
#include <QDir>
#include <QFile>

#include "PrintFixture.h"
#include "core/Globals.h"
#include "platform/dataset/MemTable.h"
#include "printing/BillPrintEngine.h"
#include "printing/PrintStyleSave.h"

namespace printtest {
namespace {

using printing::PrintStyleEntry;
using printing::SavePrintStyle;

// Drives SavePrintStyle against the test's own database and Print folder, then compares table rows
// and template bytes. NewStyle builds an unsaved entry (EditMode 0) and Loaded rebuilds a stored
// one (EditMode 1) with its edited and loaded values still equal, so a test changes a field and
// saves. Styles flattens pr_printcfg into comma-joined lines, which serve both as expected rows
// and as before and after snapshots. An empty result string means that the save succeeded.
QByteArray ReadStyle(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it; a failed open ends this helper but not the calling
// test.
void WriteStyle(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

class StyleSaveTest : public PrintTest {
 protected:
  // Proposes number 2, since the factory style of each kind holds number 1. The save may still
  // store a higher number when 2 is taken.
  PrintStyleEntry NewStyle(int kind, const QString& name) {
    PrintStyleEntry e;
    e.EditMode = 0;
    e.StyleKind = kind;
    e.stylename = name;
    e.MydefineName = kind == 0 ? QStringLiteral("收入单") : QStringLiteral("支出单");
    e.DefaultName = e.MydefineName;
    e.NextCurNo = 2;
    e.TemplateSource = printing::SampleTemplatePath(kind);
    return e;
  }
  // Needs the row to exist, because the first result line is taken unchecked. The line is split at
  // commas, so the stored texts must hold none.
  PrintStyleEntry Loaded(int id) {
    const QStringList row =
        DataRows(QStringLiteral("select stylename,MydefineName,remark,defaultstyle from pr_printcfg "
                                "where printcfgid=%1")
                     .arg(id));
    const QStringList v = row.first().split(',');
    PrintStyleEntry e;
    e.EditMode = 1;
    e.PrintCfgId = id;
    // The kind is not read from the row: id 2 is the factory expense style, and other ids count as
    // income.
    e.StyleKind = id == 2 ? 1 : 0;
    // Edited and loaded values start out equal, so an entry that a test leaves alone is saved as
    // unchanged.
    e.stylename = e.loadedStylename = v[0];
    e.MydefineName = e.loadedMydefineName = v[1];
    e.remark = e.loadedRemark = v[2];
    e.defaultstyle = e.loadedDefault = v[3] == u"1";
    return e;
  }
  // Ordering by printcfgid makes first() the row with the lowest id and last() the newest one,
  // which the tests rely on.
  QStringList Styles() {
    return DataRows(
        QStringLiteral("select printcfgid,stylename,DefaultName,MydefineName,remark,PrintFile,curno,flag,"
                       "defaultstyle from pr_printcfg order by printcfgid"));
  }
};

TEST_F(StyleSaveTest, ANewStyleGetsItsOwnTemplateAndRow) {
  plat::db::MemTable saved;
  // The apostrophe in the name would break a statement that pasted the text in unquoted.
  PrintStyleEntry e = NewStyle(0, QStringLiteral("老'样式"));
  e.remark = QStringLiteral("说明");
  e.defaultstyle = true;
  EXPECT_EQ(SavePrintStyle(e, &saved), QString());
  // Key 3 follows the two factory rows. The proposed number 2 was free, so it appears both in the
  // file name and as curno; after it come flag 0 for income and the default mark 1.
  EXPECT_EQ(Styles().last(), QStringLiteral("3,老'样式,收入单,收入单,说明,ss_sale_s2.fr3,2,0,1"));
  EXPECT_EQ(ReadStyle(AppPath("Print/ss_sale_s2.fr3")), ReadStyle(printing::SampleTemplatePath(0)));
  // The caller's table receives the saved row with its new key, so the key need not be queried
  // again.
  EXPECT_EQ(saved.FieldByName(QStringLiteral("printcfgid")).AsInteger(), 3);
  // The default mark of the other style stays: several defaults may exist.
  EXPECT_EQ(DataRows(QStringLiteral("select defaultstyle from pr_printcfg where printcfgid=1")),
            QStringList{"1"});

  // The same name under the other kind is another style.
  EXPECT_EQ(SavePrintStyle(NewStyle(1, QStringLiteral("老'样式")), &saved), QString());
  // Number 2 is free here although the income style above has just taken it: the numbers run
  // separately for the two kinds, with "s" files for income and "f" files for expense.
  EXPECT_TRUE(Styles().last().contains(QStringLiteral(",ss_sale_f2.fr3,2,1,")));
}

TEST_F(StyleSaveTest, ANewStyleNeverTakesAnotherTemplatesFile) {
  // A designed template lies under the next number without a row, and a row
  // of another numbering names the number after it.
  WriteStyle(AppPath("Print/ss_sale_s2.fr3"), "designed");
  // This row has another DefaultName but the same flag and file pattern, so its number must count
  // as taken even though no such file was written.
  ExecData(
      {QStringLiteral("insert into pr_printcfg(printcfgid,stylename,DefaultName,PrintFile,curno,flag) "
                      "values(7,'旧样式','送货单','ss_sale_s3.fr3',3,0)")});
  // Starting from 2, the save passes 2 because the file exists and 3 because a row names it, and
  // takes 4. A null table is accepted when the caller does not want the saved row.
  EXPECT_EQ(SavePrintStyle(NewStyle(0, QStringLiteral("新样式")), nullptr), QString());
  EXPECT_EQ(DataRows(QStringLiteral("select PrintFile,curno from pr_printcfg where stylename='新样式'")),
            QStringList{QStringLiteral("ss_sale_s4.fr3,4")});
  EXPECT_EQ(ReadStyle(AppPath("Print/ss_sale_s2.fr3")), QByteArray("designed"));
  // With 4 now used by the new style, the next search from 2 ends at 5.
  EXPECT_EQ(printing::FreeStyleNumber(0, 2), 5);
}

TEST_F(StyleSaveTest, RefusedOrFailedNewStylesLeaveNoRowAndNoFile) {
  struct Case {
    const char* name;
    std::function<void(StyleSaveTest&)> arrange;
    const char* style;
    const char* result;
    bool errorLogged;
  };
  // The cases run in this order on one database and nothing is undone between them. The trigger
  // from "row refused" is still there in the last case, so the absence of a log entry there shows
  // that the save stopped before its insert.
  const Case cases[] = {
      {"name taken", [](StyleSaveTest&) {}, "收入单样式1", "样式名称重复！", false},
      {"name taken in other letter case",
       [](StyleSaveTest& t) {
         t.ExecData({QStringLiteral("update pr_printcfg set stylename='Std' where printcfgid=1")});
       },
       "STD", "样式名称重复！", false},
      {"row refused",
       [](StyleSaveTest& t) {
         t.ExecData(
             {QStringLiteral("create trigger no_style before insert on pr_printcfg "
                             "begin select raise(abort,'磁盘已满'); end")});
       },
       "新样式", "保存失败！", true},
      {"no Print folder", [](StyleSaveTest& t) { QDir(t.AppPath("Print")).removeRecursively(); }, "新样式",
       "保存失败！", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    // Taken after arrange, which may itself change rows, so that the comparison covers the save
    // alone.
    const QStringList before = Styles();
    const int logLines = LogEntries().size();
    EXPECT_EQ(SavePrintStyle(NewStyle(0, QString::fromUtf8(c.style)), nullptr), QString::fromUtf8(c.result));
    EXPECT_EQ(Styles(), before);
    EXPECT_FALSE(QFile::exists(AppPath("Print/ss_sale_s2.fr3")));
    // The key counter must stay at 2 as well: a refused save uses up no key.
    EXPECT_EQ(DataRows(QStringLiteral("select maxkey from xt_tablekey where tablename='pr_printcfg'")),
              QStringList{"2"});
    // A taken name and a missing folder are answered without a log entry; a database error adds
    // exactly one.
    EXPECT_EQ(LogEntries().size(), logLines + (c.errorLogged ? 1 : 0));
    if (c.errorLogged) {
      EXPECT_TRUE(LogEntries().last().contains(QStringLiteral("[A_10001]")));
    }
  }
}

TEST_F(StyleSaveTest, ChangingAStyleWritesOnlyWhatChanged) {
  struct Case {
    const char* name;
    std::function<void(PrintStyleEntry&)> edit;
    const char* result;
    const char* row1;  // the row afterwards
  };
  // An unchanged entry answers "no", which is neither success nor an error text. A taken name
  // carries the prefix 保存失败！ here, unlike the same refusal for a new style. Names collide only
  // within a kind: row 5 has flag 0 like row 1, while the expense style has flag 1.
  const Case cases[] = {
      {"nothing changed", [](PrintStyleEntry&) {}, "no", "1,收入单样式1,收入单,收入单,,ss_sale_s1.fr3,1,0,1"},
      {"default mark only", [](PrintStyleEntry& e) { e.defaultstyle = false; }, "",
       "1,收入单样式1,收入单,收入单,,ss_sale_s1.fr3,1,0,0"},
      {"title and remark",
       [](PrintStyleEntry& e) {
         e.MydefineName = QStringLiteral("收款收据");
         e.remark = QStringLiteral("A'");
       },
       "", "1,收入单样式1,收入单,收款收据,A',ss_sale_s1.fr3,1,0,1"},
      {"name of another income style", [](PrintStyleEntry& e) { e.stylename = QStringLiteral("别的"); },
       "保存失败！样式名称重复！", "1,收入单样式1,收入单,收入单,,ss_sale_s1.fr3,1,0,1"},
      {"name of the expense style", [](PrintStyleEntry& e) { e.stylename = QStringLiteral("支出单样式1"); },
       "", "1,支出单样式1,收入单,收入单,,ss_sale_s1.fr3,1,0,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the table for each case: row 1 gets its original values back, and row 5 is created
    // anew after the delete, which keeps its key from colliding.
    ExecData({QStringLiteral("delete from pr_printcfg where printcfgid>2"),
              QStringLiteral("update pr_printcfg set stylename='收入单样式1',MydefineName='收入单',remark='',"
                             "defaultstyle=1 where printcfgid=1"),
              QStringLiteral("insert into pr_printcfg(printcfgid,stylename,DefaultName,PrintFile,curno,flag) "
                             "values(5,'别的','收入单','ss_sale_s5.fr3',5,0)")});
    PrintStyleEntry e = Loaded(1);
    c.edit(e);
    plat::db::MemTable saved;
    EXPECT_EQ(SavePrintStyle(e, &saved), QString::fromUtf8(c.result));
    EXPECT_EQ(Styles().first(), QString::fromUtf8(c.row1));
    // The returned row is checked on success only; "no" and the refusals skip it.
    if (!*c.result) {
      EXPECT_EQ(saved.FieldByName(QStringLiteral("MydefineName")).AsString(), e.MydefineName);
    }
  }
  // Loaded must run before the delete, since it reads the row.
  PrintStyleEntry gone = Loaded(1);
  ExecData({QStringLiteral("delete from pr_printcfg where printcfgid=1")});
  // Without a changed field the save could end as unchanged before noticing that the row is gone.
  gone.remark = QStringLiteral("x");
  EXPECT_EQ(SavePrintStyle(gone, nullptr), QStringLiteral("保存失败！该样式不存在！"));
}

}  // namespace
}  // namespace printtest
