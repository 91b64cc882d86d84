/*
 * Maps VISA status codes to readable texts for viStatusDesc. The table holds each known code with
 * its symbolic name and a sentence. describeStatus searches it and writes "NAME: sentence" into
 * the caller's 256-byte buffer. A code the table lacks gets a hex text and a warning status. When
 * viStatusDesc describes VI_ERROR_LIBRARY_NFOUND, it appends the library refusal after whatever
 * text is written here.
 */
#include "status_desc.h"

#include <cstdio>
#include <cstring>

namespace visa::detail {

namespace {

// One entry: the code, its symbolic name exactly as spelled in visa.h, and a one-sentence
// explanation shown after it.
struct Text {
  ViStatus status;
  const char* name;
  const char* text;
};

// The table is searched from the top in order, so if a code appeared twice only its first entry
// would ever be used. A new code needs only a new entry here; nothing else has to change. Success
// codes come first, then warnings, then errors.
constexpr Text kTexts[] = {
    {VI_SUCCESS, "VI_SUCCESS", "Operation completed successfully."},
    {VI_SUCCESS_EVENT_EN, "VI_SUCCESS_EVENT_EN", "The event was already enabled."},
    {VI_SUCCESS_EVENT_DIS, "VI_SUCCESS_EVENT_DIS", "The event was already disabled."},
    {VI_SUCCESS_QUEUE_EMPTY, "VI_SUCCESS_QUEUE_EMPTY", "The queue was empty."},
    {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR", "The read ended at the termination character."},
    {VI_SUCCESS_MAX_CNT, "VI_SUCCESS_MAX_CNT", "The read ended because the requested number of bytes arrived."},
    {VI_SUCCESS_DEV_NPRESENT, "VI_SUCCESS_DEV_NPRESENT", "Session opened, but the device does not respond."},
    {VI_WARN_CONFIG_NLOADED, "VI_WARN_CONFIG_NLOADED", "The configuration could not be loaded; defaults are used."},
    {VI_WARN_NSUP_ATTR_STATE, "VI_WARN_NSUP_ATTR_STATE", "The attribute value is not supported, but the setting was accepted."},
    {VI_WARN_UNKNOWN_STATUS, "VI_WARN_UNKNOWN_STATUS", "The status code is not known."},
    {VI_WARN_NSUP_BUF, "VI_WARN_NSUP_BUF", "The buffer size or kind is not supported."},
    {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR", "An unknown system error occurred."},
    {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT", "The session or object reference is not valid."},
    {VI_ERROR_RSRC_LOCKED, "VI_ERROR_RSRC_LOCKED", "The resource is locked by another session."},
    {VI_ERROR_INV_EXPR, "VI_ERROR_INV_EXPR", "The expression is not valid."},
    {VI_ERROR_RSRC_NFOUND, "VI_ERROR_RSRC_NFOUND", "The resource is not present or cannot be reached."},
    {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME", "The resource name is malformed."},
    {VI_ERROR_INV_ACC_MODE, "VI_ERROR_INV_ACC_MODE", "The access mode is not valid."},
    {VI_ERROR_TMO, "VI_ERROR_TMO", "The operation did not complete within the time-out."},
    {VI_ERROR_CLOSING_FAILED, "VI_ERROR_CLOSING_FAILED", "The session could not be closed."},
    {VI_ERROR_NSUP_ATTR, "VI_ERROR_NSUP_ATTR", "The attribute is not supported by this resource."},
    {VI_ERROR_NSUP_ATTR_STATE, "VI_ERROR_NSUP_ATTR_STATE", "The attribute value is not supported by this resource."},
    {VI_ERROR_ATTR_READONLY, "VI_ERROR_ATTR_READONLY", "The attribute is read-only."},
    {VI_ERROR_ABORT, "VI_ERROR_ABORT", "The operation was aborted."},
    {VI_ERROR_RAW_WR_PROT_VIOL, "VI_ERROR_RAW_WR_PROT_VIOL", "Protocol violation while writing."},
    {VI_ERROR_RAW_RD_PROT_VIOL, "VI_ERROR_RAW_RD_PROT_VIOL", "Protocol violation while reading."},
    {VI_ERROR_OUTP_PROT_VIOL, "VI_ERROR_OUTP_PROT_VIOL", "Device reported an output protocol error."},
    {VI_ERROR_INP_PROT_VIOL, "VI_ERROR_INP_PROT_VIOL", "Device reported an input protocol error."},
    {VI_ERROR_BERR, "VI_ERROR_BERR", "Bus error during the transfer."},
    {VI_ERROR_INV_SETUP, "VI_ERROR_INV_SETUP", "The operation cannot start: the setup is not consistent."},
    {VI_ERROR_ALLOC, "VI_ERROR_ALLOC", "Not enough memory for the operation."},
    {VI_ERROR_INV_MASK, "VI_ERROR_INV_MASK", "The mask is not valid."},
    {VI_ERROR_IO, "VI_ERROR_IO", "An I/O error occurred."},
    {VI_ERROR_INV_FMT, "VI_ERROR_INV_FMT", "The format is not valid, or the data did not match it."},
    {VI_ERROR_NSUP_FMT, "VI_ERROR_NSUP_FMT", "The format conversion is not supported."},
    {VI_ERROR_NLISTENERS, "VI_ERROR_NLISTENERS", "No listener answered on the bus: no device at that address."},
    {VI_ERROR_NSUP_OPER, "VI_ERROR_NSUP_OPER", "The operation is not supported by this session."},
    {VI_ERROR_ASRL_PARITY, "VI_ERROR_ASRL_PARITY", "Parity error on the serial line."},
    {VI_ERROR_ASRL_FRAMING, "VI_ERROR_ASRL_FRAMING", "Framing error on the serial line."},
    {VI_ERROR_ASRL_OVERRUN, "VI_ERROR_ASRL_OVERRUN", "Overrun on the serial line: data was lost."},
    {VI_ERROR_USER_BUF, "VI_ERROR_USER_BUF", "A buffer given to the operation is not valid."},
    {VI_ERROR_RSRC_BUSY, "VI_ERROR_RSRC_BUSY", "The resource is busy."},
    {VI_ERROR_INV_PARAMETER, "VI_ERROR_INV_PARAMETER", "A parameter is not valid."},
    {VI_ERROR_INV_PROT, "VI_ERROR_INV_PROT", "The protocol is not valid."},
    {VI_ERROR_INV_SIZE, "VI_ERROR_INV_SIZE", "The size is not valid."},
    {VI_ERROR_NIMPL_OPER, "VI_ERROR_NIMPL_OPER", "The operation is not implemented."},
    {VI_ERROR_INV_LENGTH, "VI_ERROR_INV_LENGTH", "The length is not valid."},
    {VI_ERROR_INV_MODE, "VI_ERROR_INV_MODE", "The mode is not valid."},
    {VI_ERROR_LIBRARY_NFOUND, "VI_ERROR_LIBRARY_NFOUND", "The VISA library, or a library it needs, could not be loaded."},
    {VI_ERROR_NSUP_INTR, "VI_ERROR_NSUP_INTR", "The interface cannot generate interrupts."},
    {VI_ERROR_FILE_ACCESS, "VI_ERROR_FILE_ACCESS", "The file could not be accessed."},
    {VI_ERROR_FILE_IO, "VI_ERROR_FILE_IO", "File I/O error."},
    {VI_ERROR_NSUP_MECH, "VI_ERROR_NSUP_MECH", "The interface or mechanism is not supported here (a system VISA library is needed)."},
    {VI_ERROR_INTF_NUM_NCONFIG, "VI_ERROR_INTF_NUM_NCONFIG", "The interface number is not configured."},
    {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST", "The connection to the device was lost."},
};

}  // namespace

// desc must have room for 256 bytes. snprintf cuts the text at 255 characters and always ends it
// with a terminator, so a long sentence is shortened but never overruns. For example, VI_ERROR_TMO
// gives "VI_ERROR_TMO: The operation did not complete within the time-out." viStatusDesc relies on
// the terminator when it measures the text with strnlen before it appends to it.
ViStatus describeStatus(ViStatus status, ViChar desc[256]) {
  // A linear scan is enough: the table is small and this runs only when a caller asks for a
  // description.
  for (const Text& t : kTexts) {
    if (t.status == status) {
      std::snprintf(desc, 256, "%s: %s", t.name, t.text);
      return VI_SUCCESS;
    }
  }
  // Codes without an entry are shown by their bit pattern as eight hex digits, so a negative code
  // stays readable: -1 prints as "Unknown status 0xFFFFFFFF." The warning status tells the caller
  // that the text is generic, while the buffer still holds a usable message.
  std::snprintf(desc, 256, "Unknown status 0x%08X.", static_cast<unsigned>(status));
  return VI_WARN_UNKNOWN_STATUS;
}

}  // namespace visa::detail
