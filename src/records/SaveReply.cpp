/*
 * Carries a SaveReply to JSON and back under the same three keys; on reading, an m_pkid that is
 * not a whole JSON number, even digits in a string, becomes 0.
 */
#include "records/SaveReply.h"

namespace records {

QJsonObject SaveReply::ToJson() const {
  QJsonObject reply;
  reply.insert(QStringLiteral("msg"), msg);
  reply.insert(QStringLiteral("m_pkid"), m_pkid);
  reply.insert(QStringLiteral("m_billcode"), m_billcode);
  return reply;
}

SaveReply SaveReply::FromJson(const QJsonObject& reply) {
  SaveReply result;
  result.msg = reply.value(QStringLiteral("msg")).toString();
  result.m_pkid = reply.value(QStringLiteral("m_pkid")).toInt();
  result.m_billcode = reply.value(QStringLiteral("m_billcode")).toString();
  return result;
}

}  // namespace records
