// Hostile and broken answers through every JSON API reader: random bytes,
// real answers cut short and mutated, nesting far too deep, strings and
// numbers far too long. Each must end in a defined verdict, never a crash
// (run this build under AddressSanitizer to see memory faults as well).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "client/core/apis/json_reader.h"
#include "json_api_readers.h"

namespace {

using namespace qvr::dyndns;
using namespace qvr::dyndns::testing;

// Answers as the APIs send them, the seeds of the mutations.
const char* const kSeeds[] = {
    R"({"success":true,"errors":[],"messages":[],"result":[{"id":"023e105f4ecef8ad9ca31a8372d0c353","name":"example.com"}]})",
    R"({"success":true,"result":[{"id":"r1","name":"home.example.com","type":"A","content":"198.51.100.4","proxied":true,"ttl":1}]})",
    R"({"success":false,"errors":[{"code":6003,"message":"Invalid request headers","error_chain":[{"code":6111,"message":"Invalid format for Authorization header"}]}]})",
    R"({"status":"SUCCESS","records":[{"id":"106926659","name":"home.example.com","type":"A","content":"198.51.100.4","ttl":"600"}]})",
    R"({"status":"ERROR","message":"Domain is not opted in to API access."})",
    R"({"rrset_name":"home","rrset_type":"A","rrset_ttl":10800,"rrset_values":["198.51.100.4"]})",
    R"({"domain_records":[{"id":3352896,"type":"A","name":"home","data":"198.51.100.4","ttl":1800}],"meta":{"total":1}})",
    R"({"rrset":{"name":"home","type":"A","ttl":null,"records":[{"value":"198.51.100.4","comment":""}]}})",
    R"({"action":{"id":13,"status":"error","error":{"code":"action_failed","message":"Action failed"}}})",
    R"({"data":[{"id":1234,"domain":"example.com"}],"page":1,"pages":3,"results":1})",
    R"({"data":[{"id":5678,"type":"A","name":"home","target":"198.51.100.4","ttl_sec":300}],"page":1,"pages":1})",
    R"({"errors":[{"reason":"Invalid Token"}]})",
};

// Makes every fuzz input from one std::mt19937_64 seeded in the constructor, so a given seed
// yields the same bodies, statuses and Retry-After values on each run, provided the calls come in
// the same order.
class Bodies {
 public:
  explicit Bodies(unsigned seed) : random_(seed) {}

  std::string Next() {
    // Six cases, the default taking the sixth: raw bytes, a seed cut short, a mutated seed, bare
    // nesting, an oversized value, and nesting placed in front of a seed and then mutated.
    switch (Below(6)) {
      case 0: return RandomBytes(Below(300));
      // Seed() is drawn twice here, so the text and the length bound may come from different
      // seeds; Below(size + 1) gives 0 through size, and substr clamps a count past the end, so
      // the result runs from empty to the whole seed.
      case 1: return Seed().substr(0, Below(static_cast<unsigned>(Seed().size()) + 1));
      case 2: return Mutated(Seed(), 1 + Below(8));
      // Depth runs from 1 to 12000 levels.
      case 3: return Nested(1 + Below(12000));
      case 4: return Huge();
      default: return Mutated(Nested(1 + Below(50)) + Seed(), 1 + Below(4));
    }
  }
  unsigned Status() {
    // 200 fills three of the twelve slots and 201 a fourth, so a third of the answers carry a
    // success status and the readers' success paths get exercised.
    constexpr unsigned kStatuses[] = {200, 200, 200, 201, 400, 401, 403, 404, 422, 429, 500, 503};
    return kStatuses[Below(std::size(kStatuses))];
  }
  std::string RetryAfter() {
    // Empty, zero, negative, non-numeric, one past the largest 64-bit unsigned value, and a large
    // plain number.
    const char* const kValues[] = {"", "60", "0", "18446744073709551616", "-5", "abc", "9999999"};
    return kValues[Below(std::size(kValues))];
  }

