#include "records/SaveAttachmentStep.h"

#include "core/Globals.h"
#include "core/TableKeys.h"
#include "platform/base/AppException.h"
#include "platform/db/SqlText.h"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"
#include "records/StoredFileName.h"

namespace records {

QString AttachmentFolder() { return core::AppBaseDir.Get() + QStringLiteral("/MyFile/"); }

void SaveRequestAttachments(SaveRun& run) {
  const QString owner = QString::number(run.masterId);
  const QString folder = AttachmentFolder();
  for (int j = 0; j < run.head.picfilecnt; ++j) {
    const QString key = QStringLiteral("picfiledata%1").arg(j);
    const QJsonValue value = run.request.value(key);
    if (!value.isArray()) continue;
    const QJsonArray slot = value.toArray();
    ArrayElementText(slot, 0, key);
    const int showflag = plat::rtl::DelphiStrToInt(ArrayElementText(slot, 1, key));
    ArrayElementText(slot, 2, key);
    const QString fileName = ArrayElementText(slot, 3, key);
    const QString columns = ArrayElementText(slot, 4, key) + QStringLiteral(",refermasterid,referdetailid");
    const QString values =
        ArrayElementText(slot, 5, key) + QStringLiteral(",") + owner + QStringLiteral(",") + owner;
    const QString source = ArrayElementText(slot, 6, key);
    // A name the attachment windows could not show or delete is never stored.
    if (!IsSafeStoredName(fileName) && !(fileName.isEmpty() && source.isEmpty())) {
      throw plat::FileError(QStringLiteral("附件文件名无效：") + plat::db::TextExcerpt(fileName));
    }

    // Read whole before the target moves, so a source that is the target itself stays intact.
    const QByteArray data = source.isEmpty() ? QByteArray() : plat::fs::ReadWholeFile(source);
    // A file of no bytes is nothing to attach: it gets no row (the windows refuse it on its line).
    if (!source.isEmpty() && data.isEmpty()) continue;

    const int picfileid = core::GetNextTableKey(QStringLiteral("aa_picfile"), run.lookup, run.statement);
    run.statement.Close();
    run.statement.SetSQL(QStringLiteral("insert into aa_picfile(") + columns +
                         QStringLiteral(",picfileid)values(") + values + QStringLiteral(",") +
                         QString::number(picfileid) + QStringLiteral(")"));
    run.statement.ExecSQL();

    plat::fs::ForceDirectories(folder);
    if (data.isEmpty()) continue;
    if (!run.files.Prepare(folder, fileName)) {
      throw plat::FileError(QStringLiteral("无法替换附件文件：") + folder + fileName);
    }
    plat::fs::WriteWholeFile(folder + fileName, data);
    if (showflag == 1) run.services.makeImageVariants(fileName, folder);
  }
}

}  // namespace records
