#include "system_visa.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace visa::sys {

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
  std::lock_guard lock(mu);
  if (auto it = loaded.find(name); it != loaded.end()) return it->second.get();
  auto api = std::make_unique<Api>();
  if (!api->lib.open(name, tq::DynLib::Keep::yes)) return nullptr;
  api->path = name;
  const tq::DynLib& l = api->lib;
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
  if (!api->openDefaultRM || !api->open || !api->close || !api->setAttribute ||
      !api->getAttribute || !api->write || !api->read)
    return nullptr;  // the library stays loaded (kept), but is not used
  const Api* result = api.get();
  loaded.emplace(name, std::move(api));
  return result;
}

}  // namespace visa::sys
