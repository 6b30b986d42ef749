/*
 * Drives one cycle's jobs through their protocol as a request and answer loop: the caller
 * alternates NextRequest and TakeAnswer until NextRequest returns false, and each job's steps
 * share one Progress that BeginJob resets and seeds with a held record id. Finish turns a job's
 * verdicts into one NameResult per name and moves on to the next job; a job that is not accepted
 * ends the run. Afterwards, KeepResults and KeepFamilyState fold the results into the held records
 * and the older family state, while Worst and FailedNames summarise them.
 */
#include "client/core/update_run.h"

#include <utility>

#include "client/core/dyndns2.h"
#include "client/core/plain_text.h"

namespace qvr::dyndns {

// account_ is bound by reference, so the Account must outlive the run. The protocol is looked up
// once from the account's provider, and BeginJob runs here so the first job's progress is ready
// before the first NextRequest.
UpdateRun::UpdateRun(const Account& account, std::vector<Job> jobs, const Held& held,
                     unsigned request_cap)
    : account_(account),
      protocol_(ProtocolOf(*account.provider)),
      jobs_(std::move(jobs)),
      held_(held),
      cap_(request_cap) {
  BeginJob();
}

void UpdateRun::BeginJob() {
  progress_ = Progress{};
  // steps_ counts requests within one job only, so kMaxStepsPerJob applies to each job afresh.
  steps_ = 0;
  // Finish also calls BeginJob after the last job, so past the end there is nothing to seed.
  if (job_ >= jobs_.size()) return;
  // A record's ids are its own: kept per name and family, and only for the
  // account they were learnt with.
  const Job& job = jobs_[job_];
  // True only when exactly one family was sent; a job that sends both families, or neither, gets
  // no held id.
  const bool one_family = job.sent.ipv4.empty() != job.sent.ipv6.empty();
  if (job.names.size() != 1 || !one_family || held_.account != account_.fingerprint) return;
  const Family family = job.sent.ipv4.empty() ? Family::kIPv6 : Family::kIPv4;
  // A miss leaves progress_.id as it was reset above.
  if (const HeldRecord* record = FindHeld(held_, job.names[0], family)) progress_.id = record->id;
}

bool UpdateRun::NextRequest(Request& request) {
  // over_ is set by the cap or by Finish on a job that was not accepted; job_ past the end means
  // every job is finished.
  if (over_ || job_ >= jobs_.size()) return false;
  // A job is begun only when the cap leaves room for it: its later steps
  // (lookups, a second try) still go, so that no job is left half done.
  if (progress_.step == 0 && cap_ != 0 && requests_ >= cap_) {
    // The cap is checked only before a job's first step, so a run can go past it. For example,
    // with a cap of 3 and jobs of two requests each, the second job begins at 2 and sends two
    // requests (ending at 4), and the third job is then capped.
    capped_ = true;
    over_ = true;
    return false;
  }
  // The request is cleared first so that no field of the previous step carries over.
  request = Request{};
  Verdict refusal;
  if (!protocol_.Build(account_, jobs_[job_], held_, progress_, request, refusal)) {
    // A refused build may leave a partly filled request; its path, header values and body are
    // overwritten before it is dropped, so no credential text already written stays in memory.
    WipeText(request.url.path);
    for (Header& header : request.headers) WipeText(header.value);
    WipeText(request.body);
    // The refusal becomes every name's verdict, and a job with no names still yields one result,
    // so the refusal is recorded.
    Finish(std::vector<Verdict>(jobs_[job_].names.empty() ? 1 : jobs_[job_].names.size(), refusal));
    return false;
  }
  ++requests_;
  ++steps_;
  return true;
}

// Only an answer to the request last given is expected; after the run is over, or past the last
// job, it is ignored.
void UpdateRun::TakeAnswer(const Answer* answer) {
  if (over_ || job_ >= jobs_.size()) return;
  const Job& job = jobs_[job_];
  std::vector<Verdict> verdicts;
  if (answer == nullptr) {
    verdicts.assign(job.names.empty() ? 1 : job.names.size(),
                    Verdict{Outcome::kNetworkError, "", "", 0});
    Finish(std::move(verdicts));
    return;
  }
  // A cut answer was not read whole; it never reaches the protocol and counts as server trouble
  // for every name.
  if (answer->cut) {
    verdicts.assign(job.names.empty() ? 1 : job.names.size(),
                    Verdict{Outcome::kServerTrouble, "answer too large", "", 0});
    Finish(std::move(verdicts));
    return;
  }
  // Read may ask for another request in the same job. That is allowed until steps_ reaches
  // kMaxStepsPerJob; after that, the answer to the last allowed request replaces Read's verdicts
  // with server trouble for every name.
  if (protocol_.Read(account_, job, progress_, *answer, verdicts) == Next::kSend) {
    if (steps_ < kMaxStepsPerJob) return;
    verdicts.assign(job.names.empty() ? 1 : job.names.size(),
                    Verdict{Outcome::kServerTrouble, "too many steps", "", 0});
  }
  Finish(std::move(verdicts));
}

// Verdicts are matched to names by position; a verdict beyond the names gets an empty name, which
// KeepResults and FailedNames skip. Every result carries the job's sent families and the id that
// progress learnt.
void UpdateRun::Finish(std::vector<Verdict> verdicts) {
  const Job& job = jobs_[job_];
  bool all_accepted = true;
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    NameResult result;
    result.name = i < job.names.size() ? job.names[i] : std::string();
    result.sent = job.sent;
    result.verdict = std::move(verdicts[i]);
    result.id = progress_.id;
    all_accepted = all_accepted && IsAcceptance(result.verdict.outcome);
    results_.push_back(std::move(result));
  }
  // A job not accepted ends the run: the next would meet the same refusal
  // or trouble.
  if (!all_accepted) over_ = true;
  // The next job is seeded even when over_ is set; NextRequest checks over_ first, so that job is
  // never sent.
  ++job_;
  BeginJob();
}

