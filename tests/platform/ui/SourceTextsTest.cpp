// Every text the program's sources hold for a box, a label or a named text
// constant is read for the system's form, whether or not a test shows it: a
// sentence ends with its mark, one mark where texts meet, names in 【…】 and
// nothing after "详细信息：" that the detail's rule would take out.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "platform/ui/ScriptedPrompts.h"

namespace {

// Where a text stands in the source.
enum class TextUse { Box, Question, Constant, Label };

struct SourceText {
  QString place;  // file:line
  TextUse use;
  QString constant;  // the constant's name, for a constant
  QString text;      // the literal text, or the literal the expression ends with
  bool whole;        // the expression is literals only: `text` is what is shown
};

// Texts that stand as they are although the form would have them otherwise,
// named by their constant or by how they end.
struct KeptText {
  const char* constantOrEnding;
  const char* why;
};
const KeptText kSourceTextsKept[] = {
    {"2、勾选需要恢复的数据文件和打印样式。", "the restore window's two steps, in the system's own words"},
    {"kUpgraderGoneText", "a reason of the upgrade's record: the outcome ends its detail line with the mark"},
    {"kUpgradeRecordUnwritableText", "as kUpgraderGoneText"},
    {"kUpgraderNotStartedText", "as kUpgraderGoneText"},
    {"kUpgraderChangedText", "as kUpgraderGoneText"},
    {"kTempFolderAdvice",
     "the advice of a reason of the upgrade's record (TempFolderCause), as kUpgraderGoneText"},
    {"kUntouchedText",
     "the first line of the upgrade's refusal: the damage found follows on a line of its own"},
};

// The source with its comments blanked out (lines kept), literals untouched
// but raw ones (patterns, never shown), which are blanked too.
QString WithoutComments(const QString& source) {
  QString out = source;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    if (c == QLatin1Char('"') && i > 0 && out[i - 1] == QLatin1Char('R')) {
      const qsizetype open = out.indexOf(QLatin1Char('('), i);
      const QString close = QLatin1Char(')') + out.mid(i + 1, open - i - 1) + QLatin1Char('"');
      const qsizetype end = out.indexOf(close, open);
      if (open < 0 || end < 0) break;
      for (qsizetype j = i + 1; j < end + close.size() - 1; ++j) {
        if (out[j] != QLatin1Char('\n')) out[j] = QLatin1Char(' ');
      }
      i = end + close.size() - 1;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      for (++i; i < out.size() && out[i] != c; ++i) {
        if (out[i] == QLatin1Char('\\')) ++i;
      }
    } else if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('/')) {
      for (; i < out.size() && out[i] != QLatin1Char('\n'); ++i) out[i] = QLatin1Char(' ');
    } else if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('*')) {
      for (; i < out.size() &&
             !(out[i] == QLatin1Char('*') && i + 1 < out.size() && out[i + 1] == QLatin1Char('/'));
           ++i) {
        if (out[i] != QLatin1Char('\n')) out[i] = QLatin1Char(' ');
      }
      if (i + 1 < out.size()) out[i] = out[i + 1] = QLatin1Char(' ');
    }
  }
  return out;
}

// The index after the literal that starts at `at` ('"'), its text in `text`.
qsizetype ReadLiteral(const QString& code, qsizetype at, QString& text) {
  qsizetype i = at + 1;
  for (; i < code.size() && code[i] != QLatin1Char('"'); ++i) {
    if (code[i] != QLatin1Char('\\') || i + 1 >= code.size()) {
      text += code[i];
      continue;
    }
    const QChar e = code[++i];
    text += e == QLatin1Char('n')   ? QChar('\n')
            : e == QLatin1Char('r') ? QChar('\r')
            : e == QLatin1Char('t') ? QChar('\t')
                                    : e;
  }
  return i + 1;
}

// The index after the bracket that closes the one at `open`, literals skipped.
qsizetype AfterClose(const QString& code, qsizetype open) {
  int depth = 0;
  for (qsizetype i = open; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == QLatin1Char('"')) {
      QString ignored;
      i = ReadLiteral(code, i, ignored) - 1;
    } else if (c == QLatin1Char('\'')) {
      i += code[i + 1] == QLatin1Char('\\') ? 3 : 2;
    } else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) {
      ++depth;
    } else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
      if (--depth == 0) return i + 1;
    }
  }
  return code.size();
}

