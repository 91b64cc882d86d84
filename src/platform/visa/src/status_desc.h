// Readable texts for the status codes of visa.h.
#pragma once

#include "visa/visa.h"

namespace visa::detail {

// Writes the text for status into desc (at most 255 characters and a terminator).
// Returns VI_SUCCESS, or VI_WARN_UNKNOWN_STATUS for a code without a text.
ViStatus describeStatus(ViStatus status, ViChar desc[256]);

}  // namespace visa::detail
