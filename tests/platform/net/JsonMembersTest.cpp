/*
 * Checks ReadJsonMembers, which splits one JSON object into its top-level members and keeps each
 * value as text. The first table covers accepted input, the second input that must yield no result
 * at all instead of a partial one.
 */
#include <gtest/gtest.h>

#include "platform/net/JsonMembers.h"

namespace {

using plat::net::JsonRawValue;
using plat::net::ReadJsonMembers;

TEST(JsonMembers, ValuesAreReadAsTheirText) {
  struct Case {
    const char* json;
    const char* member;
    // The flag tells a quoted string from everything else: "36" and 36 have the same text but
    // differ in it.
    JsonRawValue expected;
  };
  const Case cases[] = {
      {R"({"version":"36"})", "version", {true, "36"}},
      {R"({"version":36})", "version", {false, "36"}},
      {R"({"a":0.0})", "a", {false, "0.0"}},
      {R"({"a":-3})", "a", {false, "-3"}},
      {R"({"a":1.5E+10})", "a", {false, "1.5E+10"}},
      {R"({"a":true,"b":null})", "b", {false, "null"}},
      {R"({"s":"a\"b\\c\/d\n\t\u4e2d\ud83d\ude00"})", "s", {true, QStringLiteral("a\"b\\c/d\n\t中😀")}},
      {R"({"title":"新版本 V26.1"})", "title", {true, QStringLiteral("新版本 V26.1")}},
      {R"({"s":""})", "s", {true, ""}},
      {R"( { "o" : { "x" : [1, 2] } , "z":1 } )", "o", {false, R"({ "x" : [1, 2] })"}},
      {R"({"list":["a","b"]})", "list", {false, R"(["a","b"])"}},
      {R"({"k":1,"k":2})", "k", {false, "1"}},
  };
  for (const Case& c : cases) {
    const auto members = ReadJsonMembers(QByteArray(c.json));
    ASSERT_TRUE(members.has_value()) << c.json;
    // value() returns a default for an absent member, so presence is checked first.
    ASSERT_TRUE(members->contains(QString::fromUtf8(c.member))) << c.json;
    EXPECT_EQ(members->value(QString::fromUtf8(c.member)), c.expected) << c.json;
  }
  EXPECT_EQ(ReadJsonMembers(" {} ")->size(), 0);
}

TEST(JsonMembers, AnythingButOneObjectIsRefused) {
  // Near misses of valid JSON: leading zeros, trailing commas, bad escapes, raw line breaks, a
  // second object.
  for (const char* json : {"",
                           "[1,2]",
                           R"("version")",
                           "36",
                           "{",
                           R"({"a":})",
                           R"({"a":01})",
                           R"({"a":1,})",
                           R"({"a" 1})",
                           R"({"a":"x})",
                           "{} {}",
                           R"({"a":tru})",
                           R"({"a":"\x"})",
                           R"({"a":"\u12g4"})",
                           R"({a:1})",
                           R"({"a":-})",
                           R"({"a":1.})",
                           R"({"a":[1,]})",
                           "{\"a\":\"line\nbreak\"}",
                           R"(<html>version</html>)"}) {
    EXPECT_FALSE(ReadJsonMembers(QByteArray(json)).has_value()) << json;
  }
}

}  // namespace
