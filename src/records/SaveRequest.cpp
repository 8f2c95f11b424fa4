/*
 * Reads values out of a save request, bringing strings and numbers to text first so that both
 * forms pass through the same conversion. The head functions raise SaveRequestError, for use
 * before a connection is opened; the Required functions and ArrayElementText serve the steps
 * inside the transaction and raise errors that the engine turns into a failed reply.
 */
#include "records/SaveRequest.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Delphi.h"

namespace records {
namespace {

QString MissingKeyText(const QString& key) { return QStringLiteral("保存请求缺少项目“%1”").arg(key); }

QString HeadText(const QJsonObject& request, const QString& key) {
  QString text;
  // An empty string counts as present; only a missing key or an unsupported type fails.
  if (!RequestValueText(request.value(key), text)) throw SaveRequestError(MissingKeyText(key));
  return text;
}

int HeadInt(const QJsonObject& request, const QString& key) {
  const QString text = HeadText(request, key);
  int value = 0;
  if (!plat::rtl::TryStrToInt(text, value)) {
    throw SaveRequestError(QStringLiteral("保存请求项目“%1”不是整数：%2").arg(key, text));
  }
  return value;
}

}  // namespace

bool RequestValueText(const QJsonValue& value, QString& text) {
  if (value.isString()) {
    text = value.toString();
    return true;
  }
  if (value.isDouble()) {
    const double number = value.toDouble();
    // Below 9.0e15 a double holds whole numbers exactly and fits qint64, so 12.0 becomes "12"
    // without exponent or decimals. 12.5 takes the other branch and later fails as an integer.
    if (std::floor(number) == number && std::fabs(number) < 9.0e15) {
      text = QString::number(static_cast<qint64>(number));
    } else {
      text = plat::rtl::FloatToStr(number);
    }
    return true;
  }
  return false;
}

SaveRequestHead ReadSaveRequestHead(const QJsonObject& request) {
  SaveRequestHead head;
  head.modalflag = HeadInt(request, QStringLiteral("modalflag"));
  head.billflag = HeadInt(request, QStringLiteral("billflag"));
  head.updateflag = HeadInt(request, QStringLiteral("updateflag"));
  head.m_tbname = HeadText(request, QStringLiteral("m_tbname"));
  head.m_fldname = HeadText(request, QStringLiteral("m_fldname"));
  head.m_content = HeadText(request, QStringLiteral("m_content"));
  head.m_pkname = HeadText(request, QStringLiteral("m_pkname"));
  head.m_pkid = HeadInt(request, QStringLiteral("m_pkid"));
  head.m_billcodde = HeadText(request, QStringLiteral("m_billcodde"));
  head.m_billid = HeadInt(request, QStringLiteral("m_billid"));
  head.d_tbcnt = HeadInt(request, QStringLiteral("d_tbcnt"));
  head.m_checkfld = HeadText(request, QStringLiteral("m_checkfld"));
  QString count;
  if (!RequestValueText(request.value(QStringLiteral("picfilecnt")), count) ||
      !plat::rtl::TryStrToInt(count, head.picfilecnt)) {
    head.picfilecnt = 0;
  }
  // A missing key reads as empty text, which gives an invalid date and no error.
  head.m_codeday = QDate::fromString(request.value(QStringLiteral("m_codeday")).toString(), Qt::ISODate);
  return head;
}

QString RequiredText(const QJsonObject& request, const QString& key) {
  QString text;
  if (!RequestValueText(request.value(key), text)) throw plat::AppException(MissingKeyText(key));
  return text;
}

int RequiredInt(const QJsonObject& request, const QString& key) {
  return plat::rtl::DelphiStrToInt(RequiredText(request, key));
}

QString ArrayElementText(const QJsonArray& array, int index, const QString& key) {
  QString text;
  // The size is tested before the element is read. The message counts from 1, so index 4 is
  // reported as element 5.
  if (index >= array.size() || !RequestValueText(array.at(index), text)) {
    throw plat::AppException(QStringLiteral("保存请求项目“%1”缺少第%2个元素").arg(key).arg(index + 1));
  }
  return text;
}

}  // namespace records
