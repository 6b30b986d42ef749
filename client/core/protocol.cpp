/*
 * Maps a provider to the protocol object that speaks for it, and holds the helpers the protocols
 * share: query encoding, stop verdicts, and the status check that a Read can start with.
 */
#include "client/core/protocol.h"

#include "client/core/dyndns2.h"

namespace qvr::dyndns {

const Protocol& ProtocolOf(const Provider& provider) {
  switch (provider.protocol) {
    // kDyndns2 breaks out to the fallback below, which also catches any value outside the listed
    // kinds.
    case ProtocolKind::kDyndns2: break;
    case ProtocolKind::kDuckDns: return DuckDnsProtocol();
    case ProtocolKind::kFreeDns: return FreeDnsProtocol();
    case ProtocolKind::kNamecheap: return NamecheapProtocol();
    case ProtocolKind::kCloudflare:
    case ProtocolKind::kPorkbun:
    case ProtocolKind::kGandi:
    case ProtocolKind::kDigitalOcean:
    case ProtocolKind::kHetzner:
    case ProtocolKind::kLinode: return *JsonApiProtocol(provider.protocol);
  }
  return Dyndns2Protocol();
}

void AppendQueryValue(std::string& out, std::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      // Each encoded byte becomes two upper-case hex digits: a space (0x20) gives "%20" and the
      // byte 0xC3 gives "%C3". The unsigned copy keeps bytes above 0x7F from indexing as
      // negatives.
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
}

Verdict StopWith(std::string_view code, std::string_view name, std::string_view reason) {
  return Verdict{Outcome::kStopped, code, name, 0, reason};
}

Verdict MissingRecord(std::string_view name, Family family, std::string_view provider) {
  std::string reason = family == Family::kIPv6 ? "create the AAAA record for " : "create the A record for ";
  reason.append(name).append(" at ").append(provider);
  return StopWith("no record", name, reason);
}

bool StatusDecides(const Job& job, const Answer& answer, std::vector<Verdict>& verdicts) {
  Verdict status;
  if (!JudgeStatus(answer.status, answer.retry_after, status)) return false;
  // An empty job still gets one verdict, so the caller always has one to read.
  verdicts.assign(job.names.empty() ? 1 : job.names.size(), status);
  return true;
}

}  // namespace qvr::dyndns
