/*
 * Keeps one process-wide list of saved documents behind a mutex and renders it as text for the
 * operator. Noting, copying and clearing each take the lock.
 */
#include "records/SavedSinceStart.h"

#include <mutex>

#include "core/ErrorLog.h"

namespace records {
namespace {

std::mutex g_mutex;
QList<SavedDocument> g_saved;

QString Line(const SavedDocument& d) {
  return (d.invoice ? QStringLiteral("发票 ") : QStringLiteral("单据 ")) + d.code +
         QStringLiteral("，金额 ") + QString::number(d.amount, 'f', 2);
}

}  // namespace

void NoteSavedDocument(const SavedDocument& document) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (SavedDocument& kept : g_saved) {
    // Kind and key together identify a document, since bill 5 and invoice 5 come from different
    // tables.
    if (kept.invoice == document.invoice && kept.id == document.id) {
      kept = document;
      return;
    }
  }
  g_saved.append(document);
}

QList<SavedDocument> SavedDocuments() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_saved;
}

QString SavedDocumentsText(int shownLines, const QString& logCode) {
  // Works on a copy, so the mutex is free again while the error log is written.
  const QList<SavedDocument> saved = SavedDocuments();
  if (saved.isEmpty()) return QString();
  QStringList lines;
  for (const SavedDocument& d : saved) lines << Line(d);
  QString text =
      QStringLiteral("本次启动以来保存的单据和发票共 %1 张，恢复备份后请重新录入：\n").arg(saved.size()) +
      lines.mid(0, shownLines).join(QLatin1Char('\n'));
  if (saved.size() > shownLines) {
    // With 12 saved and 10 shown this reports 2 more, and the log gets all 12.
    text += QStringLiteral("\n……另有 %1 张，完整清单已写入错误日志。").arg(saved.size() - shownLines);
    core::WriteErrorLog(logCode,
                        QStringLiteral("saved since the start: ") + lines.join(QStringLiteral("; ")));
  }
  return text;
}

void ClearSavedDocuments() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_saved.clear();
}

}  // namespace records
