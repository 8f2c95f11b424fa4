#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>

#include "platform/os/EventFilterIdleSource.h"
#include "platform/os/IdleSource.h"
#include "platform/os/X11IdleSource.h"

namespace {

using plat::os::IdleLockDue;

TEST(IdleSource, EventFilterCountsFromTheLastInput) {
  qint64 now = 1000;
  plat::os::EventFilterIdleSource source([&now] { return now; });
  QObject target;
  EXPECT_EQ(source.IdleMilliseconds(), 0);
  now += 61000;
  EXPECT_EQ(source.IdleMilliseconds(), 61000);

  QEvent notInput(QEvent::User);
  QCoreApplication::sendEvent(&target, &notInput);
  EXPECT_EQ(source.IdleMilliseconds(), 61000) << "only keyboard and mouse count";

  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(&target, &key);
  EXPECT_EQ(source.IdleMilliseconds(), 0);

  now += 5000;
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &move);
  now += 250;
  EXPECT_EQ(source.IdleMilliseconds(), 250);
}

TEST(IdleSource, LockIsDueAfterTheOperatorsMinutes) {
  struct Case {
    std::optional<qint64> idleMs;
    int minutes;
    bool due;
  };
  const Case cases[] = {
      {59999, 1, false},    {60000, 1, true},         {60999, 1, true},    {3600000, 0, false},
      {3600000, -1, false}, {std::nullopt, 1, false}, {599999, 10, false}, {600000, 10, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdleLockDue(c.idleMs, c.minutes), c.due)
        << c.idleMs.value_or(-1) << " ms, " << c.minutes << " min";
  }
}

TEST(IdleSource, X11DisplayAnswersAndAMissingOneDoesNot) {
  EXPECT_EQ(plat::os::X11IdleSource("127.0.0.1:99.0").IdleMilliseconds(), std::nullopt);

  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  QProcess server;
  // -displayfd: the server picks a free display and writes its number when ready.
  server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
  while (!server.canReadLine() && server.waitForReadyRead(30000)) {
  }
  const QByteArray display = ":" + server.readLine().trimmed();
  ASSERT_GT(display.size(), 1) << "Xvfb did not start";
  {
    plat::os::X11IdleSource source(display);  // closed before the server ends
    const auto first = source.IdleMilliseconds();
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(*first, 0);
    EXPECT_GE(*source.IdleMilliseconds(), *first) << "no input, so the idle time only grows";
  }
  server.terminate();
  server.waitForFinished();
}

}  // namespace
