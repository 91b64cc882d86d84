// The system's VISA library, loaded at run time. When it is used, every session is
// one of its sessions; formatted I/O is still done by this layer on top of its
// viWrite/viRead.
#pragma once

#include <memory>
#include <string>

#include "sys/dynlib.h"
#include "visa/visa.h"

namespace visa::sys {

struct Api {
  using OpenDefaultRM = ViStatus (*)(ViSession*);
  using Open = ViStatus (*)(ViSession, const char*, ViAccessMode, ViUInt32, ViSession*);
  using Close = ViStatus (*)(ViObject);
  using SetAttribute = ViStatus (*)(ViObject, ViAttr, ViAttrState);
  using GetAttribute = ViStatus (*)(ViObject, ViAttr, void*);
  using SetBuf = ViStatus (*)(ViSession, ViUInt16, ViUInt32);
  using Flush = ViStatus (*)(ViSession, ViUInt16);
  using Write = ViStatus (*)(ViSession, const ViByte*, ViUInt32, ViUInt32*);
  using Read = ViStatus (*)(ViSession, ViByte*, ViUInt32, ViUInt32*);
  using Clear = ViStatus (*)(ViSession);
  using ReadSTB = ViStatus (*)(ViSession, ViUInt16*);
  using GpibControlREN = ViStatus (*)(ViSession, ViUInt16);
  using StatusDesc = ViStatus (*)(ViObject, ViStatus, char*);

  tq::DynLib lib;
  std::string path;
  OpenDefaultRM openDefaultRM = nullptr;
  Open open = nullptr;
  Close close = nullptr;
  SetAttribute setAttribute = nullptr;
  GetAttribute getAttribute = nullptr;
  SetBuf setBuf = nullptr;
  Flush flush = nullptr;
  Write write = nullptr;
  Read read = nullptr;
  Clear clear = nullptr;
  ReadSTB readSTB = nullptr;
  GpibControlREN gpibControlREN = nullptr;
  StatusDesc statusDesc = nullptr;
};

// Where the system library is looked for: the path in TQVISA_LIBRARY when set
// ("none" turns the system library off), else "libvisa.so".
struct Choice {
  bool requested = false;  // TQVISA_LIBRARY names a library: it must load
  bool disabled = false;   // TQVISA_LIBRARY=none
  std::string name;
};
Choice currentChoice();

// The loaded library for name, or null when it cannot be loaded or lacks one of
// the operations the instrument library's chains call (resource manager, open,
// close, attributes, buffers, write, read, status byte, GPIB remote control): such
// a library is refused before any session is opened on it. A library once loaded
// stays loaded for the life of the process.
const Api* load(const std::string& name);

// Why the last library that load() refused was refused ("<name>: lacks viSetBuf",
// or the loader's message), or empty when none was refused.
std::string refusal();

}  // namespace visa::sys
