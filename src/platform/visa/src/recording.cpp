/*
 * Keeps a process-wide record of VISA calls for tests, together with scripted replies, status
 * bytes and failure rules that the operations use up. Each function that touches State locks its
 * one mutex, so the test side (start, pushReply, failOn, log) and the operation side (logCall,
 * takeReply, takeStb) may run on different threads. start clears everything and sets the active
 * flag. stop only clears the flag, so the log can still be read after recording ends.
 */
#include "visa/recording.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "recording_state.h"

namespace visa::rec {

namespace {

// A rule gives status to the next count log lines that begin with prefix.
struct Rule {
  std::string prefix;
  ViStatus status;
  int count;
};

struct State {
  std::mutex mu;
  bool active = false;
  // lines and sessions run in parallel: sessions[i] is the session of lines[i]. Both are appended
  // together in logCall and cleared together.
  std::vector<std::string> lines;
  std::vector<ViSession> sessions;
  std::deque<std::string> replies;
  std::deque<ViUInt16> stbs;
  std::vector<Rule> rules;
};

State& state() {
  // This function-local static is built on first use, and its initialization is thread-safe.
  static State s;
  return s;
}

}  // namespace

void start() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.active = true;
  s.lines.clear();
  s.sessions.clear();
  s.replies.clear();
  s.stbs.clear();
  s.rules.clear();
}

void stop() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.active = false;
}

bool active() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.active;
}

std::vector<std::string> log() {
  State& s = state();
  std::lock_guard lock(s.mu);
  // Returns a copy, so the caller reads it without holding the lock.
  return s.lines;
}

std::vector<ViSession> logSessions() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.sessions;
}

std::vector<std::string> writes() {
  State& s = state();
  std::lock_guard lock(s.mu);
  std::vector<std::string> out;
  // Write lines begin with "W ". They are returned without that prefix, so "W *RST" gives "*RST".
  for (const auto& l : s.lines)
    if (l.rfind("W ", 0) == 0) out.push_back(l.substr(2));
  return out;
}

// Replies, status bytes and rules stay queued. Only the log is emptied.
void clearLog() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.lines.clear();
  s.sessions.clear();
}

void pushReply(std::string bytes) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.replies.push_back(std::move(bytes));
}

void pushStb(ViUInt16 stb) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.stbs.push_back(stb);
}

void failOn(std::string prefix, ViStatus status, int count) {
  State& s = state();
  std::lock_guard lock(s.mu);
  // A count of zero or less adds no rule.
  if (count > 0) s.rules.push_back({std::move(prefix), status, count});
}

namespace detail {

std::optional<ViStatus> logCall(ViSession vi, std::string line) {
  State& s = state();
  std::lock_guard lock(s.mu);
  std::optional<ViStatus> result;
  // Only the first matching rule, in the order added, fires and counts down. With failOn("W ", s,
  // 2), the next two write lines get s and the rule is then removed.
  for (auto it = s.rules.begin(); it != s.rules.end(); ++it) {
    if (line.rfind(it->prefix, 0) == 0) {
      result = it->status;
      // The loop breaks right after erase, so the invalidated iterator is never used again.
      if (--it->count <= 0) s.rules.erase(it);
      break;
    }
  }
  // The line is logged even when a rule supplied a failure status.
  s.lines.push_back(std::move(line));
  s.sessions.push_back(vi);
  return result;
}

std::optional<std::string> takeReply() {
  State& s = state();
  std::lock_guard lock(s.mu);
  // nullopt lets the caller tell "no scripted reply" from an empty reply.
  if (s.replies.empty()) return std::nullopt;
  std::string r = std::move(s.replies.front());
  s.replies.pop_front();
  return r;
}

ViUInt16 takeStb() {
  State& s = state();
  std::lock_guard lock(s.mu);
  // Without a scripted status byte the result is 0.
  if (s.stbs.empty()) return 0;
  const ViUInt16 v = s.stbs.front();
  s.stbs.pop_front();
  return v;
}

std::string attrName(ViAttr attr) {
  struct Named {
    ViAttr attr;
    const char* name;
  };
  static constexpr Named names[] = {
      {VI_ATTR_RSRC_NAME, "VI_ATTR_RSRC_NAME"},
      {VI_ATTR_MAX_QUEUE_LENGTH, "VI_ATTR_MAX_QUEUE_LENGTH"},
      {VI_ATTR_USER_DATA, "VI_ATTR_USER_DATA"},
      {VI_ATTR_SEND_END_EN, "VI_ATTR_SEND_END_EN"},
      {VI_ATTR_TERMCHAR, "VI_ATTR_TERMCHAR"},
      {VI_ATTR_TMO_VALUE, "VI_ATTR_TMO_VALUE"},
      {VI_ATTR_IO_PROT, "VI_ATTR_IO_PROT"},
      {VI_ATTR_ASRL_BAUD, "VI_ATTR_ASRL_BAUD"},
      {VI_ATTR_ASRL_DATA_BITS, "VI_ATTR_ASRL_DATA_BITS"},
      {VI_ATTR_ASRL_PARITY, "VI_ATTR_ASRL_PARITY"},
      {VI_ATTR_ASRL_STOP_BITS, "VI_ATTR_ASRL_STOP_BITS"},
      {VI_ATTR_ASRL_FLOW_CNTRL, "VI_ATTR_ASRL_FLOW_CNTRL"},
      {VI_ATTR_RD_BUF_OPER_MODE, "VI_ATTR_RD_BUF_OPER_MODE"},
      {VI_ATTR_WR_BUF_OPER_MODE, "VI_ATTR_WR_BUF_OPER_MODE"},
      {VI_ATTR_SUPPRESS_END_EN, "VI_ATTR_SUPPRESS_END_EN"},
      {VI_ATTR_TERMCHAR_EN, "VI_ATTR_TERMCHAR_EN"},
      {VI_ATTR_ASRL_END_IN, "VI_ATTR_ASRL_END_IN"},
      {VI_ATTR_ASRL_END_OUT, "VI_ATTR_ASRL_END_OUT"},
      {VI_ATTR_ASRL_XON_CHAR, "VI_ATTR_ASRL_XON_CHAR"},
      {VI_ATTR_ASRL_XOFF_CHAR, "VI_ATTR_ASRL_XOFF_CHAR"},
      {VI_ATTR_RM_SESSION, "VI_ATTR_RM_SESSION"},
      {VI_ATTR_INTF_TYPE, "VI_ATTR_INTF_TYPE"},
      {VI_ATTR_GPIB_PRIMARY_ADDR, "VI_ATTR_GPIB_PRIMARY_ADDR"},
      {VI_ATTR_GPIB_SECONDARY_ADDR, "VI_ATTR_GPIB_SECONDARY_ADDR"},
      {VI_ATTR_INTF_NUM, "VI_ATTR_INTF_NUM"},
  };
  // Linear search. An attribute not in the table is printed as eight hex digits, and "0x" plus
  // those digits plus the terminator fit in buf.
  for (const auto& n : names)
    if (n.attr == attr) return n.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(attr));
  return buf;
}

}  // namespace detail

}  // namespace visa::rec
