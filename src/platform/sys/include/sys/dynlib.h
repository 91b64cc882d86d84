// A dynamically loaded shared library, closed when the object goes away unless it
// was opened to be kept (driver libraries stay loaded for the life of the process).
#pragma once

#include <string>

namespace tq {

class DynLib {
 public:
  enum class Keep { no, yes };

  DynLib() = default;
  // Loads the library by name (searched as the dynamic loader does) or by path.
  explicit DynLib(const std::string& name, Keep keep = Keep::no) { open(name, keep); }
  ~DynLib();
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;
  DynLib(DynLib&& other) noexcept;
  DynLib& operator=(DynLib&& other) noexcept;

  // Returns true when loaded; on failure error() tells why. A library already held
  // is released first (unless it is kept).
  bool open(const std::string& name, Keep keep = Keep::no);
  void close();
  bool loaded() const { return handle_ != nullptr; }
  explicit operator bool() const { return loaded(); }
  const std::string& error() const { return error_; }

  // The address of an exported symbol, or null when the library is not loaded or
  // does not export it.
  void* address(const char* name) const;
  template <typename T>
  T sym(const char* name) const {
    return reinterpret_cast<T>(address(name));
  }

 private:
  void* handle_ = nullptr;
  bool keep_ = false;
  std::string error_;
};

}  // namespace tq
