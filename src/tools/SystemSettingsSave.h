#pragma once
// Saving the system settings: the changed rows of the settings table
// (xt_accountset) and of the numbering rules (xt_billconfig) travel in one
// request to the save engine, which writes them and one operation-log row
// (logflag 100) in one transaction.
#include <QJsonObject>
#include <QString>

namespace plat::db {
class MemTable;
}

namespace tools {

// The request of the two change logs (GUI thread: it reads the tables). A
// closed or null table sends no rows.
QJsonObject SystemSettingsRequest(plat::db::MemTable* settings, plat::db::MemTable* numbering);

// Runs the request (worker thread). Result: "" when the engine committed,
// else its message; "保存失败！" when it gives no reply or fails outright.
QString SaveSystemSettings(const QJsonObject& request);

}  // namespace tools
