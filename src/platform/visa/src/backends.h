// The built-in backends, one file each, and the simulator hook.
#pragma once

#include <memory>
#include <string_view>

#include "visa/backend.h"
#include "visa/resource_name.h"

namespace visa::detail {

// Each returns VI_SUCCESS with out set, VI_ERROR_RSRC_NFOUND when the resource
// cannot be reached within connectMs, or another error status.
ViStatus openVxi11(const Resource& r, ViUInt32 connectMs, std::unique_ptr<Backend>& out);
ViStatus openSocket(const Resource& r, ViUInt32 connectMs, std::unique_ptr<Backend>& out);
ViStatus openSerial(const Resource& r, std::unique_ptr<Backend>& out);
// VI_ERROR_LIBRARY_NFOUND when linux-gpib's library is not installed.
ViStatus openGpib(const Resource& r, std::unique_ptr<Backend>& out);

// The status byte of a message-based line without a hardware poll (serial,
// raw socket): "*STB?" and its decimal reply, when the session speaks the
// IEEE 488.2 string protocol; VI_ERROR_NSUP_OPER otherwise.
ViStatus readStbByQuery(Backend& line, ViUInt16& stb, const IoSettings& io);

// True when TQVISA_SIM is set (to anything non-empty).
bool simulationRequested();
// Through the registered factory; VI_ERROR_RSRC_NFOUND when none is registered.
ViStatus openSimulated(std::string_view rsrc, std::unique_ptr<Backend>& out);

}  // namespace visa::detail
