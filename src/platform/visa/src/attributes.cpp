/*
 * Stores and reports the VISA attributes of one session, either a resource manager or an
 * instrument session. setSessionAttribute checks each value against the range it accepts, then
 * stores it in the session's IoSettings, buffer modes or serial settings, or passes it to the
 * backend. getSessionAttribute copies the stored value into the caller's memory at the width of
 * that attribute. A resource manager takes only user data and the queue length. A recording
 * session stores serial attributes for any resource kind and accepts any other attribute without a
 * backend.
 */
#include "attributes.h"

#include <cstdint>
#include <cstring>

namespace visa::detail {

namespace {

constexpr ViUInt16 kFlushDisable = 3;  // VI_FLUSH_DISABLE
constexpr ViUInt16 kNoSecAddr = 0xFFFF;  // VI_NO_SEC_ADDR

// Boolean attributes take exactly 0 or 1, so a value of 2 is refused rather than read as true.
bool isBool(ViAttrState v) { return v == 0 || v == 1; }

// Copies exactly sizeof(T) bytes, so the caller's storage must be at least that wide;
// put<ViUInt16> writes 2 bytes. memcpy leaves the alignment of out free.
template <typename T>
ViStatus put(void* out, T value) {
  std::memcpy(out, &value, sizeof value);
  return VI_SUCCESS;
}

// Checks and stores one serial attribute and leaves the settings untouched when it refuses a
// value. Data bits 7 is stored and 4 is refused; END_IN stops at the termination character (2), so
// a break (3) is valid only for END_OUT.
ViStatus setSerial(Session& s, ViAttr attr, ViAttrState v) {
  SerialSettings& sr = s.serial;
  switch (attr) {
    case VI_ATTR_ASRL_BAUD:
      if (v == 0 || v > 4000000) return VI_ERROR_NSUP_ATTR_STATE;
      sr.baud = static_cast<ViUInt32>(v);
      break;
    case VI_ATTR_ASRL_DATA_BITS:
      if (v < 5 || v > 8) return VI_ERROR_NSUP_ATTR_STATE;
      sr.dataBits = static_cast<ViUInt16>(v);
      break;
    case VI_ATTR_ASRL_PARITY:
      if (v > VI_ASRL_PAR_SPACE) return VI_ERROR_NSUP_ATTR_STATE;
      sr.parity = static_cast<ViUInt16>(v);
      break;
    case VI_ATTR_ASRL_STOP_BITS:
      if (v != VI_ASRL_STOP_ONE && v != VI_ASRL_STOP_ONE5 && v != VI_ASRL_STOP_TWO)
        return VI_ERROR_NSUP_ATTR_STATE;
      sr.stopBits = static_cast<ViUInt16>(v);
      break;
    case VI_ATTR_ASRL_FLOW_CNTRL:
      // Flow control is a mask of the three flags: 0 (none) and 3 (XON/XOFF with RTS/CTS) pass,
      // while 8 has a bit outside the mask and is refused.
      if (v & ~static_cast<ViAttrState>(VI_ASRL_FLOW_XON_XOFF | VI_ASRL_FLOW_RTS_CTS |
                                         VI_ASRL_FLOW_DTR_DSR))
        return VI_ERROR_NSUP_ATTR_STATE;
      sr.flow = static_cast<ViUInt16>(v);
      break;
    case VI_ATTR_ASRL_END_IN:
      if (v > VI_ASRL_END_TERMCHAR) return VI_ERROR_NSUP_ATTR_STATE;
      sr.endIn = static_cast<ViUInt16>(v);
      break;
    case VI_ATTR_ASRL_END_OUT:
      if (v > VI_ASRL_END_BREAK) return VI_ERROR_NSUP_ATTR_STATE;
      sr.endOut = static_cast<ViUInt16>(v);
      break;
    case VI_ATTR_ASRL_XON_CHAR:
      if (v > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
      sr.xonChar = static_cast<ViUInt8>(v);
      break;
    case VI_ATTR_ASRL_XOFF_CHAR:
      if (v > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
      sr.xoffChar = static_cast<ViUInt8>(v);
      break;
    default:
      return VI_ERROR_NSUP_ATTR;
  }
  return VI_SUCCESS;
}

// Lists the same attributes that setSerial handles, so setSessionAttribute can route them through
// the ASRL checks before any backend sees them.
bool isSerialAttr(ViAttr attr) {
  switch (attr) {
    case VI_ATTR_ASRL_BAUD:
    case VI_ATTR_ASRL_DATA_BITS:
    case VI_ATTR_ASRL_PARITY:
    case VI_ATTR_ASRL_STOP_BITS:
    case VI_ATTR_ASRL_FLOW_CNTRL:
    case VI_ATTR_ASRL_END_IN:
    case VI_ATTR_ASRL_END_OUT:
    case VI_ATTR_ASRL_XON_CHAR:
    case VI_ATTR_ASRL_XOFF_CHAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The order of the checks matters. User data and queue length are valid on any session, resource
// managers included. Identity attributes are refused, with NSUP_ATTR on a resource manager and
// READONLY on an instrument session. Everything after that applies to instrument sessions only.
ViStatus setSessionAttribute(Session& s, ViAttr attr, ViAttrState v) {
  if (attr == VI_ATTR_USER_DATA) {
    s.userData = v;
    return VI_SUCCESS;
  }
  if (attr == VI_ATTR_MAX_QUEUE_LENGTH) {
    // A queue length of 0 is refused, and so is any value that does not fit in 32 bits.
    if (v == 0 || v > 0xFFFFFFFFu) return VI_ERROR_NSUP_ATTR_STATE;
    s.maxQueueLength = static_cast<ViUInt32>(v);
    return VI_SUCCESS;
  }
  switch (attr) {
    case VI_ATTR_RSRC_NAME:
    case VI_ATTR_RM_SESSION:
    case VI_ATTR_INTF_TYPE:
    case VI_ATTR_INTF_NUM:
    case VI_ATTR_GPIB_PRIMARY_ADDR:
    case VI_ATTR_GPIB_SECONDARY_ADDR:
      return s.isRm ? VI_ERROR_NSUP_ATTR : VI_ERROR_ATTR_READONLY;
    default:
      break;
  }
  if (s.isRm) return VI_ERROR_NSUP_ATTR;
  switch (attr) {
    case VI_ATTR_TMO_VALUE:
      // Any 32-bit value passes, VI_TMO_INFINITE (0xFFFFFFFF) included.
      if (v > 0xFFFFFFFFu) return VI_ERROR_NSUP_ATTR_STATE;
      s.io.timeoutMs = static_cast<ViUInt32>(v);
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
      if (v > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
      s.io.termChar = static_cast<ViUInt8>(v);
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
      if (!isBool(v)) return VI_ERROR_NSUP_ATTR_STATE;
      s.io.termCharEnabled = v != 0;
      return VI_SUCCESS;
    case VI_ATTR_SEND_END_EN:
      if (!isBool(v)) return VI_ERROR_NSUP_ATTR_STATE;
      s.io.sendEnd = v != 0;
      return VI_SUCCESS;
    case VI_ATTR_SUPPRESS_END_EN:
      if (!isBool(v)) return VI_ERROR_NSUP_ATTR_STATE;
      s.io.suppressEnd = v != 0;
      return VI_SUCCESS;
    case VI_ATTR_IO_PROT:
      // This is a range test, not a list, so the values 2 and 3 also pass between VI_PROT_NORMAL
      // (1) and VI_PROT_4882_STRS (4).
      if (v < VI_PROT_NORMAL || v > VI_PROT_4882_STRS) return VI_ERROR_NSUP_ATTR_STATE;
      s.io.ioProt = static_cast<ViUInt16>(v);
      return VI_SUCCESS;
    case VI_ATTR_RD_BUF_OPER_MODE:
      if (v != VI_FLUSH_ON_ACCESS && v != kFlushDisable) return VI_ERROR_NSUP_ATTR_STATE;
      s.rdBufMode = static_cast<ViUInt16>(v);
      return VI_SUCCESS;
    case VI_ATTR_WR_BUF_OPER_MODE:
      if (v != VI_FLUSH_ON_ACCESS && v != VI_FLUSH_WHEN_FULL) return VI_ERROR_NSUP_ATTR_STATE;
      s.wrBufMode = static_cast<ViUInt16>(v);
      return VI_SUCCESS;
    default:
      break;
  }
  // The backend sees a serial value only after the value is stored, and a backend error (negative
  // status) restores the earlier settings. For example, baud 9600 is stored, the backend fails,
  // and the old baud comes back. NSUP_ATTR from the backend counts as success because the value is
  // kept, and a warning is returned with the value kept.
  if (isSerialAttr(attr)) {
    if (s.mode == Mode::recording) return setSerial(s, attr, v);
    if (s.rsrc.kind != RsrcKind::asrl) return VI_ERROR_NSUP_ATTR;
    SerialSettings before = s.serial;
    ViStatus st = setSerial(s, attr, v);
    if (st != VI_SUCCESS) return st;
    if (s.backend) {
      st = s.backend->setAttribute(attr, v);
      if (st == VI_ERROR_NSUP_ATTR) st = VI_SUCCESS;  // a backend without a real line
      if (st < VI_SUCCESS) s.serial = before;
    }
    return st;
  }
  // Anything else is the backend's own (vendor attributes of simulated sessions).
  if (s.mode == Mode::recording) return VI_SUCCESS;
  return s.backend ? s.backend->setAttribute(attr, v) : VI_ERROR_NSUP_ATTR;
}

// The width written depends on the attribute: 32 bits for the time-out, 8 for the characters, 16
// for the booleans and modes, and pointer size for user data. RM_SESSION gives a manager's own
// handle and an instrument session's owning manager.
ViStatus getSessionAttribute(const Session& s, ViAttr attr, void* out) {
  switch (attr) {
    case VI_ATTR_USER_DATA:
      return put(out, reinterpret_cast<void*>(static_cast<std::uintptr_t>(s.userData)));
    case VI_ATTR_MAX_QUEUE_LENGTH:
      return put<ViUInt32>(out, s.maxQueueLength);
    case VI_ATTR_RM_SESSION:
      return put<ViSession>(out, s.isRm ? s.handle : s.rm);
    default:
      break;
  }
  if (s.isRm) return VI_ERROR_NSUP_ATTR;
  const SerialSettings& sr = s.serial;
  // A recording session counts as serial here, so its stored serial settings stay readable
  // whatever its resource kind.
  const bool asrl = s.rsrc.kind == RsrcKind::asrl || s.mode == Mode::recording;
  switch (attr) {
    // The name is copied into a zeroed 256-byte buffer and cut at 255 characters so the terminator
    // survives. All 256 bytes are written, so the caller needs a char[256].
    case VI_ATTR_RSRC_NAME: {
      char name[VI_FIND_BUFLEN] = {};
      std::strncpy(name, s.rsrcName.c_str(), sizeof name - 1);
      std::memcpy(out, name, sizeof name);
      return VI_SUCCESS;
    }
    case VI_ATTR_TMO_VALUE: return put<ViUInt32>(out, s.io.timeoutMs);
    case VI_ATTR_TERMCHAR: return put<ViUInt8>(out, s.io.termChar);
    case VI_ATTR_TERMCHAR_EN: return put<ViBoolean>(out, s.io.termCharEnabled);
    case VI_ATTR_SEND_END_EN: return put<ViBoolean>(out, s.io.sendEnd);
    case VI_ATTR_SUPPRESS_END_EN: return put<ViBoolean>(out, s.io.suppressEnd);
    case VI_ATTR_IO_PROT: return put<ViUInt16>(out, s.io.ioProt);
    case VI_ATTR_RD_BUF_OPER_MODE: return put<ViUInt16>(out, s.rdBufMode);
    case VI_ATTR_WR_BUF_OPER_MODE: return put<ViUInt16>(out, s.wrBufMode);
    case VI_ATTR_INTF_TYPE: return put<ViUInt16>(out, s.rsrc.interfaceType());
    case VI_ATTR_INTF_NUM: return put<ViUInt16>(out, static_cast<ViUInt16>(s.rsrc.board));
    case VI_ATTR_GPIB_PRIMARY_ADDR:
      if (s.rsrc.kind != RsrcKind::gpib) return VI_ERROR_NSUP_ATTR;
      return put<ViUInt16>(out, static_cast<ViUInt16>(s.rsrc.primary));
    // A resource without a secondary address stores -1, which is reported as kNoSecAddr (0xFFFF).
    case VI_ATTR_GPIB_SECONDARY_ADDR:
      if (s.rsrc.kind != RsrcKind::gpib) return VI_ERROR_NSUP_ATTR;
      return put<ViUInt16>(out, s.rsrc.secondary < 0 ? kNoSecAddr
                                                      : static_cast<ViUInt16>(s.rsrc.secondary));
    default:
      break;
  }
  // Only serial attributes are left at this point, and they are readable only on ASRL or recording
  // sessions.
  if (!asrl) return VI_ERROR_NSUP_ATTR;
  switch (attr) {
    case VI_ATTR_ASRL_BAUD: return put<ViUInt32>(out, sr.baud);
    case VI_ATTR_ASRL_DATA_BITS: return put<ViUInt16>(out, sr.dataBits);
    case VI_ATTR_ASRL_PARITY: return put<ViUInt16>(out, sr.parity);
    case VI_ATTR_ASRL_STOP_BITS: return put<ViUInt16>(out, sr.stopBits);
    case VI_ATTR_ASRL_FLOW_CNTRL: return put<ViUInt16>(out, sr.flow);
    case VI_ATTR_ASRL_END_IN: return put<ViUInt16>(out, sr.endIn);
    case VI_ATTR_ASRL_END_OUT: return put<ViUInt16>(out, sr.endOut);
    case VI_ATTR_ASRL_XON_CHAR: return put<ViUInt8>(out, sr.xonChar);
    case VI_ATTR_ASRL_XOFF_CHAR: return put<ViUInt8>(out, sr.xoffChar);
    default: return VI_ERROR_NSUP_ATTR;
  }
}

}  // namespace visa::detail
