// Whether a session's interface marks the end of a write by itself.
#include "session.h"
#include "visa/visa.h"

namespace visa {

namespace {

using detail::Mode;
using detail::Session;

// Serial line: END (the termination character or a break) after the last byte when
// VI_ATTR_SEND_END_EN is set; with END_OUT none only the bytes go out.
bool serialMarksEnd(const Session& s) {
  if (s.mode == Mode::system) {
    ViBoolean sendEnd = 1;
    ViUInt16 endOut = VI_ASRL_END_TERMCHAR;
    if (s.api->getAttribute(s.sysHandle, VI_ATTR_SEND_END_EN, &sendEnd) < VI_SUCCESS ||
        s.api->getAttribute(s.sysHandle, VI_ATTR_ASRL_END_OUT, &endOut) < VI_SUCCESS)
      return true;  // not known: nothing is added on a guess
    return sendEnd && endOut != VI_ASRL_END_NONE;
  }
  return s.io.sendEnd && s.serial.endOut != VI_ASRL_END_NONE;
}

}  // namespace

bool writesMarkEnd(ViSession vi) {
  const detail::SessionPtr s = detail::table().find(vi);
  if (!s || s->isRm) return true;
  switch (s->rsrc.kind) {
    case RsrcKind::asrl: return serialMarksEnd(*s);
    case RsrcKind::tcpipSocket: return false;
    default: return true;  // GPIB (EOI), VXI-11 and TQIB (their END flag)
  }
}

}  // namespace visa
