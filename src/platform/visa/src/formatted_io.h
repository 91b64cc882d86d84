// The formatting and scanning engine behind viPrintf/viScanf/viQueryf. It works on
// whole messages: a write formats one message, a read scans one received message.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "visa/visa.h"

namespace visa::fmt {

// Formats fmt with the arguments taken from *ap into out (appended). Numbers are
// written with '.' as decimal point whatever the process locale. Returns
// VI_SUCCESS, VI_ERROR_INV_FMT (malformed or refused conversion) or
// VI_ERROR_NSUP_FMT (a VISA conversion this layer does not offer).
ViStatus formatWrite(const char* fmt, va_list* ap, std::string& out);

// Scans msg with fmt, storing through the pointers taken from *ap. Returns
// VI_SUCCESS when every conversion and literal matched, VI_ERROR_INV_FMT when one
// did not (or a plain %s / %[ without a bound was given), VI_ERROR_NSUP_FMT for an
// unsupported conversion. Text destinations are never written past their bounds.
ViStatus scanRead(std::string_view msg, const char* fmt, va_list* ap);

}  // namespace visa::fmt
