// The message handling common to every simulated instrument.
#include "sim/instrument.h"

#include <stdexcept>

namespace sim {

namespace {

// Besides whitespace and CR/LF, NUL bytes are stripped as well.
std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// Splits at LF only, trims each piece and drops empty ones. Example: "A\r\n\nB" gives "A" and "B".
// The views point into message.
std::vector<std::string_view> splitCommands(std::string_view message) {
  std::vector<std::string_view> out;
  while (!message.empty()) {
    std::size_t lf = message.find('\n');
    std::string_view piece = message.substr(0, lf);
    piece = trim(piece);
    if (!piece.empty()) out.push_back(piece);
    if (lf == std::string_view::npos) break;
    message.remove_prefix(lf + 1);
  }
  return out;
}

// The whole message is logged once, before it is split. The lock is released before dispatch
// because commands call reply(), which locks the same mutex again.
void Instrument::receive(std::string_view message) {
  {
    std::lock_guard lk(mu_);
    logLocked(message);
    remote_ = true;
  }
  for (std::string_view cmd : splitCommands(message)) command(cmd);
}

// Replies come out in the order they were queued.
bool Instrument::nextReply(std::string& out) {
  std::lock_guard lk(mu_);
  if (replies_.empty()) return false;
  out = std::move(replies_.front());
  replies_.pop_front();
  return true;
}

std::uint8_t Instrument::statusByte() {
  std::lock_guard lk(mu_);
  // Bit 4 (MAV): a reply is waiting.
  return static_cast<std::uint8_t>(stb_ | (replies_.empty() ? 0 : 0x10));
}

void Instrument::deviceClear() {
  std::lock_guard lk(mu_);
  replies_.clear();
}

void Instrument::goToLocal() {
  std::lock_guard lk(mu_);
  remote_ = false;
}

void Instrument::goToRemote() {
  std::lock_guard lk(mu_);
  remote_ = true;
}

bool Instrument::remote() const {
  std::lock_guard lk(mu_);
  return remote_;
}

// Turning the log off also discards the entries already kept.
void Instrument::keepLog(bool on) {
  std::lock_guard lk(mu_);
  keepLog_ = on;
  if (!on) std::vector<std::string>().swap(log_);  // its memory too
}

bool Instrument::keepsLog() const {
  std::lock_guard lk(mu_);
  return keepLog_;
}

// Throws instead of returning empty, so an unkept log is not mistaken for a device that received
// no commands.
std::vector<std::string> Instrument::commandLog() const {
  std::lock_guard lk(mu_);
  if (!keepLog_) throw std::logic_error("command log not kept: call keepLog(true) or Bench::keepLogs(true) first");
  return log_;
}

std::size_t Instrument::logSize() const {
  std::lock_guard lk(mu_);
  return log_.size();
}

void Instrument::clearLog() {
  std::lock_guard lk(mu_);
  std::vector<std::string>().swap(log_);
}

void Instrument::logLocked(std::string_view entry) {
  if (keepLog_) log_.emplace_back(entry);
}

std::size_t Instrument::pendingReplies() const {
  std::lock_guard lk(mu_);
  return replies_.size();
}

// reply() appends LF as the terminator, while replyRaw() queues the bytes exactly as given. The
// push_back happens before the lock is taken.
void Instrument::reply(std::string text) {
  text.push_back('\n');
  std::lock_guard lk(mu_);
  replies_.push_back(std::move(text));
}

void Instrument::replyRaw(std::string bytes) {
  std::lock_guard lk(mu_);
  replies_.push_back(std::move(bytes));
}

}  // namespace sim
