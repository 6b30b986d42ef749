// One cycle's updates on any protocol: the jobs the schedule found due, the
// requests their protocol asks for step by step, and what each name's
// answer leaves in the state. The Windows side only sends each request and
// hands back the answer, so every decision here is tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/held_state.h"
#include "client/core/protocol.h"

namespace qvr::dyndns {

// What came of one name in one job.
struct NameResult {
  std::string name;
  Sent sent;  // the families it was sent in this job
  Verdict verdict;
  std::string id;  // what the protocol learnt to find the record again
};

class UpdateRun {
 public:
  // `request_cap`: the most requests this cycle sends (0: no bound); the
  // jobs left over stay due for the next cycle.
  UpdateRun(const Account& account, std::vector<Job> jobs, const Held& held, unsigned request_cap);

  // The next request to send; false when the run is over (every job done,
  // one not accepted, or the cap reached). A job the settings cannot build
  // ends the run with its refusal as the verdict.
  bool NextRequest(Request& request);
  // The answer to the request last given; nullptr when none came (a
  // network error).
  void TakeAnswer(const Answer* answer);

  const std::vector<NameResult>& results() const { return results_; }
  // The worst of every name's verdict: what moves the back-off and the stop.
  Verdict Worst() const;
  // Whether some job was left unsent because of the cap.
  bool capped() const { return capped_; }
  unsigned requests() const { return requests_; }

 private:
  void Finish(std::vector<Verdict> verdicts);
  // Starts the next job's progress, with the id held for its record.
  void BeginJob();

  const Account& account_;
  const Protocol& protocol_;
  std::vector<Job> jobs_;
  const Held held_;  // a copy: a run must not outlive what it reads
  unsigned cap_;
  std::size_t job_ = 0;
  Progress progress_;
  unsigned steps_ = 0;
  unsigned requests_ = 0;
  bool over_ = false;
  bool capped_ = false;
  std::vector<NameResult> results_;
};

// Keeps what the server accepted, name by name and family by family: the
// records of names no longer in the list go, and records kept for another
// account are dropped once this account's first answer is in.
void KeepResults(Held& held, const std::vector<NameResult>& results,
                 const std::vector<std::string>& names, std::uint64_t account, std::int64_t now);

// The family state an older client reads (and the window shows): a family
// counts as accepted for these settings only while every name holds it.
void KeepFamilyState(State& state, const Held& held, const std::vector<std::string>& names,
                     const Sent& current, std::uint64_t settings, std::uint64_t account);

// A line for the window and the log naming each name that failed and why
// ("b.example.org: dnserr; c.example.org: no answer"); empty when none did,
// or when every name got the same answer (the cycle's verdict says it).
std::string FailedNames(const std::vector<NameResult>& results);

}  // namespace qvr::dyndns
