/*
 * Wraps dlopen, dlsym and dlclose in a move-only owner. open releases any held library before
 * loading, with all symbols bound at once and kept local. close calls dlclose only when the
 * library is not kept, and moves hand the handle over so that a single object owns it.
 */
#include "sys/dynlib.h"

#include <dlfcn.h>

#include <utility>

namespace tq {

DynLib::~DynLib() { close(); }

DynLib::DynLib(DynLib&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      keep_(other.keep_),
      error_(std::move(other.error_)) {}

DynLib& DynLib::operator=(DynLib&& other) noexcept {
  if (this != &other) {
    close();
    // The source is left empty so that its destructor cannot close the handle now held here.
    handle_ = std::exchange(other.handle_, nullptr);
    keep_ = other.keep_;
    error_ = std::move(other.error_);
  }
  return *this;
}

bool DynLib::open(const std::string& name, Keep keep) {
  close();
  error_.clear();
  if (name.empty()) {
    error_ = "empty library name";
    return false;
  }
  handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    // dlerror may return null, so a message with the name is used instead.
    error_ = why ? why : "cannot load " + name;
    return false;
  }
  keep_ = keep == Keep::yes;
  return true;
}

void DynLib::close() {
  if (handle_ && !keep_) ::dlclose(handle_);
  handle_ = nullptr;
  keep_ = false;
}

void* DynLib::address(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace tq
