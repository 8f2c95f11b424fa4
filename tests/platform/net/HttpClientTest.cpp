/*
 * Exercises HttpClient over real sockets against a small local server. Its /echo path returns the
 * request line and headers as text, so the tests can see what was really sent; other paths
 * redirect, answer 404, return JSON or never reply. The plain-HTTP tests share one server, while
 * each builds its own client from an HttpProfile. The HTTPS test starts a second server with its
 * own certificate. An HTTP error status is an ordinary response; only transport and certificate
 * failures raise.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "LocalHttpServer.h"
#include "TestCertificate.h"
#include "platform/base/AppException.h"
#include "platform/net/HttpClient.h"
#include "platform/net/JsonMembers.h"

namespace {

using nettest::LocalHttpServer;
using plat::net::HttpClient;
using plat::net::HttpProfile;

class HttpClientTest : public ::testing::Test {
 protected:
  // Started once for the whole suite; tests may share it because they keep no state in it that
  // another relies on.
  static void SetUpTestSuite() { s_server = new LocalHttpServer(); }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no request goes to an empty
    // address.
    ASSERT_FALSE(s_server->BaseUrl().isEmpty()) << "the local HTTP server did not start";
  }
  // Paths are decoded as UTF-8 because one test puts Chinese characters in them.
  static QString Url(const char* path) { return s_server->BaseUrl() + QString::fromUtf8(path); }
  static LocalHttpServer* s_server;
};
LocalHttpServer* HttpClientTest::s_server = nullptr;

TEST_F(HttpClientTest, VersionCheckSendsItsHeadersLiterally) {
  HttpClient client(plat::net::VersionCheckProfile("ZoravinCashier/26.1"));
  const auto response = client.Get(Url("/echo"));
  EXPECT_EQ(response.status, 200);
  const QList<QByteArray> lines = response.body.split('\n');
  for (const char* header : {"Accept: application/json;", "Accept-Charset: UTF-8", "Accept-Encoding: UTF-8",
                             "Accept-Language: zh-CN", "Content-Type: application/json;UTF-8;",
                             "User-Agent: ZoravinCashier/26.1"}) {
    // Whole lines are compared, so the odd trailing semicolons and the missing space before the
    // charset must go out exactly as listed.
    EXPECT_TRUE(lines.contains(header)) << header << "\n" << response.body.constData();
  }
  EXPECT_FALSE(lines.contains("Accept: */*")) << "our Accept replaces the default one";
  EXPECT_TRUE(lines.startsWith("GET /echo HTTP/1.1"));
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithTheirCookies) {
  HttpClient client(HttpProfile{});
  const auto response = client.Get(Url("/redirect"));
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body.startsWith("GET /echo?after=redirect HTTP/1.1\n")) << response.body.constData();
  // The cookie is set by the redirect answer and must already accompany the follow-up request.
  EXPECT_TRUE(response.body.contains("\nCookie: sid=abc\n")) << response.body.constData();

  HttpProfile stay;
  stay.follow = false;
  // With following off, the redirect answer itself is returned. The default profile used above
  // follows.
  EXPECT_EQ(HttpClient(stay).Get(Url("/redirect")).status, 302);
}

TEST_F(HttpClientTest, BodyComesBackWhateverTheStatus) {
  const auto response = HttpClient(HttpProfile{}).Get(Url("/missing"));
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "not here");
}

TEST_F(HttpClientTest, UrlIsEncodedBeforeItIsSent) {
  // Spaces become %20 in path and query alike, and the two Chinese characters become their six
  // UTF-8 bytes; the separators / ? = keep their meaning.
  const auto response = HttpClient(HttpProfile{}).Get(Url("/echo/a b/版本?q=x y"));
  EXPECT_TRUE(response.body.startsWith("GET /echo/a%20b/%E7%89%88%E6%9C%AC?q=x%20y HTTP/1.1\n"))
      << response.body.constData();
}

TEST_F(HttpClientTest, ReplyIsReadAsUtf8Json) {
  const auto response = HttpClient(HttpProfile{}).Get(Url("/json"));
  const auto members = plat::net::ReadJsonMembers(response.body);
  ASSERT_TRUE(members.has_value());
  EXPECT_EQ(members->value("version").text, QStringLiteral("36"));
  EXPECT_EQ(members->value("title").text, QStringLiteral("新版本"));
}

TEST_F(HttpClientTest, TransportFailuresRaise) {
  HttpProfile quick;
  // Short limits keep the /hang request below from holding up the run.
  quick.connectMs = 3000;
  quick.responseMs = 3000;
  HttpClient client(quick);
  const QString refused = QStringLiteral("http://127.0.0.1:%1/echo").arg(nettest::UnusedPort());
  try {
    client.Get(refused);
    FAIL() << "a refused connection must raise";
  } catch (const plat::NetError& e) {
    // The missing first letter lets the text match both "Connect" and "connect".
    EXPECT_TRUE(e.Message().contains(QStringLiteral("onnect"))) << e.what();
  }
  EXPECT_THROW(client.Get(Url("/hang")), plat::NetError) << "no data within the response time-out";
  // Uses the same client after two failures, so neither may leave it in a broken state.
  EXPECT_EQ(client.Get(Url("/missing")).status, 404) << "the client stays usable";
}

TEST(HttpsClient, CertificateIsCheckedAgainstTheConfiguredStore) {
  QTemporaryDir dir;
  const auto cert = nettest::MakeSelfSignedCertificate(dir.path());
  LocalHttpServer server(cert.certificate, cert.privateKey);
  ASSERT_FALSE(server.BaseUrl().isEmpty());
  HttpProfile trusting;
  // A self-signed certificate is its own issuer, so the file itself serves as the list of trusted
  // authorities.
  trusting.caBundle = cert.certificate;
  const auto response = HttpClient(trusting).Get(server.BaseUrl() + QStringLiteral("/missing"));
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "not here");
  // The system store does not know the test certificate.
  EXPECT_THROW(HttpClient(HttpProfile{}).Get(server.BaseUrl() + QStringLiteral("/missing")), plat::NetError);
}

}  // namespace
