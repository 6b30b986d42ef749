// Reads a provider's JSON answer. The answer comes from the network, so it
// is bounded before it is read (size, nesting and number of values), no
// reading recurses (a deeply nested answer cannot exhaust the stack), and every
// lookup of a member or element that is not there, or of another type,
// answers "missing" rather than failing. The tokenizer is jsmn, compiled in
// (json_reader.cpp); nothing of it shows through this header.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::dyndns {

class JsonValue;

class JsonDocument {
 public:
  // Larger answers than any API sends for one zone or record: beyond them
  // the answer is refused rather than read.
  static constexpr std::size_t kMaxBytes = 64 * 1024;
  static constexpr std::size_t kMaxValues = 8192;
  // The APIs nest a few levels; far deeper nesting only costs time to read.
  static constexpr std::size_t kMaxDepth = 64;

  // False for text that is not one JSON object or array (blanks around it
  // and a UTF-8 byte order mark allowed), or beyond the bounds. The text
  // must outlive the document.
  [[nodiscard]] bool Parse(std::string_view text);
  // A string about to end would not outlive the document.
  template <typename Text>
    requires std::same_as<Text, std::string>
  bool Parse(Text&& text) = delete;
  // The object or array; missing when Parse failed.
  JsonValue Root() const;

 private:
  friend class JsonValue;
  enum class Kind : std::uint8_t { kObject, kArray, kString, kPrimitive };
  struct Token {
    Kind kind;
    int start;   // strings: after the opening quote
    int end;     // strings: at the closing quote
    int parent;  // object members: the key; -1 for the root
  };
  std::string_view text_;
  std::vector<Token> tokens_;
};

// A value in a document, or "missing".
class JsonValue {
 public:
  JsonValue() = default;  // missing
  bool Exists() const { return index_ >= 0; }
  bool IsObject() const;
  bool IsArray() const;
  bool IsString() const;
  bool IsNull() const;

  // An object's member; missing for another type or an absent key.
  JsonValue operator[](std::string_view key) const;
  // An array's elements in order; empty for another type.
  std::vector<JsonValue> Elements() const;

  // The string with its escapes decoded (\uXXXX to UTF-8, a lone surrogate
  // as U+FFFD); false for another type or a \u0000.
  [[nodiscard]] bool GetString(std::string& out) const;
  // A whole number within the 64-bit range, written as JSON writes one;
  // false for anything else (a fraction, an exponent, a string).
  [[nodiscard]] bool GetInteger(std::int64_t& out) const;
  [[nodiscard]] bool GetBool(bool& out) const;

 private:
  friend class JsonDocument;
  JsonValue(const JsonDocument* doc, int index) : doc_(doc), index_(index) {}
  std::string_view Raw() const;
  const JsonDocument* doc_ = nullptr;
  int index_ = -1;
};

// Appends `text` as a JSON string, quotes included: the quote, the
// backslash and every control character escaped; other bytes as they are.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace qvr::dyndns
