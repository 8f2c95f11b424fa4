#pragma once
// Whether a newer release of the program exists: one HTTPS GET of the update
// information (data::UpdateInfoUrl), a UTF-8 JSON object with "version" (the
// newest release's upgrade serial), "title" and "content". Blocks its thread:
// workers only.
#include <QString>

namespace shell {

enum VersionStatus : int {
  kVersionUnknown = 0,  // no usable answer
  kVersionCurrent = 1,  // "version" not above data::UpgradeSerial
  kVersionNewer = 2,    // "version" above data::UpgradeSerial
};

// A reply that does not contain the text "version" changes nothing and gives 0.
// Otherwise the members are read in the order version, title, content into
// NewVersionNumber, data::NewVersionTitle and NewVersionContent; a reply that
// is no JSON object or lacks a member gives 0, keeping what was assigned
// before the missing member. A version that is no whole number gives 0 after
// all three were assigned. A transport failure writes one error-log line
// "geturlinfo_10002" and gives 0. The assignments of one check never
// interleave with those of another.
int CheckNewVersion();
// The same request on another address.
int CheckNewVersion(const QString& url);

// Certificate bundle that the check trusts instead of the system's store (an
// installation with its own authority); empty = the system's store.
void SetVersionCheckCaBundle(const QString& path);

}  // namespace shell
