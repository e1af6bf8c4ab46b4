/*
 * Turns an access violation's or in-page error's first two parameters into the access kind and the
 * touched address. Any other code, or fewer than two parameters, gives present false; an unlisted
 * parameter 0 still sets present.
 */
#include "readers/dump/access_detail.h"

AccessDetail AccessViolationDetail(uint32_t code, const std::vector<uint64_t>& parameters) {
  constexpr uint32_t kAccessViolation = 0xC0000005, kInPageError = 0xC0000006;
  AccessDetail detail;
  if ((code != kAccessViolation && code != kInPageError) || parameters.size() < 2) return detail;
  detail.present = true;
  switch (parameters[0]) {
    case 0: detail.kind = "read"; break;
    case 1: detail.kind = "write"; break;
    case 8: detail.kind = "execute"; break;
    default: detail.kind = "unknown access"; break;
  }
  detail.address = parameters[1];
  return detail;
}