// The end of the expression that starts at `from`: the first ',' ')' or ';'
// outside brackets and literals.
qsizetype ExpressionEnd(const QString& code, qsizetype from) {
  for (qsizetype i = from; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == QLatin1Char('"')) {
      QString ignored;
      i = ReadLiteral(code, i, ignored) - 1;
    } else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) {
      i = AfterClose(code, i) - 1;
    } else if (c == QLatin1Char(',') || c == QLatin1Char(')') || c == QLatin1Char(';') ||
               c == QLatin1Char('}')) {
      return i;
    }
  }
  return code.size();
}

// The two texts of "a ? b : c" (each read for itself), or the expression.
QStringList Branches(const QString& code) {
  qsizetype question = -1;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == QLatin1Char('"')) {
      QString ignored;
      i = ReadLiteral(code, i, ignored) - 1;
    } else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) {
      i = AfterClose(code, i) - 1;
    } else if (c == QLatin1Char('?') && question < 0) {
      question = i;
    } else if (c == QLatin1Char(':') && question >= 0) {
      if (i + 1 < code.size() && code[i + 1] == QLatin1Char(':')) {
        ++i;
        continue;
      }
      return {code.mid(question + 1, i - question - 1), code.mid(i + 1)};
    }
  }
  return {code};
}

struct Reading {
  bool whole = true;
  bool endsWithLiteral = false;
  QString text;  // whole: the concatenation; otherwise the last literal
};

// Reads a text expression: literals (bare or in QStringLiteral), "+", and
// ".arg(…)" after a literal keep it whole; a name or a call makes it a text
// built at run time, of which the last literal (if it ends the expression)
// is still its end.
Reading ReadExpression(const QString& code) {
  static const QRegularExpression literalMacro(
      QStringLiteral("^(?:QStringLiteral|QString::fromUtf8|QLatin1String)\\s*\\("));
  Reading reading;
  QString whole;
  for (qsizetype i = 0; i < code.size();) {
    const QChar c = code[i];
    if (c.isSpace() || c == QLatin1Char('+')) {
      ++i;
      continue;
    }
    const QRegularExpressionMatch macro = literalMacro.match(QStringView(code).mid(i));
    if (macro.hasMatch() || c == QLatin1Char('"')) {
      const qsizetype open = macro.hasMatch() ? i + macro.capturedLength() - 1 : -1;
      const qsizetype end = open >= 0 ? AfterClose(code, open) : code.size();
      qsizetype j = open >= 0 ? open + 1 : i;
      QString text;
      bool literalsOnly = true;
      while (j < end) {
        if (code[j].isSpace() || (open >= 0 && j == end - 1)) {
          ++j;
        } else if (code[j] == QLatin1Char('"')) {
          j = ReadLiteral(code, j, text);
        } else {
          if (open < 0) break;
          literalsOnly = false;
          break;
        }
      }
      if (!literalsOnly) {
        reading.whole = false;
        reading.endsWithLiteral = false;
        i = end;
        continue;
      }
      whole += text;
      reading.text = text;
      reading.endsWithLiteral = true;
      i = open >= 0 ? end : j;
      continue;
    }
    if (c == QLatin1Char('.') && QStringView(code).mid(i).startsWith(QStringLiteral(".arg(")) &&
        reading.endsWithLiteral) {
      i = AfterClose(code, i + 4);
      continue;
    }
    // A name, a call or an operator: built at run time.
    reading.whole = false;
    reading.endsWithLiteral = false;
    if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
      i = AfterClose(code, i);
    } else {
      ++i;
      while (i < code.size() &&
             (code[i].isLetterOrNumber() || code[i] == QLatin1Char('_') || code[i] == QLatin1Char(':')))
        ++i;
    }
  }
  if (reading.whole) reading.text = whole;
  return reading;
}

