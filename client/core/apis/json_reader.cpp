/*
 * Parses a provider's JSON answer into a flat list of tokens and reads values through small
 * handles, never by recursion. Parse refuses text that is empty, too large, holds a zero byte,
 * nests too deep or has more than blanks after its root. Otherwise it keeps each jsmn token's
 * kind, span and parent index in tokens_. A JsonValue is a document pointer plus a token index,
 * with -1 meaning missing. Lookups scan forward from a container and keep the tokens whose parent
 * it is; strings are unescaped only when read. A JsonValue must not be used once its document is
 * parsed again or gone.
 */
#include "client/core/apis/json_reader.h"

// jsmn in its strict form (numbers, true, false and null only as values),
// with links from each value to its container so that closing brackets and
// lookups need no search backwards, and private to this file.
#define JSMN_STATIC
#define JSMN_STRICT
#define JSMN_PARENT_LINKS
#include <jsmn.h>

#include <limits>

namespace qvr::dyndns {
namespace {

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `at`; -1 when they are not there.
long ReadHex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return -1;
  long v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int d = HexValue(s[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Encodes a code point as UTF-8 in one to four bytes; U+00E9 gives 0xC3 0xA9. The largest value a
// surrogate pair can yield is 0x10FFFF.
void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool Unescape(std::string_view raw, std::string& out) {
  out.clear();
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= raw.size()) return false;
    switch (raw[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        long cp = ReadHex4(raw, i + 1);
        if (cp < 0) return false;
        // `i` now rests on the last hex digit, and the loop's increment steps past it.
        i += 4;
        if (cp == 0) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // A high surrogate counts only with its low half right after it.
          const long low = i + 2 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u'
                               ? ReadHex4(raw, i + 3)
                               : -1;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          } else {
            // An unpaired high half becomes U+FFFD, and whatever follows it is read on its own.
            cp = 0xFFFD;
          }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          cp = 0xFFFD;
        }
        AppendUtf8(out, static_cast<unsigned long>(cp));
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Whether brackets outside strings nest deeper than `limit`. Checked before
// the tokenizer runs: it walks up the open containers at each closing
// bracket, so deep nesting would cost it time in the square of the depth.
bool NestsDeeperThan(std::string_view text, std::size_t limit) {
  // A backslash inside a string skips the next character, so an escaped quote does not end the
  // string. Closing brackets at depth 0 are ignored here.
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return true;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

bool JsonDocument::Parse(std::string_view text) {
  text_ = {};
  tokens_.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // The tokenizer stops at a zero byte, which would hide what follows it.
  if (text.empty() || text.size() > kMaxBytes || text.find('\0') != std::string_view::npos ||
      NestsDeeperThan(text, kMaxDepth)) {
    return false;
  }
  // Every value takes at least one byte of the text.
  const std::size_t room = text.size() < kMaxValues ? text.size() : kMaxValues;
  // room is the smaller of the size and kMaxValues, so a 20-byte text gets 20 token slots and a 64
  // KiB text gets 8192. jsmn returns a negative count when the slots run out, and that is refused
  // below.
  std::vector<jsmntok_t> tokens(room);
  jsmn_parser parser;
  jsmn_init(&parser);
  const int count =
      jsmn_parse(&parser, text.data(), text.size(), tokens.data(), static_cast<unsigned>(room));
  if (count <= 0 || static_cast<std::size_t>(count) > room) return false;
  if (tokens[0].type != JSMN_OBJECT && tokens[0].type != JSMN_ARRAY) return false;
  // Anything but blanks after the root's end is refused, as in "{} x".
  for (std::size_t i = static_cast<std::size_t>(tokens[0].end); i < text.size(); ++i) {
    if (!IsJsonBlank(text[i])) return false;
  }
  tokens_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const jsmntok_t& t = tokens[static_cast<std::size_t>(i)];
    // Each token must have an ordered span and, apart from the root, a parent earlier in the list.
    // The lookups rely on parents coming before their children.
    if (t.start < 0 || t.end < t.start || (i > 0 && t.parent < 0) || t.parent >= i) {
      tokens_.clear();
      return false;
    }
    Kind kind = Kind::kPrimitive;
    if (t.type == JSMN_OBJECT) kind = Kind::kObject;
    if (t.type == JSMN_ARRAY) kind = Kind::kArray;
    if (t.type == JSMN_STRING) kind = Kind::kString;
    tokens_.push_back({kind, t.start, t.end, t.parent});
  }
  // text_ is set only on success, and the tokens' spans index into it.
  text_ = text;
  return true;
}

JsonValue JsonDocument::Root() const { return JsonValue(this, tokens_.empty() ? -1 : 0); }

std::string_view JsonValue::Raw() const {
  if (index_ < 0) return {};
  const auto& t = doc_->tokens_[static_cast<std::size_t>(index_)];
  return doc_->text_.substr(static_cast<std::size_t>(t.start),
                            static_cast<std::size_t>(t.end - t.start));
}

bool JsonValue::IsObject() const {
  return index_ >= 0 && doc_->tokens_[static_cast<std::size_t>(index_)].kind ==
                            JsonDocument::Kind::kObject;
}

bool JsonValue::IsArray() const {
  return index_ >= 0 && doc_->tokens_[static_cast<std::size_t>(index_)].kind ==
                            JsonDocument::Kind::kArray;
}

bool JsonValue::IsString() const {
  return index_ >= 0 && doc_->tokens_[static_cast<std::size_t>(index_)].kind ==
                            JsonDocument::Kind::kString;
}

bool JsonValue::IsNull() const {
  return index_ >= 0 &&
         doc_->tokens_[static_cast<std::size_t>(index_)].kind == JsonDocument::Kind::kPrimitive &&
         Raw() == "null";
}

// The tokens after an object, up to its end, are its descendants in text order. Keys are string
// tokens whose parent is the object, and a key's value is the very next token, whose parent must
// be that key. Keys are compared in decoded form, an undecodable key is skipped, and with a
// duplicate key the first wins.
JsonValue JsonValue::operator[](std::string_view key) const {
  if (!IsObject()) return {};
  const auto& tokens = doc_->tokens_;
  const int end = tokens[static_cast<std::size_t>(index_)].end;
  std::string name;
  for (std::size_t j = static_cast<std::size_t>(index_) + 1;
       j < tokens.size() && tokens[j].start < end; ++j) {
    if (tokens[j].parent != index_ || tokens[j].kind != JsonDocument::Kind::kString) continue;
    if (!JsonValue(doc_, static_cast<int>(j)).GetString(name) || name != key) continue;
    const std::size_t value = j + 1;
    if (value < tokens.size() && tokens[value].parent == static_cast<int>(j)) {
      return JsonValue(doc_, static_cast<int>(value));
    }
    return {};
  }
  return {};
}

// Only tokens whose parent is the array are elements; nested tokens in between are passed over.
std::vector<JsonValue> JsonValue::Elements() const {
  std::vector<JsonValue> elements;
  if (!IsArray()) return elements;
  const auto& tokens = doc_->tokens_;
  const int end = tokens[static_cast<std::size_t>(index_)].end;
  for (std::size_t j = static_cast<std::size_t>(index_) + 1;
       j < tokens.size() && tokens[j].start < end; ++j) {
    if (tokens[j].parent == index_) elements.push_back(JsonValue(doc_, static_cast<int>(j)));
  }
  return elements;
}

bool JsonValue::GetString(std::string& out) const {
  return IsString() && Unescape(Raw(), out);
}

bool JsonValue::GetInteger(std::int64_t& out) const {
  if (index_ < 0 ||
      doc_->tokens_[static_cast<std::size_t>(index_)].kind != JsonDocument::Kind::kPrimitive) {
    return false;
  }
  std::string_view s = Raw();
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  // Capping the digits at 19 keeps the loop within uint64, and a leading zero is refused, as in
  // JSON. "-", "007", "1.5", "1e3", true and null all give false.
  if (s.empty() || s.size() > 19 || (s.size() > 1 && s.front() == '0')) return false;
  std::uint64_t magnitude = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative side allows one more: "-9223372036854775808" has magnitude kMax + 1, and 0 -
  // magnitude wraps to the 64-bit minimum.
  if (magnitude > kMax + (negative ? 1u : 0u)) return false;
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool JsonValue::GetBool(bool& out) const {
  if (index_ < 0 ||
      doc_->tokens_[static_cast<std::size_t>(index_)].kind != JsonDocument::Kind::kPrimitive) {
    return false;
  }
  const std::string_view s = Raw();
  if (s != "true" && s != "false") return false;
  out = s == "true";
  return true;
}

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace qvr::dyndns
