/*
 * Downloads the update information, picks its texts out of the JSON and compares the announced
 * serial with this program's own. Download and parse work on local data; the shared globals are
 * written only at the end, under one mutex. The certificate bundle is read again for each request,
 * so a new path counts from the next check on.
 */
#include "shell/VersionCheck.h"

#include <mutex>

#include "core/ErrorLog.h"
#include "data/UpdateGlobals.h"
#include "platform/net/HttpClient.h"
#include "platform/net/JsonMembers.h"
#include "platform/rtl/Delphi.h"
#include "shell/ShellGlobals.h"

namespace shell {
namespace {

const QByteArray kUserAgent = QByteArrayLiteral("Zoravin-Cashier-Client/26.1");

std::mutex& ReplyMutex() {
  static std::mutex mutex;
  return mutex;
}

core::SharedValue<QString>& CaBundle() {
  static core::SharedValue<QString> path;
  return path;
}

// A failure comes back as an empty body, which the search for "version" in CheckNewVersion turns
// into kVersionUnknown.
QByteArray FetchReply(const QString& url) {
  try {
    plat::net::HttpProfile profile = plat::net::VersionCheckProfile(kUserAgent);
    profile.caBundle = CaBundle();
    plat::net::HttpClient client(profile);
    return client.Get(url).body;
  } catch (const std::exception& e) {
    core::WriteErrorLog(QStringLiteral("geturlinfo_10002"), core::ExceptionText(e), -1, -1);
    return {};
  }
}

}  // namespace

void SetVersionCheckCaBundle(const QString& path) { CaBundle() = path; }

int CheckNewVersion() { return CheckNewVersion(data::UpdateInfoUrl); }

int CheckNewVersion(const QString& url) {
  const QByteArray reply = FetchReply(url);
  if (!reply.contains("version")) return kVersionUnknown;
  const auto members = plat::net::ReadJsonMembers(reply);
  if (!members) return kVersionUnknown;

  // Locked only after the download, so a slow server does not make other checks wait here.
  std::lock_guard<std::mutex> lock(ReplyMutex());
  const auto version = members->find(QStringLiteral("version"));
  if (version == members->end()) return kVersionUnknown;
  NewVersionNumber = version->text;
  const auto title = members->find(QStringLiteral("title"));
  if (title == members->end()) return kVersionUnknown;
  data::NewVersionTitle = title->text;
  const auto content = members->find(QStringLiteral("content"));
  if (content == members->end()) return kVersionUnknown;
  NewVersionContent = content->text;

  // With UpgradeSerial 120, "121" gives kVersionNewer, "120" kVersionCurrent and "12a"
  // kVersionUnknown.
  int announced = 0;
  if (!plat::rtl::TryStrToInt(version->text, announced)) return kVersionUnknown;
  return announced > data::UpgradeSerial ? kVersionNewer : kVersionCurrent;
}

}  // namespace shell
