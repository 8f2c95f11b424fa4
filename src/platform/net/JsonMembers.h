#pragma once
// The members of a JSON reply, each read as the text of its value: a string's
// content, a number exactly as written ("0.0" stays "0.0"), true/false/null as
// their words, an object or array as its source text.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace plat::net {

struct JsonRawValue {
  bool isString = false;
  QString text;
  bool operator==(const JsonRawValue&) const = default;
};

// The members of a top-level object (the first of a repeated name wins); nullopt
// when the text is not one well-formed JSON object.
std::optional<QMap<QString, JsonRawValue>> ReadJsonMembers(const QByteArray& json);

}  // namespace plat::net