Verdict UpdateRun::Worst() const {
  // This starting value is returned only when there are no results. Otherwise the first result
  // replaces it, and a later result replaces it only when IsWorse says so.
  Verdict worst{Outcome::kUnchanged, "nochg", "", 0};
  for (std::size_t i = 0; i < results_.size(); ++i) {
    if (i == 0 || IsWorse(results_[i].verdict.outcome, worst.outcome)) worst = results_[i].verdict;
  }
  return worst;
}

// Keeps the held records whose name is still listed (compared without case), then holds each
// accepted, named result family by family. On the first accepted result for a different account,
// all records are cleared; with no accepted result, the old account's records stay.
void KeepResults(Held& held, const std::vector<NameResult>& results,
                 const std::vector<std::string>& names, std::uint64_t account, std::int64_t now) {
  std::vector<HeldRecord> kept;
  // Records are moved out of held.records, which is replaced just below, so the moved-from entries
  // are never read.
  for (HeldRecord& record : held.records) {
    for (const std::string& name : names) {
      if (EqualsNoCase(record.name, name)) {
        kept.push_back(std::move(record));
        break;
      }
    }
  }
  held.records = std::move(kept);
  for (const NameResult& result : results) {
    if (!IsAcceptance(result.verdict.outcome) || result.name.empty()) continue;
    if (held.account != account) {
      held.records.clear();
      held.account = account;
    }
    if (!result.sent.ipv4.empty()) {
      Hold(held, result.name, Family::kIPv4, result.sent.ipv4, now, result.id);
    }
    if (!result.sent.ipv6.empty()) {
      Hold(held, result.name, Family::kIPv6, result.sent.ipv6, now, result.id);
    }
  }
}

void KeepFamilyState(State& state, const Held& held, const std::vector<std::string>& names,
                     const Sent& current, std::uint64_t settings, std::uint64_t account) {
  // A family that HeldByAll leaves empty keeps its old state; it is not cleared. The timestamp
  // comes from OldestHeld over the names.
  const Sent all = HeldByAll(held, names, current, account);
  if (!all.ipv4.empty()) {
    state.last_address = all.ipv4;
    state.accepted_for = settings;
    state.last_update = OldestHeld(held, names, Family::kIPv4);
  }
  if (!all.ipv6.empty()) {
    state.last_address6 = all.ipv6;
    state.accepted_for6 = settings;
    state.last_update6 = OldestHeld(held, names, Family::kIPv6);
  }
}

// For example, a.example.org good and b.example.org dnserr give "b.example.org: dnserr". A network
// error carries no code, so its words are spelled out. With empty results the first loop never
// calls front(), so the text comes back empty.
std::string FailedNames(const std::vector<NameResult>& results) {
  // Worth a list only where the names fared differently: one refusal of the
  // whole request is said once, by the cycle's verdict.
  bool differ = false;
  for (const NameResult& result : results) {
    differ = differ || result.verdict.outcome != results.front().verdict.outcome ||
             result.verdict.code != results.front().verdict.code;
  }
  std::string text;
  if (!differ) return text;
  for (const NameResult& result : results) {
    if (IsAcceptance(result.verdict.outcome) || result.name.empty()) continue;
    if (!text.empty()) text += "; ";
    text += result.name + ": " +
            (result.verdict.outcome == Outcome::kNetworkError ? std::string("network error")
                                                              : result.verdict.code);
  }
  return text;
}

}  // namespace qvr::dyndns
