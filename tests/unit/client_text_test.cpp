// What the client sends for text beyond ASCII: host names in their IDNA
// form (through a conversion it is handed, here a table of known ones) and
// passwords as their UTF-8 bytes, told apart from an earlier client's ANSI.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/core/dyndns2.h"
#include "client/core/host_ascii.h"
#include "client/core/host_name_characters.h"
#include "client/core/password_encoding.h"
#include "client/core/server_text.h"

namespace {

using namespace qvr::dyndns;

// Known conversions, as the system's IDN conversion gives them; every
// call is counted, so that a row can show an ASCII name never goes there.
struct KnownConversions {
  std::map<std::string, std::string> table{
      {"b\xC3\xBC" "cher.example", "xn--bcher-kva.example"},
      {"m\xC3\xBC" "nchen.example.org", "xn--mnchen-3ya.example.org"},
      {"\xE4\xBE\x8B\xE3\x81\x88.example", "xn--r8jz45g.example"},
      // A conversion that answers something that is not a host name.
      {"bad\xC3\xA9.example", "bad name.example"},
  };
  int calls = 0;
  auto Function() {
    return [this](std::string_view utf8, std::string& ascii) {
      ++calls;
      const auto found = table.find(std::string(utf8));
      if (found == table.end()) return false;
      ascii = found->second;
      return true;
    };
  }
};

TEST(ClientText, HostNamesGoInTheirAsciiFormOrTheListIsRefused) {
  struct Row {
    const char* label;
    const char* setting;
    bool ok;
    std::vector<std::string> sent;  // when ok
    const char* refused;            // when not
    int conversions;
  };
  const Row rows[] = {
      {"ASCII as it stands", "home.example.org, Office.Example.org", true,
       {"home.example.org", "Office.Example.org"}, "", 0},
      {"one name converted", "b\xC3\xBC" "cher.example", true, {"xn--bcher-kva.example"}, "", 1},
      {"mixed, in order", "home.example.org,m\xC3\xBC" "nchen.example.org, \xE4\xBE\x8B\xE3\x81\x88.example",
       true, {"home.example.org", "xn--mnchen-3ya.example.org", "xn--r8jz45g.example"}, "", 2},
      {"no conversion known", "home.example.org, n\xC3\xB6pe.example", false, {},
       "n\xC3\xB6pe.example", 1},
      {"conversion is no host name", "bad\xC3\xA9.example", false, {}, "bad\xC3\xA9.example", 1},
      {"the first refused is named", "x\xC3\xBF.example, y\xC3\xBF.example", false, {},
       "x\xC3\xBF.example", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    KnownConversions known;
    std::vector<std::string> sent{"untouched"};
    std::string refused;
    EXPECT_EQ(AsciiHostNames(HostNames(row.setting), known.Function(), sent, refused), row.ok);
    if (row.ok) {
      EXPECT_EQ(sent, row.sent);
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_EQ(sent, std::vector<std::string>{"untouched"});
      EXPECT_EQ(refused, row.refused);
    }
    EXPECT_EQ(known.calls, row.conversions);
  }
  // Without a conversion at all (a system that has none) ASCII still goes.
  std::vector<std::string> sent;
  std::string refused;
  EXPECT_TRUE(AsciiHostNames({"a.example"}, nullptr, sent, refused));
  EXPECT_FALSE(AsciiHostNames({"\xC3\xA4.example"}, nullptr, sent, refused));
}

// One character rule for host names: a server's name takes letters,
// digits, '-' and '.'; a name to update takes '_' and '*' as well, and those
// go into the request unencoded; anything else is refused or encoded.
TEST(ClientText, HostNameCharactersFollowOneRule) {
  struct Row {
    const char* name;
    bool server;   // accepted as the Custom server's host
    bool updated;  // accepted as a converted name to update
    const char* in_request;
  };
  const Row rows[] = {
      {"Home-1.example.org", true, true, "Home-1.example.org"},
      {"_service.example.org", false, true, "_service.example.org"},
      {"*.example.org", false, true, "*.example.org"},
      {"a b.example", false, false, "a%20b.example"},
      {"a/b.example", false, false, "a%2Fb.example"},
      {"a@b.example", false, false, "a%40b.example"},
      {"a&myip=1.example", false, false, "a%26myip%3D1.example"},
      {"", false, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Url url;
    EXPECT_EQ(ParseServer(row.name, url), row.server);
    EXPECT_EQ(IsConvertedHostName(row.name), row.updated);
    if (*row.name) {
      const std::vector<std::string> names{row.name};
      EXPECT_EQ(UpdateTarget(*FindProvider("Custom"), names, Sent{"203.0.113.9", ""}),
                std::string("/nic/update?hostname=") + row.in_request + "&myip=203.0.113.9");
    }
  }
  // The longest name DNS carries, and one past it.
  const std::string longest(kLongestHostName, 'a');
  Url url;
  EXPECT_TRUE(ParseServer(longest, url));
  EXPECT_TRUE(IsConvertedHostName(longest));
  EXPECT_FALSE(ParseServer(longest + "a", url));
  EXPECT_FALSE(IsConvertedHostName(longest + "a"));
}

TEST(ClientText, ConvertedNamesAreSentAsTheyCame) {
  // The converted form needs no encoding in the request.
  const std::vector<std::string> names{"xn--bcher-kva.example"};
  EXPECT_EQ(UpdateTarget(*FindProvider("Custom"), names, Sent{"203.0.113.9", ""}),
            "/nic/update?hostname=xn--bcher-kva.example&myip=203.0.113.9");
}

TEST(ClientText, StoredPasswordsSayWhetherTheyAreUtf8) {
  struct Row {
    const char* label;
    std::string unprotected;
    qvr::StoredPassword kind;
    std::string text;
  };
  std::string marked;
  qvr::MarkUtf8Password("p\xC3\xA4ss\xE2\x82\xAC", marked);
  std::string marked_ascii;
  qvr::MarkUtf8Password("plain", marked_ascii);
  std::string marked_empty;
  qvr::MarkUtf8Password("", marked_empty);
  const Row rows[] = {
      {"UTF-8, marked", marked, qvr::StoredPassword::kUtf8, "p\xC3\xA4ss\xE2\x82\xAC"},
      {"ASCII, marked", marked_ascii, qvr::StoredPassword::kUtf8, "plain"},
      {"empty, marked", marked_empty, qvr::StoredPassword::kUtf8, ""},
      // An earlier client's blobs: ASCII is the same in UTF-8; anything
      // else is ANSI code-page text ("p\xE4ss" in Windows-1252).
      {"old ASCII", "s3cret pass:word", qvr::StoredPassword::kLegacyAscii, "s3cret pass:word"},
      {"old ANSI", "p\xE4ss", qvr::StoredPassword::kLegacyAnsi, "p\xE4ss"},
      // Only the whole marker counts.
      {"old text like a marker", std::string("\0UTF-8", 6), qvr::StoredPassword::kLegacyAscii,
       std::string("\0UTF-8", 6)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string_view text;
    EXPECT_EQ(qvr::ReadStoredPassword(row.unprotected, text), row.kind);
    EXPECT_EQ(text, row.text);
  }
}

TEST(ClientText, BasicCredentialsCarryTheUtf8Bytes) {
  // base64 of "tester:p\u00e4ss\u20ac" in UTF-8, as a provider decodes it.
  EXPECT_EQ(Base64("tester:p\xC3\xA4ss\xE2\x82\xAC"), "dGVzdGVyOnDDpHNz4oKs");
}

// What a server or a check page sent reaches the log, the settings and the
// window with every control character replaced, and nothing else changed.
TEST(ClientText, ServerTextKeepsNoControlCharacter) {
  struct Row {
    const char* label;
    std::string sent;
    std::string kept;
  };
  const Row rows[] = {
      {"plain", "badauth", "badauth"},
      {"empty", "", ""},
      {"CR LF that would start a forged log line", "abuse\r\n2026-01-01 00:00:00 settings changed",
       "abuse??2026-01-01 00:00:00 settings changed"},
      {"tab, escape, DEL", "a\tb\x1b[31mc\x7f", "a?b?[31mc?"},
      {"a zero inside", std::string("nochg\0x", 7), "nochg?x"},
      {"every C0 control", std::string("\x01\x02\x08\x0b\x0c\x1f"), "??????"},
      {"C1 controls in UTF-8 (NEL, CSI)", "a\xC2\x85" "b\xC2\x9B" "c", "a?b?c"},
      {"other UTF-8 stays", "m\xC3\xBCnchen \xC2\xA0\xE2\x82\xAC", "m\xC3\xBCnchen \xC2\xA0\xE2\x82\xAC"},
      {"a lead byte at the end stays", "x\xC2", "x\xC2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(PrintableText(row.sent), row.kept);
  }
}

}  // namespace
