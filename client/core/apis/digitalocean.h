// DigitalOcean's API: the record found by type and full name, then its data
// patched by id. The token (domain read and update) goes as a bearer token.
#pragma once

#include <string_view>

#include "client/core/apis/api_step.h"

namespace qvr::dyndns::digitalocean {

inline constexpr std::string_view kHost = "api.digitalocean.com";
inline constexpr std::string_view kName = "DigitalOcean";

Request FindRecord(std::string_view token, const RecordName& record);
Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address);

Request SetAddress(std::string_view token, const RecordName& record, std::string_view record_id,
                   std::string_view address);
Verdict ReadSetAddress(const Answer& answer, const RecordName& record);

}  // namespace qvr::dyndns::digitalocean
