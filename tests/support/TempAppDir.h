#pragma once
// A fresh program folder for one test: a temporary directory, optionally seeded
// with the factory database files the build made.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Folder that holds the factory files and install.ini of this build.
QString FactoryDir();
// The database password from the build's install.ini.
QByteArray FactoryPassword();
// File name of one of the three factory files: "TP_datacfg26.1.mdb" and siblings.
QString DataFileName();
QString GridFileName();
QString UpdateFileName();

class TempAppDir {
 public:
  // withFactoryFiles: copy the three database files into the folder.
  explicit TempAppDir(bool withFactoryFiles = true);
  QString Path() const { return m_dir.path(); }
  QString FilePath(const QString& name) const { return m_dir.filePath(name); }
  QString DataFile() const { return FilePath(DataFileName()); }
  QString GridFile() const { return FilePath(GridFileName()); }
  QString UpdateFile() const { return FilePath(UpdateFileName()); }

 private:
  QTemporaryDir m_dir;
};

}  // namespace testsupport
