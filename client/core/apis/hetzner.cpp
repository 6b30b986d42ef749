/*
 * Builds Hetzner Cloud DNS requests for one rrset and reads their answers with kRefusal. After the
 * set is read, SetAddress POSTs a set_records action holding one record: the address, plus the
 * comment when one is given. ReadSetAddress takes the shared reader's verdict and, for an update,
 * also checks the status of the action in the body.
 */
#include "client/core/apis/hetzner.h"

#include <string>

#include "client/core/apis/json_reader.h"

namespace qvr::dyndns::hetzner {
namespace {

constexpr RefusalShape kRefusal{
    kName, "Hetzner refused the API token",
    ": it needs read and write access to the project that holds the zone", false, "", "error",
    "message"};

// "/v1/zones/{zone}/rrsets/{name}/{type}", "@" naming the zone's own set.
std::string Path(const RecordName& record) {
  return RecordSetPath("/v1/zones", "/rrsets", record);
}

}  // namespace

Request FindRecord(std::string_view token, const RecordName& record) {
  return BearerRequest("GET", kHost, Path(record), token);
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address) {
  constexpr RecordAnswer kShape{"rrset", "records", true, "value", "ttl", {}, "comment"};
  return ReadRecordAnswer(answer, kRefusal, kShape, record, address);
}

Request SetAddress(std::string_view token, const RecordName& record, std::string_view address,
                   std::string_view comment) {
  std::string path = Path(record);
  path += "/actions/set_records";
  Request request = BearerRequest("POST", kHost, std::move(path), token);
  std::string body = "{\"records\":[{\"value\":";
  AppendJsonString(body, address);
  // The set's records are replaced whole: a comment not sent back is lost.
  if (!comment.empty()) {
    body += ",\"comment\":";
    AppendJsonString(body, comment);
  }
  body += "}]}";
  SetJsonBody(request, std::move(body));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  Verdict verdict = ReadWriteAnswer(answer, kRefusal, record, "action");
  // Only an update is looked into further. Every other verdict stands as the shared reader gave
  // it.
  if (verdict.outcome != Outcome::kUpdated) return verdict;
  // The change is an action that runs on; one that failed at once says so.
  JsonDocument doc;
  std::string status;
  // An update whose body lacks a readable action.status is reported as unreadable rather than
  // updated.
  if (!doc.Parse(answer.body) || !doc.Root()["action"]["status"].GetString(status)) {
    return Unreadable(answer.status, kName);
  }
  // Only "error" changes the verdict, to kServerTrouble with the action's message. That message is
  // cleared when unreadable, so RefusalReason then gets empty text. Any other status keeps
  // kUpdated.
  if (status == "error") {
    std::string message;
    if (!doc.Root()["action"]["error"]["message"].GetString(message)) message.clear();
    verdict.outcome = Outcome::kServerTrouble;
    verdict.reason = RefusalReason(kName, message);
  }
  return verdict;
}

}  // namespace qvr::dyndns::hetzner
