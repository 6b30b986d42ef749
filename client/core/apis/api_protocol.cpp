// One protocol for every JSON API, driven by a small table per provider:
// the zone's id (where the API wants one), the record (its id, or what it
// holds), then the write of the address. A job is one name in one family.
//
// Where the API addresses records by id, the ids are kept with the record
// (the zone's and the record's, "zone:record"): while they are held the
// write goes at once; a write refused as not found looks them up once more
// (the user may have made the record anew), and the second refusal stands.
// Where a write by name would create a missing record, the record is read
// first, every time. No record is ever created or deleted.
#include <string>
#include <string_view>
#include <vector>

#include "client/core/apis/cloudflare.h"
#include "client/core/apis/digitalocean.h"
#include "client/core/apis/gandi.h"
#include "client/core/apis/hetzner.h"
#include "client/core/apis/linode.h"
#include "client/core/apis/porkbun.h"
#include "client/core/plain_text.h"
#include "client/core/protocol.h"
#include "client/core/server_text.h"

namespace qvr::dyndns {
namespace {

static_assert(linode::kMaxPages + 3 <= kMaxStepsPerJob,
              "a job may look through every page of records after a refused kept id");

// What one request of a job is made of.
struct Call {
  std::string_view token;   // the password: the API token or key
  std::string_view secret;  // the second secret (Porkbun's secret API key)
  const RecordName& record;
  std::string_view zone_id;
  std::string_view record_id;
  std::string_view address;
  std::int64_t ttl = 0;
  unsigned page = 1;
  std::string_view comment;  // the record's comment as the lookup found it
};

// How one API is spoken: its steps as the free functions of its file.
struct ApiTable {
  std::string_view api_name;  // as the step functions name the provider
  // Null where the zone goes into the paths by its name.
  Request (*find_zone)(const Call&);
  Step (*read_zone)(const Answer&, const Call&);
  Request (*find_record)(const Call&);
  Step (*read_record)(const Answer&, const Call&);
  Request (*set_address)(const Call&);
  Verdict (*read_set)(const Answer&, const Call&);
  // The record's id is kept and the lookups skipped while it is held.
  bool keeps_ids;
  // A Zone setting of 32 hex digits is the zone's id, pasted by the user.
  bool zone_may_be_id;
  // What the password field holds, for the stop when it is empty.
  std::string_view token_needed;
};

porkbun::Keys KeysOf(const Call& c) { return {c.token, c.secret}; }

constexpr ApiTable kCloudflare{
    cloudflare::kName,
    [](const Call& c) { return cloudflare::FindZone(c.token, c.record.zone); },
    [](const Answer& a, const Call& c) { return cloudflare::ReadFindZone(a, c.record.zone); },
    [](const Call& c) { return cloudflare::FindRecord(c.token, c.zone_id, c.record); },
    [](const Answer& a, const Call& c) {
      return cloudflare::ReadFindRecord(a, c.record, c.zone_id, c.address);
    },
    [](const Call& c) { return cloudflare::SetAddress(c.token, c.zone_id, c.record_id, c.address); },
    [](const Answer& a, const Call& c) { return cloudflare::ReadSetAddress(a, c.record); },
    true,
    true,
    "enter the Cloudflare API token (Zone DNS Edit) in the password field"};

constexpr ApiTable kPorkbun{
    porkbun::kName,
    nullptr,
    nullptr,
    [](const Call& c) { return porkbun::FindRecord(KeysOf(c), c.record); },
    [](const Answer& a, const Call& c) { return porkbun::ReadFindRecord(a, c.record, c.address); },
    [](const Call& c) { return porkbun::SetAddress(KeysOf(c), c.record, c.address, c.ttl); },
    [](const Answer& a, const Call&) { return porkbun::ReadSetAddress(a); },
    false,
    false,
    "enter the Porkbun API key in the password field"};

constexpr ApiTable kGandi{
    gandi::kName,
    nullptr,
    nullptr,
    [](const Call& c) { return gandi::FindRecord(c.token, c.record); },
    [](const Answer& a, const Call& c) { return gandi::ReadFindRecord(a, c.record, c.address); },
    [](const Call& c) { return gandi::SetAddress(c.token, c.record, c.address, c.ttl); },
    [](const Answer& a, const Call& c) { return gandi::ReadSetAddress(a, c.record); },
    false,
    false,
    "enter the Gandi personal access token in the password field"};

constexpr ApiTable kDigitalOcean{
    digitalocean::kName,
    nullptr,
    nullptr,
    [](const Call& c) { return digitalocean::FindRecord(c.token, c.record); },
    [](const Answer& a, const Call& c) {
      return digitalocean::ReadFindRecord(a, c.record, c.address);
    },
    [](const Call& c) {
      return digitalocean::SetAddress(c.token, c.record, c.record_id, c.address);
    },
    [](const Answer& a, const Call& c) { return digitalocean::ReadSetAddress(a, c.record); },
    true,
    false,
    "enter the DigitalOcean API token in the password field"};

constexpr ApiTable kHetzner{
    hetzner::kName,
    nullptr,
    nullptr,
    [](const Call& c) { return hetzner::FindRecord(c.token, c.record); },
    [](const Answer& a, const Call& c) { return hetzner::ReadFindRecord(a, c.record, c.address); },
    [](const Call& c) { return hetzner::SetAddress(c.token, c.record, c.address, c.comment); },
    [](const Answer& a, const Call& c) { return hetzner::ReadSetAddress(a, c.record); },
    false,
    false,
    "enter the Hetzner Cloud API token in the password field"};

constexpr ApiTable kLinode{
    linode::kName,
    [](const Call& c) { return linode::FindDomain(c.token, c.record.zone); },
    [](const Answer& a, const Call& c) { return linode::ReadFindDomain(a, c.record.zone); },
    [](const Call& c) { return linode::FindRecord(c.token, c.zone_id, c.page); },
    [](const Answer& a, const Call& c) {
      return linode::ReadFindRecord(a, c.record, c.address, c.page);
    },
    [](const Call& c) { return linode::SetAddress(c.token, c.zone_id, c.record_id, c.address); },
    [](const Answer& a, const Call& c) { return linode::ReadSetAddress(a, c.record); },
    true,
    false,
    "enter the Linode personal access token in the password field"};

// The steps as Progress::step holds them; kStart is decided by what is held.
enum Phase : unsigned { kStart = 0, kZone, kRecord, kWrite };

bool IsZoneId(std::string_view zone) {
  if (zone.size() != 32) return false;
  for (char c : zone) {
    if (!IsDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F')) return false;
  }
  return true;
}

// The ids as kept: "zone:record" where the API has a zone id, else the
// record's alone. Ids never hold a colon (IsPlainId).
std::string KeptIds(std::string_view zone_id, std::string_view record_id) {
  std::string kept(zone_id);
  if (!kept.empty()) kept += ':';
  kept.append(record_id);
  return kept;
}

struct Ids {
  std::string_view zone;
  std::string_view record;
};

Ids SplitIds(std::string_view kept) {
  const auto colon = kept.find(':');
  if (colon == std::string_view::npos) return {{}, kept};
  return {kept.substr(0, colon), kept.substr(colon + 1)};
}

class JsonApi final : public Protocol {
 public:
  constexpr explicit JsonApi(const ApiTable& table) : table_(table) {}

  bool Build(const Account& account, const Job& job, const Held&, const Progress& progress,
             Request& request, Verdict& refusal) const override {
    const std::string_view name = NameOf(job);
    const std::string_view zone = Trim(account.zone);
    if (account.password == nullptr || account.password->empty()) {
      refusal = StopWith("token", name, table_.token_needed);
      return false;
    }
    if (account.provider->second_secret_needed &&
        (account.second_secret == nullptr || account.second_secret->empty())) {
      refusal = StopWith("secret key", name,
                         "enter the secret API key as the second secret (beside the API key)");
      return false;
    }
    if (zone.empty()) {
      refusal = StopWith("zone", name, "enter the domain the host names are in as the zone");
      return false;
    }
    std::string relative;
    if (!ZoneIsPasted(zone) && !NameInZone(name, zone, relative)) {
      refusal = StopWith("zone", name,
                         "the host name " + PrintableText(name) + " is not in the zone " +
                             PrintableText(zone) + ": enter host names as full names in the zone");
      return false;
    }
    const RecordName record = RecordOf(account, job);
    const Phase phase = PhaseOf(account, progress);
    const Ids ids = IdsOf(account, progress);
    const Call call{account.password->text(),
                    account.second_secret ? account.second_secret->text() : std::string_view{},
                    record, ids.zone, ids.record, AddressOf(job), progress.ttl,
                    progress.page < 1 ? 1u : progress.page, progress.comment};
    switch (phase) {
      case kZone: request = table_.find_zone(call); break;
      case kRecord: request = table_.find_record(call); break;
      default: request = table_.set_address(call); break;
    }
    return true;
  }

  Next Read(const Account& account, const Job& job, Progress& progress, const Answer& answer,
            std::vector<Verdict>& verdicts) const override {
    const RecordName record = RecordOf(account, job);
    const Phase phase = PhaseOf(account, progress);
    const Ids ids = IdsOf(account, progress);
    const Call call{{}, {}, record, ids.zone, ids.record, AddressOf(job), progress.ttl,
                    progress.page < 1 ? 1u : progress.page, {}};
    Verdict verdict;
    switch (phase) {
      case kZone: {
        Step step = table_.read_zone(answer, call);
        if (step.proceed) {
          progress.id = KeptIds(step.found.id, {});
          progress.step = kRecord;
          progress.page = 1;
          return Next::kSend;
        }
        verdict = std::move(step.verdict);
        break;
      }
      case kRecord: {
        Step step = table_.read_record(answer, call);
        if (step.next_page != 0) {
          progress.step = kRecord;
          progress.page = step.next_page;
          return Next::kSend;
        }
        if (table_.keeps_ids && !step.found.id.empty()) {
          progress.id = KeptIds(ids.zone, step.found.id);
        }
        if (step.proceed) {
          progress.ttl = step.found.ttl;
          progress.comment = std::move(step.found.comment);
          progress.step = kWrite;
          return Next::kSend;
        }
        verdict = std::move(step.verdict);
        break;
      }
      default: {
        verdict = table_.read_set(answer, call);
        // A kept id refused as gone: the record may have been made anew.
        if (RecordGone(verdict) && progress.step == kStart && !progress.looked_again) {
          progress = Progress{};
          progress.looked_again = true;
          return Next::kSend;
        }
        break;
      }
    }
    if (verdict.outcome == Outcome::kStopped &&
        verdict.reason == MissingRecordReason(record, table_.api_name)) {
      verdict = MissingRecord(record.name, record.family, account.provider->name);
    }
    verdict.host = std::string(NameOf(job));
    verdicts.assign(job.names.empty() ? 1 : job.names.size(), verdict);
    return Next::kDone;
  }

 private:
  static std::string_view NameOf(const Job& job) {
    return job.names.empty() ? std::string_view{} : std::string_view(job.names[0]);
  }
  static std::string_view AddressOf(const Job& job) {
    return job.sent.ipv4.empty() ? std::string_view(job.sent.ipv6) : std::string_view(job.sent.ipv4);
  }
  static RecordName RecordOf(const Account& account, const Job& job) {
    return RecordName{std::string(Trim(account.zone)), std::string(NameOf(job)),
                      job.sent.ipv4.empty() ? Family::kIPv6 : Family::kIPv4};
  }

  bool ZoneIsPasted(std::string_view zone) const {
    return table_.zone_may_be_id && IsZoneId(Trim(zone));
  }

  // The request a job's progress stands at. At the start: the write where
  // the record's ids are held (and not just refused), else the first lookup.
  Phase PhaseOf(const Account& account, const Progress& progress) const {
    if (progress.step != kStart) return static_cast<Phase>(progress.step);
    if (table_.keeps_ids && !progress.looked_again && !IdsOf(account, progress).record.empty()) {
      return kWrite;
    }
    if (table_.find_zone != nullptr && !ZoneIsPasted(account.zone)) return kZone;
    return kRecord;
  }

  // The zone's and the record's id as the job knows them: a pasted zone id
  // stands for the zone's, whatever was kept.
  Ids IdsOf(const Account& account, const Progress& progress) const {
    if (!table_.keeps_ids) return {};
    Ids ids = SplitIds(progress.id);
    if (ZoneIsPasted(account.zone)) {
      ids.zone = Trim(account.zone);
    } else if (table_.find_zone != nullptr && ids.zone.empty()) {
      ids.record = {};  // a record's id means nothing without its zone's
    }
    if ((!ids.zone.empty() && !IsPlainId(ids.zone)) ||
        (!ids.record.empty() && !IsPlainId(ids.record))) {
      return {};
    }
    return ids;
  }

  const ApiTable& table_;
};

constexpr JsonApi kCloudflareApi(kCloudflare);
constexpr JsonApi kPorkbunApi(kPorkbun);
constexpr JsonApi kGandiApi(kGandi);
constexpr JsonApi kDigitalOceanApi(kDigitalOcean);
constexpr JsonApi kHetznerApi(kHetzner);
constexpr JsonApi kLinodeApi(kLinode);

}  // namespace

const Protocol* JsonApiProtocol(ProtocolKind kind) {
  switch (kind) {
    case ProtocolKind::kCloudflare: return &kCloudflareApi;
    case ProtocolKind::kPorkbun: return &kPorkbunApi;
    case ProtocolKind::kGandi: return &kGandiApi;
    case ProtocolKind::kDigitalOcean: return &kDigitalOceanApi;
    case ProtocolKind::kHetzner: return &kHetznerApi;
    case ProtocolKind::kLinode: return &kLinodeApi;
    case ProtocolKind::kDyndns2:
    case ProtocolKind::kDuckDns:
    case ProtocolKind::kFreeDns:
    case ProtocolKind::kNamecheap: break;
  }
  return nullptr;
}

}  // namespace qvr::dyndns
