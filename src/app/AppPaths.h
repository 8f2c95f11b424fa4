#pragma once
// Where the program keeps its data (the program folder every routine calls
// AppBaseDir) and how a new data folder gets its first contents from the
// read-only install folder.
#include <QString>
#include <QStringList>

namespace app {

// The data folder, in this order: the folder named by the environment variable
// ZORAVIN_APPBASEDIR when set; else the program's own folder when it is writable
// and holds config.ini (a portable copy); else ~/.local/share/zoravin-cashier.
// No trailing "/".
QString ResolveAppBaseDir();
// The same rule on given inputs: envValue (empty = unset), the program's folder,
// the user's data home ($XDG_DATA_HOME).
QString ResolveAppBaseDir(const QString& envValue, const QString& programDir, const QString& dataHome);

// One thing a first start copies from the install folder into the data folder:
// a file, or a folder with everything inside it. Both paths are relative.
struct SeedEntry {
  QString source;  // in the install folder
  QString target;  // in the data folder
};

// The list a first start copies: the three database files, then whatever the
// later parts of the program added (templates, start-page assets, icons...).
QList<SeedEntry> SeedEntries();
// Adds an entry to that list; target empty = the same relative path.
void AddSeedEntry(const QString& source, const QString& target = QString());

// The sources of SeedEntries(), relative to the install folder.
QStringList SeedSources();

// True when the data folder is missing or holds nothing but what a start
// leaves before it is filled (the room reserve, the error log): the next
// start fills it.
bool NeedsSeeding(const QString& appBaseDir);

// "" when the data folder and the installation's factory folder `installDir`
// are apart; else what the operator reads. A data folder that is the factory
// folder, lies in it or holds it has its book replaced with the factory one
// by the next install or online upgrade.
QString InstallationFolderRefusal(const QString& appBaseDir, const QString& installDir);

// Fills a missing or empty data folder from the install folder, entry by
// entry; an entry missing in the install folder is skipped. A data folder that
// holds anything at all is left as it is. True when it seeded.
bool SeedIfEmpty(const QString& installDir, const QString& appBaseDir);

// Copies the files of `fromFolder` (not its sub-folders) that `toFolder` lacks;
// the files there are kept as they are. For the assets of a data folder that
// was filled by hand (the start page's style and script).
void RestoreMissingFiles(const QString& fromFolder, const QString& toFolder);

}  // namespace app
