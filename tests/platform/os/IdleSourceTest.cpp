/*
 * Checks the sources that tell how long the user has been idle, and the rule that turns this time
 * into a lock. A source answers in milliseconds, or with nullopt when it cannot tell, and a chain
 * takes the first real answer. The event filter is tested with a hand-moved clock, the X11 source
 * with a private Xvfb server, and the D-Bus sources with fake services on a private bus. The fakes
 * live on a second thread, so the test thread can block while it waits for their replies.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "platform/os/DBusIdleSource.h"
#include "platform/os/EventFilterIdleSource.h"
#include "platform/os/IdleSource.h"
#include "platform/os/X11IdleSource.h"
#include "support/MissingTool.h"

// Desktop idle monitors as GNOME and KDE publish them on the session bus.
class FakeMutterIdleMonitor : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
 public:
  // Set by the test thread and read on the service thread without a lock. The tests change it
  // between calls, when no request is running.
  qulonglong idle = 0;
 public slots:
  qulonglong GetIdletime() { return idle; }
};

// QDBusContext gives the slot access to the call being handled, which sendErrorReply needs.
class FakeScreenSaver : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  uint idle = 0;
  bool refuses = false;  // GNOME's screen saver answers this call with an error
 public slots:
  uint GetSessionIdleTime() {
    // After an error reply, Qt does not send the slot's return value, so the caller sees just the
    // error.
    if (refuses) sendErrorReply(QDBusError::NotSupported, QStringLiteral("not supported"));
    return idle;
  }
};

namespace {

using plat::os::DBusIdleSource;
using plat::os::IdleLockDue;

TEST(IdleSource, EventFilterCountsFromTheLastInput) {
  // The source reads this variable as its clock, so the test moves time forward by adding to it
  // and needs no sleep.
  qint64 now = 1000;
  plat::os::EventFilterIdleSource source([&now] { return now; });
  QObject target;
  EXPECT_EQ(source.IdleMilliseconds(), 0);
  now += 61000;
  EXPECT_EQ(source.IdleMilliseconds(), 61000);

  QEvent notInput(QEvent::User);
  // sendEvent passes through the application's event filters before it returns, so the effect can
  // be checked on the next line.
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

// The limit is minutes times 60000 and counts as reached at the exact value: for 10 minutes,
// 599999 ms is too early and 600000 ms is due. Zero or negative minutes turn the lock off, and an
// unknown idle time does not lock.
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
  // A display that cannot be reached must give nullopt. A 0 would mean that there was input just
  // now.
  EXPECT_EQ(plat::os::X11IdleSource("127.0.0.1:99.0").IdleMilliseconds(), std::nullopt);

  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) SKIP_OR_FAIL_MISSING_TOOL() << "Xvfb is not installed";
  QProcess server;
  // -displayfd: the server picks a free display and writes its number when ready.
  server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
  // The number can arrive in pieces, so this waits for a whole line. It gives up when the server
  // ends or sends nothing for 30 seconds.
  while (!server.canReadLine() && server.waitForReadyRead(30000)) {
  }
  // The output "5" becomes ":5". With no output the colon alone is left, which the size check
  // below catches.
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

// Stands at the end of a chain with a known answer, to show whether the sources before it passed.
// With nullopt it is one more source that cannot tell.
class FixedIdleSource : public plat::os::IdleSource {
 public:
  explicit FixedIdleSource(std::optional<qint64> idle) : m_idle(idle) {}
  std::optional<qint64> IdleMilliseconds() override { return m_idle; }

 private:
  std::optional<qint64> m_idle;
};

// A private session bus with the two idle monitors served from a thread of their own (a blocking
// call from the test thread is answered there).
class DBusIdleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) SKIP_OR_FAIL_MISSING_TOOL() << "dbus-daemon is not installed";
    // --nofork keeps the daemon as a direct child, so TearDown can end it. The address is printed
    // to descriptor 1, standard output, where the loop below reads it.
    m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(30000)) {
    }
    const QString address = QString::fromUtf8(m_daemon.readLine().trimmed());
    ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
    m_serviceThread.start();
    // Calls to an exported object run on the thread it belongs to. If the fakes stayed on the test
    // thread, a blocking call from there would wait for itself.
    m_mutter.moveToThread(&m_serviceThread);
    m_screenSaver.moveToThread(&m_serviceThread);
    m_services = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kServiceBus));
    m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kClientBus));
    ASSERT_TRUE(m_services->isConnected());
    ASSERT_TRUE(m_client->isConnected());
  }
  // Runs even when SetUp skipped or failed part way, so the pointers may be null and the daemon
  // may not have been started.
  void TearDown() override {
    m_client.reset();
    m_services.reset();
    // Qt keeps connections by name for the whole process. Without this, the next test would get
    // the old connection back under the same name instead of one to its new daemon.
    QDBusConnection::disconnectFromBus(kClientBus);
    QDBusConnection::disconnectFromBus(kServiceBus);
    // The service thread has to end before the fakes and the QThread object are destroyed with the
    // fixture.
    m_serviceThread.quit();
    m_serviceThread.wait();
    if (m_daemon.state() != QProcess::NotRunning) {
      m_daemon.terminate();
      m_daemon.waitForFinished();
    }
  }

  void Serve(QObject* service, const DBusIdleSource::Method& method) {
    // The object is registered before the service name, so whoever finds the name also finds an
    // object that answers.
    ASSERT_TRUE(m_services->registerObject(method.path, service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(m_services->registerService(method.service));
  }

  // Mutter, the screen saver, then a fallback that answers `fallback`.
  std::optional<qint64> ChainAnswer(std::optional<qint64> fallback) {
    // The order here is the order of asking. The chain is built anew for each call and is gone
    // once its answer is returned.
    std::vector<std::unique_ptr<plat::os::IdleSource>> sources;
    sources.push_back(std::make_unique<DBusIdleSource>(*m_client, DBusIdleSource::MutterIdleMonitor()));
    sources.push_back(std::make_unique<DBusIdleSource>(*m_client, DBusIdleSource::FreedesktopScreenSaver()));
    sources.push_back(std::make_unique<FixedIdleSource>(fallback));
    return plat::os::MakeIdleSourceChain(std::move(sources))->IdleMilliseconds();
  }

  static inline const QString kServiceBus = QStringLiteral("idle-test-services");
  static inline const QString kClientBus = QStringLiteral("idle-test-client");
  QProcess m_daemon;
  QThread m_serviceThread;
  FakeMutterIdleMonitor m_mutter;
  FakeScreenSaver m_screenSaver;
  std::unique_ptr<QDBusConnection> m_services;
  std::unique_ptr<QDBusConnection> m_client;
};

// The bus is running but nobody owns either service name. Both sources must give nullopt, so the
// fallback's 7 comes through; if that has no answer either, the chain has none.
TEST_F(DBusIdleTest, NoDesktopServiceLeavesTheAnswerToTheNextSource) {
  EXPECT_EQ(DBusIdleSource(*m_client, DBusIdleSource::MutterIdleMonitor()).IdleMilliseconds(), std::nullopt);
  EXPECT_EQ(DBusIdleSource(*m_client, DBusIdleSource::FreedesktopScreenSaver()).IdleMilliseconds(),
            std::nullopt);
  EXPECT_EQ(ChainAnswer(7), 7);
  EXPECT_EQ(ChainAnswer(std::nullopt), std::nullopt);
}

// Mutter's name is absent, so the chain moves on to the screen saver and stops at 1234 without
// using the 7.
TEST_F(DBusIdleTest, ScreenSaverAnswersWhereMutterIsMissing) {
  m_screenSaver.idle = 1234;
  Serve(&m_screenSaver, DBusIdleSource::FreedesktopScreenSaver());
  EXPECT_EQ(DBusIdleSource(*m_client, DBusIdleSource::FreedesktopScreenSaver()).IdleMilliseconds(), 1234);
  EXPECT_EQ(ChainAnswer(7), 1234);
}

// With both services present, Mutter's 4321 wins over the screen saver's 1234.
TEST_F(DBusIdleTest, MutterAnswersFirstAndAnErrorReplyPassesOn) {
  m_mutter.idle = 4321;
  m_screenSaver.idle = 1234;
  Serve(&m_mutter, DBusIdleSource::MutterIdleMonitor());
  Serve(&m_screenSaver, DBusIdleSource::FreedesktopScreenSaver());
  EXPECT_EQ(ChainAnswer(7), 4321);

  m_mutter.idle = 90000;
  EXPECT_EQ(ChainAnswer(7), 90000) << "asked again at every call";

  // Giving up the name is enough to make Mutter unreachable, though its object stays registered.
  // The screen saver then refuses, so the chain passes both and ends at 7, and the 1234 still set
  // in the fake must not show up.
  ASSERT_TRUE(m_services->unregisterService(DBusIdleSource::MutterIdleMonitor().service));
  m_screenSaver.refuses = true;
  EXPECT_EQ(DBusIdleSource(*m_client, DBusIdleSource::FreedesktopScreenSaver()).IdleMilliseconds(),
            std::nullopt);
  EXPECT_EQ(ChainAnswer(7), 7);
}

}  // namespace

#include "IdleSourceTest.moc"
