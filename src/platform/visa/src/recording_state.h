// The recording session's state as the operations see it (the test-facing API is
// visa/recording.h).
#pragma once

#include <optional>
#include <string>

#include "visa/visa.h"

namespace visa::rec::detail {

// Appends a log line for session vi; returns the scripted status when a failOn
// rule matches the line (the rule's count is used up).
std::optional<ViStatus> logCall(ViSession vi, std::string line);
// The next scripted reply, or nothing when none is left.
std::optional<std::string> takeReply();
ViUInt16 takeStb();
// Attribute name for log lines ("VI_ATTR_TMO_VALUE", or "0x3FFC0002").
std::string attrName(ViAttr attr);

}  // namespace visa::rec::detail
