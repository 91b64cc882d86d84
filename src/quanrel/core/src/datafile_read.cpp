// Reading a data file back. The file is read as a stream in pieces, never
// whole: the three counts are taken as they come, the store they ask for is
// checked against the store limit before it is built, the values are read in
// sequence (line ends do not matter) and the result replaces the store only
// whole. Any allocation that fails refuses the file and changes nothing.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ini/atomic_file.h"
#include "quanrel/datafiles.h"
#include "quanrel/settings.h"
#include "sys/numtext.h"

namespace {

constexpr std::size_t kPiece = std::size_t(64) << 10;  // bytes read at a time
// A value longer than this (no saved file comes near it) counts as no number.
constexpr std::size_t kMaxToken = std::size_t(64) << 10;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

// The text, from memory or from a file descriptor in pieces.
class Input {
 public:
  explicit Input(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}
  explicit Input(int fd) : fd_(fd) { buf_.resize(kPiece); }

  bool readError() const { return error_; }

  bool word() {  // a header word of any length
    skip();
    if (p_ == end_) return false;
    for (;;) {
      while (p_ < end_ && !isSpace(*p_)) ++p_;
      if (p_ < end_ || !more()) return true;
    }
  }
  bool integer(int& v) {
    const char* e = nullptr;
    if (!token(e)) return false;
    const char* s = p_;
    bool neg = false;
    if (s < e && (*s == '+' || *s == '-')) neg = *s++ == '-';
    long long acc = 0;
    const char* d = s;
    while (s < e && *s >= '0' && *s <= '9') {
      acc = acc * 10 + (*s - '0');
      if (acc > std::numeric_limits<int>::max() + 1LL) return false;
      ++s;
    }
    if (s == d) return false;
    if (neg) acc = -acc;
    if (acc > std::numeric_limits<int>::max() || acc < std::numeric_limits<int>::min()) return false;
    v = static_cast<int>(acc);
    p_ = s;
    return true;
  }
  bool number(double& v) {
    const char* e = nullptr;
    if (!token(e)) return false;
    const char* q = tq::scanDouble(p_, e, v);
    if (!q) return false;
    p_ = q;
    return true;
  }

 private:
  void skip() {
    for (;;) {
      while (p_ < end_ && isSpace(*p_)) ++p_;
      if (p_ < end_ || !more()) return;
    }
  }
  // Skips white space and makes the whole next token (up to white space or
  // the end) lie in the buffer; e becomes its end. False at the end of the
  // text or for a token longer than kMaxToken.
  bool token(const char*& e) {
    skip();
    if (p_ == end_) return false;
    std::size_t n = 0;
    for (;;) {
      while (p_ + n < end_ && !isSpace(p_[n])) ++n;
      if (p_ + n < end_) break;
      if (n >= kMaxToken) return false;
      if (!more()) break;
    }
    e = p_ + n;
    return true;
  }
  // Keeps the unread part and appends the next piece of the file; false at
  // the end of the file or on a read error.
  bool more() {
    if (fd_ < 0) return false;
    const std::size_t keep = static_cast<std::size_t>(end_ - p_);
    if (keep + kPiece > buf_.size()) buf_.resize(keep + kPiece);
    if (keep && p_ != buf_.data()) std::copy(p_, end_, buf_.data());
    ssize_t n;
    do {
      n = ::read(fd_, buf_.data() + keep, kPiece);
    } while (n < 0 && errno == EINTR);
    if (n < 0) error_ = true;
    p_ = buf_.data();
    end_ = p_ + keep + (n > 0 ? n : 0);
    return n > 0;
  }

  const char* p_ = nullptr;
  const char* end_ = nullptr;
  int fd_ = -1;
  std::vector<char> buf_;
  bool error_ = false;
};

int parse(Input& in, DatContent& out) {
  int nTrc = 0, nLvl = 0, nSmp = 0;
  if (!(in.word() && in.word() && in.integer(nTrc) && in.word() && in.word() && in.word() &&
        in.integer(nLvl) && in.word() && in.word() && in.integer(nSmp)))
    return -1;
  // Counts as they come: a loop over a count below 1 runs no time, so such a
  // file gives no traces, no level records or no points. The level count is
  // kept as written (a level sweep planned downwards with a rising step
  // saves a negative one); the trace and point counts are what was read.
  nTrc = std::max(nTrc, 0);
  nSmp = std::max(nSmp, 0);

  DatContent d;
  d.shape = DatShape{nTrc, nLvl, nSmp};
  // The frequencies (and the store's own normalization array) count
  // against the limit together with the traces.
  const std::size_t perPoints = TrcBlockBytes(static_cast<std::size_t>(nSmp) * sizeof(double));
  if (!MakTrcStore(nTrc, nLvl, nSmp, d.store, 2 * perPoints)) return -1;
  d.anFrq.assign(static_cast<std::size_t>(nSmp), 0.0);
  // The file's order: per point, trace by trace with the level steps inside.
  bool complete = true;
  for (int i = 0; i < nSmp && complete; ++i) {
    if (!in.number(d.anFrq[static_cast<std::size_t>(i)])) {
      complete = false;
      break;
    }
    for (Trace& t : d.store.traces()) {
      for (TrcLvl& l : t.Lvl)
        if (!in.number(l.Val[static_cast<std::size_t>(i)])) {
          complete = false;
          break;
        }
      if (!complete) break;
    }
  }
  if (in.readError()) return -1;
  d.complete = complete;
  out = std::move(d);
  return 0;
}

// Any allocation that fails refuses the file.
template <class Fn>
int refusingFailedAllocations(Fn&& fn) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
}

}  // namespace

int ParseDatText(std::string_view text, DatContent& out) {
  return refusingFailedAllocations([&] {
    Input in(text);
    return parse(in, out);
  });
}

int LoadDatFileFrom(const char* path) {
  if (!path) return -1;
  return refusingFailedAllocations([&] {
    const int fd = tq::OpenRegularFile(path);
    if (fd < 0) return -1;
    DatContent d;
    int st = -1;
    try {
      Input in(fd);
      st = parse(in, d);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    if (st != 0) return -1;
    std::vector<double> nrm(static_cast<std::size_t>(d.shape.nSmp), 0.0);
    // The file keeps the analyzer frequencies and the counts only; the levels
    // are those in force.
    auto swp = std::make_shared<SwpRec>();
    swp->ifq = d.anFrq;
    swp->nLvl = d.shape.nLvl;
    swp->lMin = g1.LMin;
    swp->lSte = g1.LSte;
    swp->loLvl = g2.LMin;
    d.store.swp = std::move(swp);
    NTrc = d.shape.nTrc;
    NLvl = d.shape.nLvl;
    NSmp = d.shape.nSmp;
    AnFrq.swap(d.anFrq);
    r = std::move(d.store);
    Nrm.swap(nrm);
    NrmSwp.reset();
    return d.complete ? 0 : 1;
  });
}
