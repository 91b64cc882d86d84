// Sessions on simulated instruments with fault injection.
#include "sim/channel.h"

#include <cstring>

#include "sim/bench_spec.h"

namespace sim {

namespace {

constexpr std::string_view kEndlessFill = "#ENDLESS";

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

Instrument* lookupInstrument(Bench& bench, const std::string& key) {
  if (Instrument* inst = bench.find(key)) return inst;
  // GPIBb::pad::sad::INSTR -> GPIBb::pad::INSTR
  if (key.rfind("GPIB", 0) == 0) {
    std::size_t first = key.find("::");
    std::size_t second = key.find("::", first + 2);
    std::size_t third = key.find("::", second + 2);
    if (third != std::string::npos) return bench.find(key.substr(0, second) + "::INSTR");
  }
  return nullptr;
}

IoResult Channel::open(Bench& bench, Faults& faults, std::string_view rsrc, std::unique_ptr<Channel>& out) {
  std::string key = canonicalAddress(rsrc);
  if (key.empty()) return IoResult::BadName;
  Instrument* inst = lookupInstrument(bench, key);
  if (!inst) return IoResult::NotFound;
  if (faults.refuseOpen(key)) return IoResult::Refused;
  out = std::make_unique<Channel>(*inst, faults, std::move(key));
  return IoResult::Ok;
}

Channel::Channel(Instrument& inst, Faults& faults, std::string address)
    : inst_(&inst), faults_(&faults), address_(std::move(address)) {}

IoResult Channel::write(std::string_view data, bool end) {
  if (lost_) return IoResult::ConnLost;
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
  inst_->receive(message);
  return IoResult::Ok;
}

bool Channel::takeReply() {
  if (endless_ || off_ < pending_.size()) return true;
  pending_.clear();
  off_ = 0;
  if (!inst_->nextReply(pending_)) return false;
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
  if (lost_) return IoResult::ConnLost;
  int ms = 0;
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
  if (!takeReply()) return IoResult::Timeout;
  if (endless_) {
    for (std::size_t i = 0; i < max; ++i) buf[i] = kEndlessFill[(endlessPos_ + i) % kEndlessFill.size()];
    endlessPos_ = (endlessPos_ + max) % kEndlessFill.size();
    out.got = max;
    return IoResult::Ok;
  }
  std::size_t avail = pending_.size() - off_;
  std::size_t n = avail < max ? avail : max;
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
  if (off_ == pending_.size()) {
    out.end = true;
    pending_.clear();
    off_ = 0;
  }
  return IoResult::Ok;
}

IoResult Channel::readStb(std::uint8_t& stb) {
  if (lost_) return IoResult::ConnLost;
  switch (faults_->active(address_)) {
    case FaultKind::Drop:
      lost_ = true;
      return IoResult::ConnLost;
    case FaultKind::Silent:
      return IoResult::Timeout;
    default:
      break;
  }
  stb = inst_->statusByte();
  return IoResult::Ok;
}

IoResult Channel::clear() {
  if (lost_) return IoResult::ConnLost;
  in_.clear();
  pending_.clear();
  off_ = 0;
  endless_ = false;
  if (faults_->active(address_) == FaultKind::Silent) return IoResult::Timeout;
  inst_->deviceClear();
  return IoResult::Ok;
}

IoResult Channel::local() {
  if (lost_) return IoResult::ConnLost;
  inst_->goToLocal();
  return IoResult::Ok;
}

IoResult Channel::remote() {
  if (lost_) return IoResult::ConnLost;
  inst_->goToRemote();
  return IoResult::Ok;
}

}  // namespace sim
