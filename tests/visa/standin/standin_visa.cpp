// A stand-in for a system VISA library: the C entry points of the VISA standard,
// serving canned replies, so the system-library path can be tested end to end.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "visa/visa.h"

using namespace visa;

namespace {

int gOpens = 0;
int gLocalAttr = 0;
int gRen = -1;
std::string gLastWrite;
std::string gReply;
ViUInt32 gTmo = 2000;
// Misbehaviour on request: the status the next viWrite returns (after the
// instrument took the message all the same); a reply held back until a read has
// timed out (it comes late); the status viClear returns (clearing nothing unless
// it is VI_SUCCESS).
ViStatus gNextWriteStatus = VI_SUCCESS;
bool gHoldNextReply = false;
std::string gHeld;
ViStatus gClearStatus = VI_SUCCESS;
int gClears = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ViStatus viOpenDefaultRM(ViSession* rm) {
  *rm = 100;
  return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viOpen(ViSession rm, const char* name, ViAccessMode,
                                                       ViUInt32, ViSession* vi) {
  if (rm != 100) return VI_ERROR_INV_OBJECT;
  if (std::strncmp(name, "NOPE", 4) == 0) return VI_ERROR_RSRC_NFOUND;
  ++gOpens;
  *vi = static_cast<ViSession>(200 + gOpens);
  return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viClose(ViObject) { return VI_SUCCESS; }

__attribute__((visibility("default"))) ViStatus viSetAttribute(ViObject, ViAttr attr, ViAttrState v) {
  if (attr == TQIB_ATTR_LOCAL) {
    ++gLocalAttr;
    return VI_SUCCESS;
  }
  if (attr == VI_ATTR_TMO_VALUE) {
    gTmo = static_cast<ViUInt32>(v);
    return VI_SUCCESS;
  }
  return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viGetAttribute(ViObject, ViAttr attr, void* out) {
  if (attr == VI_ATTR_TMO_VALUE) {
    std::memcpy(out, &gTmo, sizeof gTmo);
    return VI_SUCCESS;
  }
  return VI_ERROR_NSUP_ATTR;
}

// Built a second time without viSetBuf: a library that lacks an operation the
// instrument library's chains need.
#ifndef STANDIN_WITHOUT_SETBUF
__attribute__((visibility("default"))) ViStatus viSetBuf(ViSession, ViUInt16, ViUInt32) { return VI_SUCCESS; }
#endif

__attribute__((visibility("default"))) ViStatus viWrite(ViSession, const ViByte* buf, ViUInt32 n, ViUInt32* ret) {
  gLastWrite.assign(reinterpret_cast<const char*>(buf), n);
  std::string reply;
  if (gLastWrite == "*IDN?\n") reply = "STANDIN,VISA,0,1\n";
  if (gLastWrite.rfind("ECHO ", 0) == 0) reply = gLastWrite.substr(5);
  if (gHoldNextReply) {
    gHoldNextReply = false;
    gHeld += reply;
  } else {
    gReply += reply;
  }
  if (ret) *ret = n;
  const ViStatus st = gNextWriteStatus;
  gNextWriteStatus = VI_SUCCESS;
  return st;
}

// Serves the reply in pieces of at most 8 bytes, as a library with a small
// buffer would.
__attribute__((visibility("default"))) ViStatus viRead(ViSession, ViByte* buf, ViUInt32 n, ViUInt32* ret) {
  if (gReply.empty()) {
    gReply.swap(gHeld);  // a reply held back comes once its read has given up
    return VI_ERROR_TMO;
  }
  const std::size_t k = std::min<std::size_t>({std::size_t{n}, gReply.size(), std::size_t{8}});
  std::memcpy(buf, gReply.data(), k);
  gReply.erase(0, k);
  if (ret) *ret = static_cast<ViUInt32>(k);
  return gReply.empty() ? VI_SUCCESS : VI_SUCCESS_MAX_CNT;
}

__attribute__((visibility("default"))) ViStatus viClear(ViSession) {
  ++gClears;
  if (gClearStatus == VI_SUCCESS) gReply.clear();
  return gClearStatus;
}

__attribute__((visibility("default"))) ViStatus viReadSTB(ViSession, ViUInt16* stb) {
  *stb = 0x42;
  return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viGpibControlREN(ViSession, ViUInt16 mode) {
  gRen = mode;
  return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viStatusDesc(ViObject, ViStatus st, char* desc) {
  std::snprintf(desc, 256, "standin status %d", static_cast<int>(st));
  return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viFlush(ViSession, ViUInt16) { return VI_SUCCESS; }

// Test hooks.
__attribute__((visibility("default"))) void standin_next_write_status(ViStatus st) { gNextWriteStatus = st; }
__attribute__((visibility("default"))) void standin_hold_next_reply() { gHoldNextReply = true; }
__attribute__((visibility("default"))) void standin_clear_status(ViStatus st) { gClearStatus = st; }
__attribute__((visibility("default"))) int standin_clear_count() { return gClears; }
__attribute__((visibility("default"))) int standin_open_count() { return gOpens; }
__attribute__((visibility("default"))) int standin_local_attr_count() { return gLocalAttr; }
__attribute__((visibility("default"))) int standin_last_ren() { return gRen; }
__attribute__((visibility("default"))) const char* standin_last_write() { return gLastWrite.c_str(); }
// Calls viOpen from inside the library: it must reach this library's own viOpen.
__attribute__((visibility("default"))) int standin_internal_open() {
  const int before = gOpens;
  ViSession vi = 0;
  const ViStatus st = ::viOpen(100, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi);
  return st == VI_SUCCESS && gOpens == before + 1 ? 1 : 0;
}

}  // extern "C"