// The texts of one source file.
QList<SourceText> SourceTextsOf(const QString& file, const QString& source) {
  static const QRegularExpression uses(
      QStringLiteral("\\bPrompt::(?<box>Info|Question|QuestionCancel|OkCancel|QuestionDefaultNo)\\s*\\(|"
                     "\\bconst\\s+QString\\s+(?<constant>k[A-Z]\\w*)\\s*=|"
                     "(?<label>(?:->|\\.)setText\\s*\\(|\\bnew\\s+QLabel\\s*\\()"));
  const QString code = WithoutComments(source);
  QList<SourceText> texts;
  for (auto it = uses.globalMatch(code); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const qsizetype from = m.capturedEnd();
    QString expression = code.mid(from, ExpressionEnd(code, from) - from);
    TextUse use = TextUse::Label;
    if (!m.captured(u"box").isEmpty()) use = m.captured(u"box") == u"Info" ? TextUse::Box : TextUse::Question;
    if (!m.captured(u"constant").isEmpty()) use = TextUse::Constant;
    const QStringList branches = Branches(expression);
    const int line = int(code.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
    for (const QString& branch : branches) {
      const Reading reading = ReadExpression(branch);
      if (!reading.whole && !reading.endsWithLiteral) continue;
      texts.push_back({file + QLatin1Char(':') + QString::number(line), use, m.captured(u"constant"),
                       reading.text, reading.whole});
    }
  }
  // What a function that builds a refusal, a failure or a question returns.
  static const QRegularExpression builder(QStringLiteral(
      "\\bQString\\s+(?:\\w+::)*(?<name>\\w*(?:Refusal|Question|FailureText|FailedText))\\s*\\("));
  static const QRegularExpression returned(QStringLiteral("\\breturn\\s"));
  for (auto it = builder.globalMatch(code); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const qsizetype afterParameters = AfterClose(code, m.capturedEnd() - 1);
    qsizetype open = afterParameters;
    while (open < code.size() && code[open] != QLatin1Char('{') && code[open] != QLatin1Char(';')) ++open;
    if (open >= code.size() || code[open] != QLatin1Char('{')) continue;  // a declaration
    const QString body = code.mid(open, AfterClose(code, open) - open);
    const TextUse use = m.captured(u"name").endsWith(u"Question") ? TextUse::Question : TextUse::Box;
    for (auto r = returned.globalMatch(body); r.hasNext();) {
      const qsizetype from = r.next().capturedEnd();
      qsizetype end = from;
      while (end < body.size() && body[end] != QLatin1Char(';')) {
        if (body[end] == QLatin1Char('"')) {
          QString ignored;
          end = ReadLiteral(body, end, ignored);
        } else if (body[end] == QLatin1Char('(') || body[end] == QLatin1Char('{') ||
                   body[end] == QLatin1Char('[')) {
          end = AfterClose(body, end);
        } else {
          ++end;
        }
      }
      const int line = int(code.left(open + from).count(QLatin1Char('\n'))) + 1;
      for (const QString& branch : Branches(body.mid(from, end - from))) {
        const Reading reading = ReadExpression(branch);
        if (!reading.whole && !reading.endsWithLiteral) continue;
        texts.push_back(
            {file + QLatin1Char(':') + QString::number(line), use, QString(), reading.text, reading.whole});
      }
    }
  }
  return texts;
}

// What is out of form in `text` where it is used; empty when nothing.
QString SourceTextFault(const SourceText& text) {
  for (const KeptText& kept : kSourceTextsKept) {
    const QString what = QString::fromUtf8(kept.constantOrEnding);
    if (text.constant == what || text.text.endsWith(what)) return QString();
  }
  const QString fault = plat::ui::ShownTextFault(text.text);
  if (fault.isEmpty() && text.whole && text.use == TextUse::Question && !text.text.contains(QChar(0xFF1F)))
    return QStringLiteral("asks without a question mark");
  if (!fault.startsWith(u"ends")) return text.whole ? fault : fault.startsWith(u"quotes") ? fault : QString();
  // A caption ("金额：", "最新版本：未知") or a prefix joined with what follows
  // is no sentence: a label's or a constant's text with no sign but "：".
  static const QRegularExpression sentenceSign(QStringLiteral("[，。！？；]"));
  const bool caption = text.use == TextUse::Constant || text.use == TextUse::Label;
  if (caption && (text.text.trimmed().endsWith(QChar(0xFF1A)) || !sentenceSign.match(text.text).hasMatch()))
    return QString();
  return fault;
}

QString Report(const QList<SourceText>& texts) {
  QStringList lines;
  for (const SourceText& text : texts) {
    const QString fault = SourceTextFault(text);
    if (!fault.isEmpty())
      lines << text.place + QStringLiteral(": ") + fault + QStringLiteral(": ") + text.text;
  }
  return lines.join(QLatin1Char('\n'));
}

TEST(SourceTextsTest, TheScannerFindsEachFaultItIsMeantTo) {
  const QString source = QStringLiteral(R"src(
const QString kGoodText = QStringLiteral("保存成功！");
const QString kPrefix = QStringLiteral("压缩失败！详细信息：");
const QString kName = QStringLiteral("邮件备份");
inline const QString kNoMarkText = QStringLiteral("数据文件正在使用中，"
                                                  "请稍后再试");
QString DeleteRefusal(int n);
QString DeleteRefusal(int n) {
  if (n > 1) return QStringLiteral("不能删除%1张单据。").arg(n);
  return n == 1 ? QStringLiteral("不能删除单据！") : kGoodText;
}
void F(int n) {
  // Prompt::Info(QStringLiteral("注释里的文字，不显示"));
  /* Prompt::Info(QStringLiteral("注释里的文字，不显示")); */
  Prompt::Info(QStringLiteral("导入完成，共%1条。").arg(n));
  plat::ui::Prompt::Question(QStringLiteral("是否导入？\r\n选择【取消】不导入。"));
  Prompt::Info(kGoodText + QStringLiteral("，请登录"));
  Prompt::Info(n > 0 ? QStringLiteral("已保存！") : QStringLiteral("未保存，请重试"));
  Prompt::Info(QStringLiteral("请用“修复数据”修复！"));
  Prompt::Info(QStringLiteral("失败！详细信息：no such table: xt_log"));
  Prompt::Info(QStringLiteral("保存失败！") + Cause(n, "a;b") + QStringLiteral("！"));
  Prompt::Info(QStringLiteral("保存失败！") + cause);
  static const QRegularExpression link(QStringLiteral(R"x((?:https?://)[^\s"']+)x"));
  Prompt::QuestionDefaultNo(QStringLiteral("将删除全部数据！"));
  Label1->setText(QStringLiteral("金额："));
  Label2->setText(QStringLiteral("最新版本：未知"));
  Label3->setText(QStringLiteral("摄像头未开启。"));
  auto* hint = new QLabel(QStringLiteral("请选择文件，"
                                         "然后点击下一步"), this);
  auto* steps = new QLabel(QStringLiteral("  1、选择备份文件；\n  2、勾选需要恢复的数据文件和打印样式。"), this);
}
)src");
  const QList<SourceText> texts = SourceTextsOf(QStringLiteral("Fixture.cpp"), source);
  EXPECT_EQ(texts.size(), 20) << Report(texts).toStdString();
  EXPECT_EQ(Report(texts).toStdString(),
            "Fixture.cpp:5: ends without its mark: 数据文件正在使用中，请稍后再试\n"
            "Fixture.cpp:15: ends without its mark: 导入完成，共%1条。\n"
            "Fixture.cpp:16: ends without its mark: 是否导入？\r\n选择【取消】不导入。\n"
            "Fixture.cpp:17: ends without its mark: ，请登录\n"
            "Fixture.cpp:18: ends without its mark: 未保存，请重试\n"
            "Fixture.cpp:19: quotes a name with “…”: 请用“修复数据”修复！\n"
            "Fixture.cpp:20: shows engine text or a path of the program's after 详细信息: "
            "失败！详细信息：no such table: xt_log\n"
            "Fixture.cpp:24: asks without a question mark: 将删除全部数据！\n"
            "Fixture.cpp:27: ends without its mark: 摄像头未开启。\n"
            "Fixture.cpp:28: ends without its mark: 请选择文件，然后点击下一步\n"
            "Fixture.cpp:9: ends without its mark: 不能删除%1张单据。");
}

TEST(SourceTextsTest, EveryTextOfTheProgramIsInTheSystemsForm) {
  const QString root = QStringLiteral(APP_SOURCE_DIR "/src");
  QList<SourceText> texts;
  QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    texts += SourceTextsOf(file.fileName().mid(root.size() + 1), QString::fromUtf8(file.readAll()));
  }
  // The scanner still reads the sources as they are written.
  int boxes = 0;
  for (const SourceText& text : texts) boxes += text.use == TextUse::Box ? 1 : 0;
  EXPECT_GT(boxes, 60);
  EXPECT_EQ(Report(texts).toStdString(), "");
}

}  // namespace
