#include "system_visa.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace visa::sys {

namespace {

// The operations a system library must export: every one that the opening,
// settings, I/O and local-control chains of the instrument library call.
constexpr const char* kRequired[] = {
    "viOpenDefaultRM", "viOpen",  "viClose",   "viSetAttribute",  "viGetAttribute",
    "viSetBuf",        "viWrite", "viRead",    "viReadSTB",       "viGpibControlREN",
};

std::mutex& refusalMutex() {
  static std::mutex mu;
  return mu;
}
std::string& refusalText() {
  static std::string text;
  return text;
}

// Notes why name was refused. A library that loads but lacks an operation is also
// reported once on the standard error stream: the application's own popup only
// says that VISA is not usable.
void refuse(const std::string& name, const std::string& why, bool report) {
  std::lock_guard lock(refusalMutex());
  const std::string text = name + ": " + why;
  if (report && refusalText() != text)
    std::fprintf(stderr, "VISA library refused: %s\n", text.c_str());
  refusalText() = text;
}

}  // namespace

std::string refusal() {
  std::lock_guard lock(refusalMutex());
  return refusalText();
}

Choice currentChoice() {
  Choice c;
  const char* env = std::getenv("TQVISA_LIBRARY");
  if (env && *env) {
    if (std::string(env) == "none") {
      c.disabled = true;
      return c;
    }
    c.requested = true;
    c.name = env;
  } else {
    c.name = "libvisa.so";
  }
  return c;
}

const Api* load(const std::string& name) {
  static std::mutex mu;
  static std::map<std::string, std::unique_ptr<Api>> loaded;
  static std::map<std::string, std::string> lacking;  // refused libraries, and why
  std::lock_guard lock(mu);
  if (auto it = loaded.find(name); it != loaded.end()) return it->second.get();
  if (auto it = lacking.find(name); it != lacking.end()) {
    refuse(name, it->second, false);
    return nullptr;
  }
  auto api = std::make_unique<Api>();
  if (!api->lib.open(name, tq::DynLib::Keep::yes)) {
    refuse(name, api->lib.error().empty() ? "cannot be loaded" : api->lib.error(), false);
    return nullptr;
  }
  api->path = name;
  const tq::DynLib& l = api->lib;
  for (const char* op : kRequired) {
    if (!l.address(op)) {
      const std::string why = std::string("lacks ") + op;
      refuse(name, why, true);
      lacking.emplace(name, why);
      return nullptr;  // the library stays loaded (kept), but is not used
    }
  }
  api->openDefaultRM = l.sym<Api::OpenDefaultRM>("viOpenDefaultRM");
  api->open = l.sym<Api::Open>("viOpen");
  api->close = l.sym<Api::Close>("viClose");
  api->setAttribute = l.sym<Api::SetAttribute>("viSetAttribute");
  api->getAttribute = l.sym<Api::GetAttribute>("viGetAttribute");
  api->setBuf = l.sym<Api::SetBuf>("viSetBuf");
  api->flush = l.sym<Api::Flush>("viFlush");
  api->write = l.sym<Api::Write>("viWrite");
  api->read = l.sym<Api::Read>("viRead");
  api->clear = l.sym<Api::Clear>("viClear");
  api->readSTB = l.sym<Api::ReadSTB>("viReadSTB");
  api->gpibControlREN = l.sym<Api::GpibControlREN>("viGpibControlREN");
  api->statusDesc = l.sym<Api::StatusDesc>("viStatusDesc");
  const Api* result = api.get();
  loaded.emplace(name, std::move(api));
  return result;
}

}  // namespace visa::sys
