// The seam between when the client sends (the schedule, the same for every
// provider) and what it sends (a protocol: dyndns2, or a provider's own
// API). A provider is a protocol plus its data (providers.h). A protocol
// turns one job (names and the addresses due for them, what is held of
// them) into requests, step by step, and reads each answer into the
// outcomes the schedule knows, name by name, plus what to keep (ids).
// Plain values and a small interface: the client is built without
// exceptions, so no std::function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/held_state.h"
#include "client/core/http_exchange.h"
#include "client/core/providers.h"
#include "client/core/secret.h"

namespace qvr::dyndns {

// What identifies the account to the provider. The secrets are borrowed for
// the cycle, never copied into anything but a request (which the sender
// wipes after use).
struct Account {
  const Provider* provider = nullptr;
  std::string_view server;  // the "Server" setting (Custom)
  std::string_view user;    // the user name sent (UserNameOf)
  std::string_view zone;    // the "Zone" setting, for the APIs that address a zone
  const Secret* password = nullptr;
  const Secret* second_secret = nullptr;  // the second secret; may be empty
  std::size_t names_in_list = 0;      // the host list's length
  // The settings without the host list (the records' Held::account): ids
  // held for another account name another zone's records, and are not used.
  std::uint64_t fingerprint = 0;
};

// A job's way through a protocol's steps.
struct Progress {
  unsigned step = 0;
  // An id learnt or held for the job's record; a job of one name in one
  // family starts with the id held for it (UpdateRun).
  std::string id;
  bool looked_again = false;  // a kept id was refused once and looked up anew
  unsigned page = 0;          // a lookup answered in pages: the page asked
  std::int64_t ttl = 0;       // the record's TTL as a lookup found it, for a write that sets it
  // The record's comment as a lookup found it, for a write that replaces a
  // set's records whole and would otherwise drop what the user noted there.
  std::string comment;
};

enum class Next {
  kSend,  // the protocol wants another request for this job
  kDone,  // `verdicts` holds one verdict per name of the job
};

class Protocol {
 public:
  // The request for the job's current step. False when the settings cannot
  // make one: `refusal` then says why (a stop the window shows).
  virtual bool Build(const Account& account, const Job& job, const Held& held,
                     const Progress& progress, Request& request, Verdict& refusal) const = 0;
  // Reads the answer to the step just sent: either a further step (kSend,
  // `progress` moved on) or the verdict of each name, in the job's order.
  virtual Next Read(const Account& account, const Job& job, Progress& progress,
                    const Answer& answer, std::vector<Verdict>& verdicts) const = 0;

 protected:
  ~Protocol() = default;
};

// The protocol a provider speaks.
const Protocol& ProtocolOf(const Provider& provider);
const Protocol& Dyndns2Protocol();
const Protocol& DuckDnsProtocol();
const Protocol& FreeDnsProtocol();
const Protocol& NamecheapProtocol();
// The protocol of a provider's own JSON API; nullptr for a kind that is no
// JSON API.
const Protocol* JsonApiProtocol(ProtocolKind kind);

// A stop for `name` with the sentence the window shows.
Verdict StopWith(std::string_view code, std::string_view name, std::string_view reason);
// The stop for a record that is not there: the client never creates or
// deletes records, so the user is told which to create, and where.
Verdict MissingRecord(std::string_view name, Family family, std::string_view provider);
// The answer's HTTP status where it decides alone (JudgeStatus), for every
// name of the job; false for a 2xx.
bool StatusDecides(const Job& job, const Answer& answer, std::vector<Verdict>& verdicts);

// The steps one job may take at most, whatever a protocol asks for: a
// server that answers each lookup with another cannot keep a cycle going.
// Room for the longest way a protocol takes on its own: a write refused for
// a kept id, the zone looked up anew, twenty pages of records, the write.
inline constexpr unsigned kMaxStepsPerJob = 24;

// Percent-encodes a query value or a path segment: all but the unreserved
// characters of RFC 3986.
void AppendQueryValue(std::string& out, std::string_view value);

}  // namespace qvr::dyndns
