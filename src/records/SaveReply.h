#pragma once
// The save engine's answer: "msg" empty when the record was stored, else the
// text to show; "m_pkid" the master row's id (0 after a failure);
// "m_billcode" the code stored with the master row.
#include <QJsonObject>
#include <QString>

namespace records {

inline const QString kSaveFailedText = QStringLiteral("保存失败！");
// An edited bill or invoice that was voided, audited or deleted meanwhile, or
// an edited invoice that a bill has settled part of meanwhile.
inline const QString kDocumentStateChangedText = QStringLiteral("单据状态已改变或已删除！");

struct SaveReply {
  QString msg;
  int m_pkid = 0;
  QString m_billcode;

  bool Saved() const { return msg.isEmpty(); }
  QJsonObject ToJson() const;
  // Missing keys read as empty text and 0.
  static SaveReply FromJson(const QJsonObject& reply);
};

}  // namespace records
