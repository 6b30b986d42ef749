// The JSON reader the API answers go through: what it takes as a document,
// what it refuses, how members, elements, strings and numbers read, and the
// string writer the request bodies use.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "client/core/apis/json_reader.h"

namespace {

using namespace qvr::dyndns;

// An array of `count` zeros: count + 1 values with the array's own.
std::string ArrayOfZeros(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += i ? ",0" : "0";
  return text + "]";
}

TEST(JsonReader, TakesOneObjectOrArrayWithinTheBounds) {
  struct Row {
    const char* label;
    std::string text;
    bool ok;
  };
  const Row rows[] = {
      {"object", R"({"a":1})", true},
      {"array", R"([1,"x",null])", true},
      {"empty object", "{}", true},
      {"blanks and a byte order mark", "\xEF\xBB\xBF \r\n{\"a\":true}\n\t ", true},
      {"nested", R"({"a":{"b":[{"c":[]}]}})", true},
      {"empty", "", false},
      {"blanks only", "  \n", false},
      {"a bare string", R"("x")", false},
      {"a bare number", "12", false},
      {"HTML", "<html><body>503 Service Unavailable</body></html>", false},
      {"cut short", R"({"a":[1,2)", false},
      {"unclosed string", R"({"a":"x)", false},
      {"closing the wrong bracket", R"({"a":[1}})", false},
      {"an extra closing bracket", R"({"a":1}})", false},
      {"two documents", R"({"a":1}{"b":2})", false},
      {"text after it", R"({"a":1} x)", false},
      {"a zero byte inside", std::string("{\"a\":\"x\0y\"}", 11), false},
      {"a zero byte after", std::string("{\"a\":1}\0{", 9), false},
      {"an unquoted word", R"({"a":yes})", false},
      {"a bad escape", R"({"a":"\q"})", false},
      {"a short unicode escape", R"({"a":"\u12"})", false},
      {"an object as a key", R"({{"a":1}:2})", false},
      {"a number as a key", R"({1:2})", false},
      {"largest accepted", "[" + std::string(JsonDocument::kMaxBytes - 2, ' ') + "]", true},
      {"one byte too large", "[" + std::string(JsonDocument::kMaxBytes - 1, ' ') + "]", false},
      {"as many values as allowed", ArrayOfZeros(JsonDocument::kMaxValues - 1), true},
      {"one value more", ArrayOfZeros(JsonDocument::kMaxValues), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    JsonDocument doc;
    EXPECT_EQ(doc.Parse(row.text), row.ok);
    EXPECT_EQ(doc.Root().Exists(), row.ok);
  }
}

// `depth` objects, each the "a" of the one around it, around a 7.
std::string Nested(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += "7";
  for (std::size_t i = 0; i < depth; ++i) text += "}";
  return text;
}

TEST(JsonReader, NestingIsBoundedAndReadWithoutRecursion) {
  struct Row {
    const char* label;
    std::string text;
    bool ok;
  };
  const Row rows[] = {
      {"as deep as allowed", Nested(JsonDocument::kMaxDepth), true},
      {"one level deeper", Nested(JsonDocument::kMaxDepth + 1), false},
      {"far deeper", Nested(20000), false},
      {"far deeper, never closed", std::string(30000, '['), false},
      {"brackets in strings do not count",
       "[\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"]", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    JsonDocument doc;
    EXPECT_EQ(doc.Parse(row.text), row.ok);
  }
  // The innermost value of the deepest document taken, found by walking down.
  const std::string text = Nested(JsonDocument::kMaxDepth);
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse(text));
  JsonValue v = doc.Root();
  for (std::size_t i = 0; i < JsonDocument::kMaxDepth; ++i) v = v["a"];
  std::int64_t n = 0;
  ASSERT_TRUE(v.GetInteger(n));
  EXPECT_EQ(n, 7);
}

TEST(JsonReader, MembersAndElementsAreFoundOrMissing) {
  JsonDocument doc;
  ASSERT_TRUE(doc.Parse(R"({"id":"z1","n":{"id":"inner"},"list":[{"id":"e0"},"s",3,[4]],)"
                        R"("k\u0065y":"escaped key","empty":[],"nothing":null,"flag":false})"));
  const JsonValue root = doc.Root();
  std::string s;
  ASSERT_TRUE(root["id"].GetString(s));
  EXPECT_EQ(s, "z1");  // the object's own, not the nested one of the same name
  ASSERT_TRUE(root["n"]["id"].GetString(s));
  EXPECT_EQ(s, "inner");
  ASSERT_TRUE(root["key"].GetString(s));
  EXPECT_EQ(s, "escaped key");

  const auto list = root["list"].Elements();
  ASSERT_EQ(list.size(), 4u);  // the nested object's and array's values are not elements
  ASSERT_TRUE(list[0]["id"].GetString(s));
  EXPECT_EQ(s, "e0");
  EXPECT_TRUE(list[1].IsString());
  EXPECT_TRUE(list[3].IsArray());
  EXPECT_TRUE(root["empty"].IsArray());
  EXPECT_TRUE(root["empty"].Elements().empty());
  EXPECT_TRUE(root["nothing"].IsNull());
  bool flag = true;
  ASSERT_TRUE(root["flag"].GetBool(flag));
  EXPECT_FALSE(flag);

  // What is not there, or not of the type asked, is missing, however deep
  // the lookup goes on.
  EXPECT_FALSE(root["absent"].Exists());
  EXPECT_FALSE(root["absent"]["deeper"][""].Exists());
  EXPECT_FALSE(root["id"]["x"].Exists());
  EXPECT_TRUE(root["id"].Elements().empty());
  EXPECT_FALSE(root["list"]["id"].Exists());
  EXPECT_FALSE(root["nothing"].GetString(s));
  EXPECT_FALSE(root["id"].GetBool(flag));
  EXPECT_FALSE(JsonValue()["a"].Exists());
  EXPECT_FALSE(JsonDocument().Root()["a"].Exists());
}

TEST(JsonReader, KeysWithoutValuesAreMissing) {
  // Shapes a lenient tokenizer lets through: a key is only ever paired with
  // the value that follows its colon.
  for (const char* text : {R"({"a" "b"})", R"({"x":1, "a"})"}) {
    SCOPED_TRACE(text);
    JsonDocument doc;
    std::string s;
    EXPECT_FALSE(doc.Parse(text) && doc.Root()["a"].GetString(s));
  }
}

TEST(JsonReader, StringsAreDecoded) {
  struct Row {
    const char* json;  // the string's JSON text, quotes included
    const char* decoded;  // nullptr: not read
  };
  const Row rows[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("q\"b\\s\/")", "q\"b\\s/"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83dx")", "\xEF\xBF\xBDx"},           // a lone high surrogate
      {R"("\ude00")", "\xEF\xBF\xBD"},             // a lone low surrogate
      {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},  // a high one before no low one
      {R"("\u0000")", nullptr},
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const std::string text = std::string("[") + row.json + "]";
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(text));
    std::string s = "untouched";
    const auto elements = doc.Root().Elements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].GetString(s), row.decoded != nullptr);
    if (row.decoded) {
      EXPECT_EQ(s, row.decoded);
    }
  }
}

