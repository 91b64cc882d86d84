// Sessions on simulated instruments with fault injection.
#include "sim/channel.h"

#include <cstring>

#include "sim/bench_text.h"

namespace sim {

namespace {

// Text that an endless reply repeats without end.
constexpr std::string_view kEndlessFill = "#ENDLESS";

// Builds a garbage reply as long as the real one but at least 8 bytes. It ends in '\n', so a
// reader waiting for a newline still finishes. For example, n = 3 gives 7 pattern bytes and the
// newline.
std::string garbageLike(std::size_t n) {
  constexpr std::string_view pattern = "\x7f#?%garbage\xff!&";
  if (n < 8) n = 8;
  std::string g;
  g.reserve(n);
  for (std::size_t i = 0; i + 1 < n; ++i) g.push_back(pattern[i % pattern.size()]);
  g.push_back('\n');
  return g;
}

}  // namespace

// Tries an exact lookup first. Otherwise it takes the first bench entry, in addresses() order,
// whose canonical form equals key. benchKey receives the spelling the bench actually uses.
Instrument* findCanonical(Bench& bench, const std::string& key, std::string* benchKey) {
  if (Instrument* inst = bench.find(key)) {
    if (benchKey) *benchKey = key;
    return inst;
  }
  // Entries added in code under another spelling of the same resource.
  for (const std::string& a : bench.addresses()) {
    if (canonicalAddress(a) != key) continue;
    Instrument* inst = bench.find(a);
    if (inst && benchKey) *benchKey = a;
    if (inst) return inst;
  }
  return nullptr;
}

// Adds one fallback to findCanonical: a GPIB key with a sad part, such as "GPIB0::7::2::INSTR",
// finds the instrument at "GPIB0::7::INSTR". A key with only two separators skips the fallback.
Instrument* lookupInstrument(Bench& bench, const std::string& key, std::string* benchKey) {
  if (Instrument* inst = findCanonical(bench, key, benchKey)) return inst;
  // GPIBb::pad::sad::INSTR -> GPIBb::pad::INSTR
  if (key.rfind("GPIB", 0) == 0) {
    std::size_t first = key.find("::");
    std::size_t second = key.find("::", first + 2);
    std::size_t third = key.find("::", second + 2);
    if (third != std::string::npos) {
      return findCanonical(bench, key.substr(0, second) + "::INSTR", benchKey);
    }
  }
  return nullptr;
}

// The channel keeps the canonical key for fault lookups and the bench key for reaching the
// instrument. Refusal is checked after the lookup, so a missing instrument reports NotFound.
IoResult Channel::open(Bench& bench, Faults& faults, std::string_view rsrc, std::unique_ptr<Channel>& out) {
  std::string key = canonicalAddress(rsrc);
  if (key.empty()) return IoResult::BadName;
  std::string benchKey;
  if (!lookupInstrument(bench, key, &benchKey)) return IoResult::NotFound;
  if (faults.refuseOpen(key)) return IoResult::Refused;
  out = std::make_unique<Channel>(bench, faults, std::move(key), std::move(benchKey));
  return IoResult::Ok;
}

Channel::Channel(Bench& bench, Faults& faults, std::string address, std::string benchKey)
    : bench_(&bench), faults_(&faults), address_(std::move(address)), benchKey_(std::move(benchKey)) {}

// Once lost, a channel stays lost even if an instrument later appears under the same key.
Instrument* Channel::live() {
  if (lost_) return nullptr;
  Instrument* inst = bench_->find(benchKey_);
  if (!inst) lost_ = true;
  return inst;
}

// Pieces are buffered until end is set, and faults are evaluated once per complete message. Drop
// loses the channel and Silent discards the message; other kinds pass it on and take effect when
// reading.
IoResult Channel::write(std::string_view data, bool end) {
  Instrument* inst = live();
  if (!inst) return IoResult::ConnLost;
  in_.append(data);
  if (!end) return IoResult::Ok;
  std::string message;
  message.swap(in_);
  switch (faults_->onMessage(address_)) {
    case FaultKind::Drop:
      lost_ = true;
      return IoResult::ConnLost;
    case FaultKind::Silent:
      return IoResult::Ok;  // taken, never acted on
    default:
      break;
  }
  inst->receive(message);
  return IoResult::Ok;
}

// Keeps the current reply while bytes remain or endless mode is on. Otherwise it fetches the next
// reply and applies Garbage or Endless once to that reply.
bool Channel::takeReply(Instrument& inst) {
  if (endless_ || off_ < pending_.size()) return true;
  pending_.clear();
  off_ = 0;
  if (!inst.nextReply(pending_)) return false;
  switch (faults_->active(address_)) {
    case FaultKind::Garbage:
      pending_ = garbageLike(pending_.size());
      break;
    case FaultKind::Endless:
      endless_ = true;
      endlessPos_ = 0;
      break;
    default:
      break;
  }
  return true;
}

IoResult Channel::read(char* buf, std::size_t max, int termChar, std::uint32_t timeoutMs, ReadOut& out) {
  out = ReadOut{};
  Instrument* inst = live();
  if (!inst) return IoResult::ConnLost;
  int ms = 0;
  // A delay shorter than the timeout is only reported through out.delayMs. For example, 500 ms
  // against a 2000 ms timeout reads normally, while a 2000 ms delay times out.
  switch (faults_->active(address_, &ms)) {
    case FaultKind::Drop:
      lost_ = true;
      return IoResult::ConnLost;
    case FaultKind::Silent:
      return IoResult::Timeout;
    case FaultKind::Delay:
      if (static_cast<std::uint32_t>(ms) >= timeoutMs) return IoResult::Timeout;
      out.delayMs = ms;
      break;
    default:
      break;
  }
  if (!takeReply(*inst)) return IoResult::Timeout;
  // Endless mode fills the whole buffer and never sets end or termChar. It advances the fill
  // position so that successive reads continue the pattern.
  if (endless_) {
    for (std::size_t i = 0; i < max; ++i) buf[i] = kEndlessFill[(endlessPos_ + i) % kEndlessFill.size()];
    endlessPos_ = (endlessPos_ + max) % kEndlessFill.size();
    out.got = max;
    return IoResult::Ok;
  }
  std::size_t avail = pending_.size() - off_;
  std::size_t n = avail < max ? avail : max;
  // A termChar outside 0..255, such as -1, disables termination. A hit stops the read just after
  // that character: "+1.0\n" with '\n' returns five bytes.
  if (termChar >= 0 && termChar <= 255) {
    const void* hit = std::memchr(pending_.data() + off_, termChar, n);
    if (hit) {
      n = static_cast<std::size_t>(static_cast<const char*>(hit) - (pending_.data() + off_)) + 1;
      out.termChar = true;
    }
  }
  std::memcpy(buf, pending_.data() + off_, n);
  off_ += n;
  out.got = n;
  // A fully consumed reply resets the buffer so the next read fetches a new one. A short max
  // leaves the rest for the next read; for example, max 2 returns "+1" without end.
  if (off_ == pending_.size()) {
    out.end = true;
    pending_.clear();
    off_ = 0;
  }
  return IoResult::Ok;
}

IoResult Channel::readStb(std::uint8_t& stb) {
  Instrument* inst = live();
  if (!inst) return IoResult::ConnLost;
  switch (faults_->active(address_)) {
    case FaultKind::Drop:
      lost_ = true;
      return IoResult::ConnLost;
    case FaultKind::Silent:
      return IoResult::Timeout;
    default:
      break;
  }
  stb = inst->statusByte();
  return IoResult::Ok;
}

// Input, the unread reply and endless mode are discarded even when a Silent fault makes the call
// time out; in that case only deviceClear is skipped. This is the only place endless mode ends.
IoResult Channel::clear() {
  Instrument* inst = live();
  if (!inst) return IoResult::ConnLost;
  in_.clear();
  pending_.clear();
  off_ = 0;
  endless_ = false;
  if (faults_->active(address_) == FaultKind::Silent) return IoResult::Timeout;
  inst->deviceClear();
  return IoResult::Ok;
}

// Local and remote check only that the channel is live; no fault applies to them.
IoResult Channel::local() {
  Instrument* inst = live();
  if (!inst) return IoResult::ConnLost;
  inst->goToLocal();
  return IoResult::Ok;
}

IoResult Channel::remote() {
  Instrument* inst = live();
  if (!inst) return IoResult::ConnLost;
  inst->goToRemote();
  return IoResult::Ok;
}

}  // namespace sim
