/*
 * Builds the save request from the two edited tables and runs it, turning failures into text. The
 * two steps are separate so that the tables are read before the work moves to another thread.
 */
#include "tools/SystemSettingsSave.h"

#include "core/SaveFailure.h"
#include "platform/dataset/MemTable.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"

namespace tools {

QJsonObject SystemSettingsRequest(plat::db::MemTable* settings, plat::db::MemTable* numbering) {
  // Folds a closed table into the null case, so the builder has one kind of absent table to deal
  // with.
  auto active = [](plat::db::MemTable* table) {
    return table != nullptr && table->Active() ? table : nullptr;
  };
  return records::SaveRequestBuilder::Settings()
      .AddDetailTable(active(settings), QStringLiteral("xt_accountset"), QStringLiteral("accountsetid"))
      .AddDetailTable(active(numbering), QStringLiteral("xt_billconfig"), QStringLiteral("billconfigid"))
      .Build();
}

// Standard exceptions end here as a message, so the caller has a single string to test.
QString SaveSystemSettings(const QJsonObject& request) {
  try {
    return records::ExecuteSave(request).msg;
  } catch (const std::exception& e) {
    return core::SaveFailedText(e);
  }
}

}  // namespace tools