TEST(JsonReader, OnlyWholeNumbersInRangeAreIntegers) {
  struct Row {
    const char* json;
    bool ok;
    std::int64_t value;
  };
  const Row rows[] = {
      {"0", true, 0},
      {"600", true, 600},
      {"-1", true, -1},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"99999999999999999999", false, 0},
      {"1.5", false, 0},
      {"1e3", false, 0},
      {"01", false, 0},
      {"-", false, 0},
      {"--1", false, 0},
      {"true", false, 0},
      {"null", false, 0},
      {"\"600\"", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const std::string text = std::string("{\"n\":") + row.json + "}";
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(text));
    std::int64_t n = 42;
    EXPECT_EQ(doc.Root()["n"].GetInteger(n), row.ok);
    EXPECT_EQ(n, row.ok ? row.value : 42);
  }
}

TEST(JsonWriter, EscapesWhatJsonRequiresAndReadsBack) {
  struct Row {
    std::string text;
    const char* json;
  };
  const Row rows[] = {
      {"203.0.113.7", R"("203.0.113.7")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\r\nend\t", R"("line\u000d\u000aend\u0009")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {"caf\xC3\xA9 /", "\"caf\xC3\xA9 /\""},
      {"", R"("")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    std::string text(1, '[');  // what the writer appends to stays
    AppendJsonString(text, row.text);
    EXPECT_EQ(text.substr(1), row.json);
    text += ']';
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(text));
    std::string back;
    ASSERT_TRUE(doc.Root().Elements().at(0).GetString(back));
    EXPECT_EQ(back, row.text);
  }
}

}  // namespace
