// The interface every session backend implements (system VISA aside, which is
// called through directly). A backend is one open connection to one instrument.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "visa/visa.h"

namespace visa {

// What a resource name says, once parsed (see resource_name.h).
struct Resource;

struct IoSettings {
  ViUInt32 timeoutMs = 2000;      // VI_ATTR_TMO_VALUE
  bool termCharEnabled = false;   // VI_ATTR_TERMCHAR_EN
  ViUInt8 termChar = 0x0A;        // VI_ATTR_TERMCHAR
  bool sendEnd = true;            // VI_ATTR_SEND_END_EN
  bool suppressEnd = false;       // VI_ATTR_SUPPRESS_END_EN
  ViUInt16 ioProt = VI_PROT_NORMAL;  // VI_ATTR_IO_PROT
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Writes count bytes as one message (END on the last byte when io.sendEnd).
  virtual ViStatus write(const ViByte* buf, std::size_t count, std::size_t& written,
                         const IoSettings& io) = 0;
  // Reads at most count bytes. Returns VI_SUCCESS when END ended the read,
  // VI_SUCCESS_TERM_CHAR when the termination character did, VI_SUCCESS_MAX_CNT
  // when count bytes were read first, VI_ERROR_TMO after io.timeoutMs with no end,
  // VI_ERROR_CONN_LOST when the peer went away.
  virtual ViStatus read(ViByte* buf, std::size_t count, std::size_t& got,
                        const IoSettings& io) = 0;
  // io.timeoutMs bounds each whole call. A time-out of 0 takes what is already
  // waiting.
  virtual ViStatus readStb(ViUInt16& stb, const IoSettings& io) = 0;
  // Called after a write, read, status-byte query or query failed, before the
  // next command is written (not before a read, which may still take a slow
  // reply): drops what the instrument sent or still sends that no read took (the
  // rest of a reply that was cut or timed out, a reply that comes after its
  // time-out, the reply to a command it accepted after the write gave up), so that
  // it cannot pass for the reply to the next command. io holds the session's
  // settings; the call is bounded by the backend. It is called once per failure:
  // when it fails, that one command fails unsent and the next goes ahead without
  // it. A backend without such bytes keeps this.
  virtual ViStatus discardInput(const IoSettings& io) { return VI_SUCCESS; }
  virtual ViStatus clear(const IoSettings& io) = 0;
  virtual ViStatus gpibControlRen(ViUInt16 mode, const IoSettings& io) = 0;
  // Attributes a backend acts on itself (serial line settings, vendor attributes).
  // Return VI_SUCCESS when taken, VI_ERROR_NSUP_ATTR when not this backend's.
  // Serial-line attributes (VI_ATTR_ASRL_*) of an ASRL session are checked and
  // stored by the layer first and then passed here; a backend that does not act on
  // them may keep this default.
  virtual ViStatus setAttribute(ViAttr attr, ViAttrState value) { return VI_ERROR_NSUP_ATTR; }
};

// The in-process simulator registers itself here. When the environment variable
// TQVISA_SIM is set (to a bench description the simulator understands), every
// viOpen goes to this factory instead of a real backend.
using SimulatorFactory =
    std::function<ViStatus(std::string_view rsrc, std::unique_ptr<Backend>& out)>;
// An empty factory unregisters it. Resource names reach the factory as the caller
// gave them, after they were checked to be well formed.
void setSimulatorFactory(SimulatorFactory factory);

}  // namespace visa
