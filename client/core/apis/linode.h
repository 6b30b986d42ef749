// Linode's API: the domain's id from its name, the record's id from the
// domain's records, then a PUT of the record's target. The token (domains
// read/write) goes as a bearer token. The records come in pages: a record
// not on one page is looked for on the next.
#pragma once

#include <string_view>

#include "client/core/apis/api_step.h"

namespace qvr::dyndns::linode {

inline constexpr std::string_view kHost = "api.linode.com";
inline constexpr std::string_view kName = "Linode";
// The furthest page of records looked at.
inline constexpr unsigned kMaxPages = 20;

Request FindDomain(std::string_view token, std::string_view zone);
Step ReadFindDomain(const Answer& answer, std::string_view zone);

// `page` counts from 1.
Request FindRecord(std::string_view token, std::string_view domain_id, unsigned page);
Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address,
                    unsigned page);

Request SetAddress(std::string_view token, std::string_view domain_id, std::string_view record_id,
                   std::string_view address);
Verdict ReadSetAddress(const Answer& answer, const RecordName& record);

}  // namespace qvr::dyndns::linode
