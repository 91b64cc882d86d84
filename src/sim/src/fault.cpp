// The fault table: which simulated instrument misbehaves, how, and from when on.
#include "sim/fault.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "sim/bench_text.h"

namespace sim {

namespace {

// One table serves both directions of the kind/name mapping, searched linearly.
struct KindName {
  FaultKind kind;
  const char* name;
};
constexpr KindName kKinds[] = {
    {FaultKind::None, "none"},       {FaultKind::Silent, "silent"},   {FaultKind::Drop, "drop"},
    {FaultKind::Garbage, "garbage"}, {FaultKind::Endless, "endless"}, {FaultKind::Refuse, "refuse"},
    {FaultKind::Delay, "delay"},
};

// The whole value must be consumed and be non-negative, so "-1", "3x" and "" are refused. A number
// too large for int fails in from_chars and is refused as well.
int parseCount(std::string_view key, std::string_view value) {
  int v = 0;
  auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || p != value.data() + value.size() || v < 0)
    throw std::invalid_argument("fault: " + std::string(key) + " needs a whole number >= 0, got \"" +
                                std::string(value) + "\"");
  return v;
}

}  // namespace

// Unknown names map to None. A caller that must tell "none" from a typo compares the text itself,
// as parseFault does.
FaultKind faultKindFromName(std::string_view name) {
  for (const auto& k : kKinds)
    if (name == k.name) return k.kind;
  return FaultKind::None;
}

const char* faultKindName(FaultKind kind) {
  for (const auto& k : kKinds)
    if (kind == k.kind) return k.name;
  return "none";
}

// The first word is the address, normalised by canonicalAddress, and an empty result means it
// could not be read. "off" is shorthand for kind=none. Later words override earlier ones, and some
// kind must be given.
FaultSpec parseFault(std::string_view args) {
  std::vector<std::string_view> words = splitWords(args);
  if (words.empty()) throw std::invalid_argument("fault: address missing");
  FaultSpec spec;
  spec.address = canonicalAddress(words[0]);
  if (spec.address.empty()) throw std::invalid_argument("fault: bad address \"" + std::string(words[0]) + "\"");
  bool haveKind = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string_view w = words[i];
    if (w == "off") {
      spec.kind = FaultKind::None;
      haveKind = true;
      continue;
    }
    std::size_t eq = w.find('=');
    if (eq == std::string_view::npos) throw std::invalid_argument("fault: expected key=value, got \"" + std::string(w) + "\"");
    std::string_view key = w.substr(0, eq), value = w.substr(eq + 1);
    if (key == "kind") {
      spec.kind = faultKindFromName(value);
      if (spec.kind == FaultKind::None && value != "none")
        throw std::invalid_argument("fault: unknown kind \"" + std::string(value) + "\"");
      haveKind = true;
    } else if (key == "after") {
      spec.after = parseCount(key, value);
    } else if (key == "ms") {
      spec.ms = parseCount(key, value);
    } else {
      throw std::invalid_argument("fault: unknown key \"" + std::string(key) + "\"");
    }
  }
  if (!haveKind) throw std::invalid_argument("fault: kind= missing");
  return spec;
}

// A None kind removes the entry. Any other kind replaces an existing fault for the address and
// restarts its message and open counters at zero.
void Faults::set(FaultSpec spec) {
  std::lock_guard lk(mu_);
  if (spec.kind == FaultKind::None) {
    faults_.erase(spec.address);
    return;
  }
  // The key is copied before spec is moved into the State.
  std::string key = spec.address;
  faults_[key] = State{std::move(spec), 0, 0};
}

void Faults::clear(const std::string& address) {
  std::lock_guard lk(mu_);
  faults_.erase(address);
}

void Faults::clearAll() {
  std::lock_guard lk(mu_);
  faults_.clear();
}

// Counts every message to the address, including those before the fault fires. With after=2 the
// first two messages pass and the third onward returns the kind. Refuse never fires here, because
// it acts at open time through refuseOpen. *ms is written only when a fault fires.
FaultKind Faults::onMessage(const std::string& address, int* ms) {
  std::lock_guard lk(mu_);
  auto it = faults_.find(address);
  if (it == faults_.end()) return FaultKind::None;
  State& s = it->second;
  ++s.messages;
  if (s.spec.kind == FaultKind::Refuse || s.messages <= s.spec.after) return FaultKind::None;
  if (ms) *ms = s.spec.ms;
  return s.spec.kind;
}

// Opens are counted apart from messages. With after=1 the first open succeeds and every later one
// is refused.
bool Faults::refuseOpen(const std::string& address) {
  std::lock_guard lk(mu_);
  auto it = faults_.find(address);
  if (it == faults_.end() || it->second.spec.kind != FaultKind::Refuse) return false;
  return ++it->second.opens > it->second.spec.after;
}

// Applies the same test as onMessage without counting, so it reports whether the fault is firing
// given the messages counted so far.
FaultKind Faults::active(const std::string& address, int* ms) const {
  std::lock_guard lk(mu_);
  auto it = faults_.find(address);
  if (it == faults_.end()) return FaultKind::None;
  const State& s = it->second;
  if (s.spec.kind == FaultKind::Refuse || s.messages <= s.spec.after) return FaultKind::None;
  if (ms) *ms = s.spec.ms;
  return s.spec.kind;
}

bool Faults::any() const {
  std::lock_guard lk(mu_);
  return !faults_.empty();
}

// One function-local static shared by the whole process; C++ makes its first initialisation
// thread-safe.
Faults& processFaults() {
  static Faults faults;
  return faults;
}

}  // namespace sim
