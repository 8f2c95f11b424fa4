#pragma once
// The upload benchmarks' set-up: a program folder holding an archive of the
// size asked for, and the local server the transfers go to.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "core/Globals.h"

template <class Server>
struct BenchUploadSetup {
  QTemporaryDir app;
  Server server;
  QString archive;

  explicit BenchUploadSetup(qint64 size) {
    core::AppBaseDir = app.path();
    archive = app.filePath(QStringLiteral("bench_archive.zip"));
    QFile f(archive);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 131 + 7);
    for (qint64 done = 0; done < size; done += chunk.size())
      f.write(chunk.left(int(qMin<qint64>(chunk.size(), size - done))));
  }
};
