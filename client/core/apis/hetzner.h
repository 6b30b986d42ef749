// Hetzner's Cloud API for DNS: the record set read first (setting the
// records of a missing set would create it), then its records set to the
// address by the set_records action. The project's token goes as a bearer
// token. The older DNS console API is not spoken: its zones move to this
// one.
#pragma once

#include <string_view>

#include "client/core/apis/api_step.h"

namespace qvr::dyndns::hetzner {

inline constexpr std::string_view kHost = "api.hetzner.cloud";
inline constexpr std::string_view kName = "Hetzner";

// RecordName::zone may be the zone's name or its id.
Request FindRecord(std::string_view token, const RecordName& record);
Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address);

// `comment`: the record's comment as read, sent back so that it stays.
Request SetAddress(std::string_view token, const RecordName& record, std::string_view address,
                   std::string_view comment = {});
Verdict ReadSetAddress(const Answer& answer, const RecordName& record);

}  // namespace qvr::dyndns::hetzner