 private:
  // n must be at least 1: with n of 0, n - 1 wraps to the largest size_t and the draw covers the
  // whole range.
  unsigned Below(std::size_t n) {
    return static_cast<unsigned>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_));
  }
  std::string Seed() { return kSeeds[Below(std::size(kSeeds))]; }
  std::string RandomBytes(std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(Below(256));
    return s;
  }
  char Special() {
    // sizeof counts the embedded NUL and the 0xff byte, and the minus one drops only the
    // terminating NUL, so both can be drawn; "0-9" is three separate characters, not a range.
    constexpr char kSpecial[] = "{}[]\":,\\u0-9.e \x00\xff";
    return kSpecial[Below(sizeof kSpecial - 1)];
  }
  std::string Mutated(std::string s, unsigned edits) {
    // The emptiness check stops Below(s.size()) from being called with 0 once erasures have
    // emptied a short string.
    for (unsigned i = 0; i < edits && !s.empty(); ++i) {
      const std::size_t at = Below(s.size());
      switch (Below(4)) {
        case 0: s[at] = Special(); break;
        case 1: s.insert(at, 1, Special()); break;
        case 2: s.erase(at, 1 + Below(10)); break;
        // Duplicates up to 40 characters starting at the position in place; substr clamps at the
        // end of the string.
        default: s.insert(at, s.substr(at, 1 + Below(40))); break;
      }
    }
    return s;
  }
  std::string Nested(std::size_t depth) {
    std::string s;
    const bool objects = Below(2) == 0;
    // One kind per body: every level is an object holding a single "result" key, or every level is
    // an array.
    for (std::size_t i = 0; i < depth; ++i) s += objects ? "{\"result\":" : "[";
    s += "1";
    if (Below(2) == 0) {  // closed; else left open
      for (std::size_t i = 0; i < depth; ++i) s += objects ? '}' : ']';
    }
    return s;
  }
  std::string Huge() {
    // n runs from 1000 to kMaxBytes + 2999, so some bodies stay under JsonDocument::kMaxBytes and
    // others go past it.
    const std::size_t n = 1000 + Below(JsonDocument::kMaxBytes + 2000);
    switch (Below(4)) {
      case 0: return R"({"status":"ERROR","message":")" + std::string(n, 'x') + "\"}";
      case 1: return R"({"rrset_ttl":)" + std::string(n, '9') + R"(,"rrset_values":["1.1.1.1"]})";
      case 2: {
        std::string s = R"({"success":true,"result":[)";
        // Each element after the first is eight characters, so n / 8 elements give an array of
        // about n bytes.
        for (std::size_t i = 0; i < n / 8; ++i) s += i ? ",{\"a\":1}" : "{\"a\":1}";
        return s + "]}";
      }
      default: return R"({"success":true,"result":[{"id":")" + std::string(n, 'a') +
                      R"(","name":"example.com"}]})";
    }
  }
  std::mt19937_64 random_;
};

// The unsigned char cast keeps bytes from 0x80 up outside the control range where char is signed;
// DEL is tested on its own.
bool HasControl(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

TEST(JsonAnswerFuzz, EveryReaderEndsInADefinedVerdict) {
  const std::vector<NamedReader> readers = AllReaders();
  Bodies bodies(20261214);
  constexpr int kBodies = 3000;
  int proceeded = 0;
  for (int i = 0; i < kBodies; ++i) {
    const std::string body = bodies.Next();
    const std::string retry_after = bodies.RetryAfter();
    const Answer answer{bodies.Status(), retry_after, body};
    for (const NamedReader& reader : readers) {
      const Step step = reader.read(answer);
      if (step.proceed) {
        ++proceeded;
        // What goes into the next request's path is an id fit for it.
        if (!step.found.id.empty()) {
          ASSERT_TRUE(IsPlainId(step.found.id)) << reader.name;
        }
        continue;
      }
      const Verdict& v = step.verdict;
      SCOPED_TRACE(reader.name + ", answer " + std::to_string(i));
      // The code must follow from the status alone, whatever the body held.
      ASSERT_EQ(v.code, StatusCode(answer.status));
      ASSERT_FALSE(HasControl(v.reason));
      ASSERT_LE(v.reason.size(), 300u);
      switch (v.outcome) {
        case Outcome::kUpdated:
        case Outcome::kUnchanged:
        case Outcome::kStopped:
        case Outcome::kServerTrouble:
          // Only kTooOften may carry a wait.
          ASSERT_EQ(v.wait_minutes, 0u);
          break;
        case Outcome::kTooOften:
          ASSERT_GE(v.wait_minutes, 1u);
          ASSERT_LE(v.wait_minutes, kMaxRetryAfterMinutes);
          break;
        case Outcome::kNetworkError:
          FAIL() << "a network error from an answer that came";
      }
      // Only a success status may take an update as done.
      if (v.outcome == Outcome::kUpdated || v.outcome == Outcome::kUnchanged) {
        ASSERT_GE(answer.status, 200u);
        ASSERT_LT(answer.status, 300u);
      }
    }
  }
  // The mutations kept enough answers whole for the readers' success paths
  // to run as well.
  EXPECT_GT(proceeded, 0);
}

}  // namespace
