#pragma once
// A program folder with fresh factory database files for one backup test
// (see InstalledProgramTest), and a recording transfer that can stand in for
// each remote target.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>

#include "backup/BackupTransfer.h"
#include "data/BackupSettings.h"
#include "support/InstalledProgramTest.h"

namespace backuptest {

// Records every call and answers with the texts it was given, in turn ("" once they run out).
class RecordingTransfer : public backup::BackupTransfer {
 public:
  RecordingTransfer(QString name, QStringList* journal, QStringList answers = {})
      : m_name(std::move(name)), m_journal(journal), m_answers(std::move(answers)) {}
  QString Send(const backup::TransferRequest& request) override;

  QList<QStringList> files;   // the list as each call saw it
  QList<qint64> callTimesMs;  // steady clock of each call
  bool cancelSeen = true;     // the cancel flag at the last call

 private:
  QString m_name;
  QStringList* m_journal;
  QStringList m_answers;
};

// Settings as a fresh config.ini gives them, with the switches given.
data::BackupSettings DefaultSettings();
// Every target switched on and complete.
data::BackupSettings AllTargetsSettings();

class BackupTest : public testsupport::InstalledProgramTest {
 public:  // the case tables arrange through the fixture
  BackupTest() : InstalledProgramTest(QStringLiteral("bk")) {}
  // A file below the program folder with the given content.
  void MakeFile(const QString& relative, const QByteArray& data = "x");

  // The entry names of an archive, sorted.
  static QStringList ArchiveNames(const QString& zipPath);
  // Extracts the archive's ".bak" entry and checks it as a data file: it opens
  // with the installation's password and passes PRAGMA integrity_check.
  // Returns the value of `probeSql` (first column of its first row) read from it.
  QString CheckStagedDataFile(const QString& zipPath,
                              const QString& probeSql = QStringLiteral("select count(*) from xt_tablekey"));

  // A lost write in the book: a small table probe_a with the index
  // ix_probe_owner, then 40 saves of `save` (%1: the save's number), then the
  // root page `page` (the table's or the index's) put back as it was before
  // them. The pool is open again afterwards.
  void PutBackStalePage(const QString& page, const QString& save);

  // Transfers installed for the test; `journal` lists "mail", "netdisk", "ftp" per call.
  backup::TransferSet Transfers(QStringList mailAnswers = {}, QStringList netdiskAnswers = {},
                                QStringList ftpAnswers = {});

  QTemporaryDir m_scratch;
  QStringList m_journal;
  std::shared_ptr<RecordingTransfer> m_mail, m_netdisk, m_ftp;
  QStringList m_transferFiles;
  std::atomic<bool> m_cancel{true};
};

}  // namespace backuptest
