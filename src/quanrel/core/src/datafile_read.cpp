// Reading a data file back. The file is read as a stream in pieces, never
// whole: the header must lie within its first 16 KiB, the three counts are
// checked (no negative trace or point count, nothing the file cannot hold,
// nothing beyond the store limit) before anything is built, the values are
// read in sequence (line ends do not matter) and the result is built aside and
// replaces the store only whole. Any allocation that fails refuses the file
// and changes nothing. Every refusal says why, in the operator's words.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
// The three header lines of a saved file take some 70 bytes: a header that
// has not ended within this many is no header (a file of NUL bytes is one
// endless word), and the read ends there.
constexpr std::size_t kMaxHeader = std::size_t(16) << 10;
// Values a file lacks are 0, but only so many: a load of up to this many
// bytes is made from any file, however short; beyond it the file must be
// long enough to hold every value its counts name, and, whatever its size
// (a file that is mostly a hole seems long), the values that it does not hold
// may take no more than this many bytes. So a few bytes cannot ask for
// gigabytes of zeros.
constexpr std::size_t kZeroFillBytes = std::size_t(256) << 20;
constexpr std::size_t kMaxMissing = kZeroFillBytes / sizeof(double);  // values
// Points for which every array of the new store is made at a time while the
// values are read, so that a file whose values stop early takes memory only
// for what it held.
constexpr std::size_t kGrowPoints = std::size_t(64) << 10;

constexpr const char* kNoMemory = "There is not enough memory to read it.";
constexpr std::size_t kWhyRoom = 256;  // characters of any reason given

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

// The text, from memory or from a file descriptor in pieces.
class Input {
 public:
  explicit Input(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()), start_(p_), textEnd_(end_) {}
  // Room for a piece and the unread part of a token before it, once.
  explicit Input(int fd) : fd_(fd) { buf_.resize(kPiece + kMaxToken); }

  bool readError() const { return error_; }
  int readErrno() const { return errno_; }
  // The read has come to the limit in force (not to the end of the text).
  bool atLimit() const { return pos() >= stop_; }
  // Offset of the next unread byte from the start of the text.
  std::size_t pos() const { return base_ + static_cast<std::size_t>(p_ - start_); }
  // Nothing at or beyond offset n is read until the limit is lifted again
  // (nolimit()): the text seems to end there.
  void limit(std::size_t n) {
    stop_ = n;
    if (fd_ < 0 && pos() + static_cast<std::size_t>(end_ - p_) > n) end_ = start_ + (n - base_);
  }
  void nolimit() {
    stop_ = SIZE_MAX;
    if (fd_ < 0) end_ = textEnd_;
  }

  bool word() {  // a header word, as long as the limit in force lets it be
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
  // the end of the file, at the limit in force or on a read error.
  bool more() {
    if (fd_ < 0) return false;
    const std::size_t keep = static_cast<std::size_t>(end_ - p_);
    const std::size_t have = pos() + keep;  // offset of the first byte not yet read
    if (have >= stop_) return false;
    const std::size_t want = std::min(kPiece, stop_ - have);
    // What is kept is the start of one token, shorter than kMaxToken (a
    // header word or a gap is never kept), so a piece always fits after it;
    // anything longer ends the text here.
    if (keep + want > buf_.size()) return false;
    base_ = pos();
    // The unread part moves to the front; the two ranges may overlap.
    if (keep && p_ != buf_.data()) std::memmove(buf_.data(), p_, std::min(keep, buf_.size()));
    ssize_t n;
    do {
      n = ::read(fd_, buf_.data() + keep, want);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      error_ = true;
      errno_ = errno;
    }
    p_ = start_ = buf_.data();
    end_ = p_ + keep + (n > 0 ? n : 0);
    return n > 0;
  }

  const char* p_ = nullptr;
  const char* end_ = nullptr;
  const char* start_ = nullptr;    // byte at offset base_
  const char* textEnd_ = nullptr;  // text in memory: its real end
  std::size_t base_ = 0;
  std::size_t stop_ = SIZE_MAX;
  int fd_ = -1;
  std::vector<char> buf_;
  bool error_ = false;
  int errno_ = 0;
};

constexpr std::size_t kMax = SIZE_MAX;
std::size_t addSat(std::size_t a, std::size_t b) { return a > kMax - b ? kMax : a + b; }
std::size_t mulSat(std::size_t a, std::size_t b) { return (a && b > kMax / a) ? kMax : a * b; }

// What the caller gives the reader besides the text.
struct ReadOpt {
  std::size_t size = 0;          // bytes of the whole text
  std::size_t perLevelStep = 0;  // bytes the caller takes beside the store for each level step
  bool forStore = false;         // also make the store's sweep record and Nrm
};

std::string num(std::size_t v) { return std::to_string(v); }
// Bytes as whole MiB, rounded up or down.
std::string mibUp(std::size_t b) { return num(b / (1u << 20) + (b % (1u << 20) != 0)) + " MB"; }
std::string mibDown(std::size_t b) { return num(b / (1u << 20)) + " MB"; }
// " (the system's text)", or "" without an error number.
std::string errText(int err) { return err != 0 ? std::string(" (") + std::strerror(err) + ")" : std::string(); }
std::string cannotRead(int err) { return "It cannot be read" + errText(err) + "."; }

// Makes every array of the new store hold its first `points` points, within
// the room it was allocated with (nothing moves).
void growTo(DatContent& d, std::size_t points) {
  d.anFrq.resize(points);
  for (Trace& t : d.store.traces())
    for (TrcLvl& l : t.Lvl) l.Val.resize(points);
}

// Reads point i in the file's order: its frequency, then trace by trace with
// the level steps inside. got counts the values read; false at the first
// value that is missing or not a number.
bool readPoint(Input& in, DatContent& d, std::size_t i, std::size_t& got) {
  if (!in.number(d.anFrq[i])) return false;
  ++got;
  for (Trace& t : d.store.traces())
    for (TrcLvl& l : t.Lvl) {
      if (!in.number(l.Val[i])) return false;
      ++got;
    }
  return true;
}

int parse(Input& in, const ReadOpt& opt, DatContent& out, std::string& why) {
  int nTrc = 0, nLvl = 0, nSmp = 0;
  // One byte beyond the header's room shows whether a count ends at its edge.
  in.limit(kMaxHeader + 1);
  const bool counts = in.word() && in.word() && in.integer(nTrc) && in.word() && in.word() && in.word() &&
                      in.integer(nLvl) && in.word() && in.word() && in.integer(nSmp);
  const std::size_t headerEnd = in.pos();
  if (!counts && !in.atLimit()) {
    why = "It does not begin with the Repetition, Level Sweep and Measurement counts of a data file.";
    return -1;
  }
  if (!counts || headerEnd > kMaxHeader) {
    why = "Its header does not end within its first 16 KiB.";
    return -1;
  }
  in.nolimit();
  // The program never writes a negative trace or point count. The level
  // count is kept as written (a level sweep planned downwards with a rising
  // step saves a negative one, and its traces have no level records).
  if (nTrc < 0 || nSmp < 0) {
    why = nTrc < 0 ? "Its Repetition Count is negative (" + std::to_string(nTrc) + ")."
                   : "Its Measurement Count is negative (" + std::to_string(nSmp) + ").";
    return -1;
  }

  const auto n = static_cast<std::size_t>(nSmp);
  const std::size_t steps = mulSat(static_cast<std::size_t>(nTrc), static_cast<std::size_t>(std::max(nLvl, 0)));
  // Beside the store: the frequencies, the store's normalization array and
  // its sweep record's copy of the frequencies, and what the caller takes
  // for each level step it plots.
  const std::size_t perPoints = TrcBlockBytes(mulSat(n, sizeof(double)));
  const std::size_t beside = addSat(mulSat(opt.forStore ? 3 : 1, perPoints),
                                    n > 0 ? mulSat(steps, opt.perLevelStep) : 0);
  const std::size_t load = addSat(TrcStoreBytes(nTrc, nLvl, nSmp), beside);
  // Values the counts name and values the rest of the text can hold (each
  // needs a character and, but the last, a separator).
  const std::size_t named = mulSat(n, addSat(steps, 1));
  const std::size_t rest = opt.size > headerEnd ? opt.size - headerEnd : 0;
  const std::size_t room = rest / 2 + 1;
  if (named > room && load > kZeroFillBytes) {
    why = "It is too short to hold the " + num(named) + " values that its counts name.";
    return -1;
  }
  if (load > TrcStoreMaxBytes()) {
    why = "It holds more readings than the memory limit allows: they need " + mibUp(load) + ", the limit is " +
          mibDown(TrcStoreMaxBytes()) + ".";
    return -1;
  }

  DatContent d;
  d.shape = DatShape{nTrc, nLvl, nSmp};
  // The arrays are made with room for every point but take memory only as
  // the values come.
  if (!MakTrcStore(nTrc, nLvl, nSmp, d.store, beside, true)) {
    why = kNoMemory;
    return -1;
  }
  d.anFrq.reserve(n);
  std::size_t got = 0, made = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == made) growTo(d, made = std::min(n, made + kGrowPoints));
    if (!readPoint(in, d, i, got)) break;
  }
  if (in.readError()) {
    why = cannotRead(in.readErrno());
    return -1;
  }
  if (named - got > kMaxMissing) {
    why = "Its values end after " + num(got) + " of the " + num(named) + " that its counts name.";
    return -1;
  }
  growTo(d, n);
  d.complete = got == named;
  if (opt.forStore) {
    d.nrm.assign(n, 0.0);
    // The file keeps the analyzer frequencies and the counts only; its traces
    // have no levels and take those in force when read against them.
    auto swp = std::make_shared<SwpRec>();
    swp->ifq = d.anFrq;
    swp->nLvl = nLvl;
    d.store.swp = std::move(swp);
  }
  out = std::move(d);
  return 0;
}

// Memory ran out: the reason says so within the room reserved for it
// beforehand, so that saying it takes no memory.
void sayNoMemory(std::string& why) {
  why.clear();
  if (why.capacity() >= kWhyRoom) why = kNoMemory;
}

// Runs fn(reason) and gives its result; any allocation that fails refuses
// the file. why (when given) receives the reason, "" for a file that was read.
template <class Fn>
int refusingFailedAllocations(std::string* why, Fn&& fn) {
  std::string w;
  int st = -1;
  try {
    w.reserve(kWhyRoom);
    st = fn(w);
  } catch (const std::bad_alloc&) {
    sayNoMemory(w);
  } catch (const std::length_error&) {
    sayNoMemory(w);
  }
  if (why) *why = std::move(w);
  return st;
}

// Says why a file could not be opened for reading.
std::string notOpened(const char* path, int err) {
  struct stat sb {};
  if (::stat(path, &sb) == 0 && !S_ISREG(sb.st_mode))
    return S_ISDIR(sb.st_mode) ? "It is a folder, not a file." : "It is not a regular file.";
  return "It cannot be opened" + errText(err) + ".";
}

}  // namespace

int ParseDatText(std::string_view text, DatContent& out, std::string* why) {
  return refusingFailedAllocations(why, [&](std::string& w) {
    Input in(text);
    ReadOpt opt;
    opt.size = text.size();
    return parse(in, opt, out, w);
  });
}

int ReadDatFile(const char* path, DatContent& out, std::size_t bytesPerLevelStep, std::string* why) {
  return refusingFailedAllocations(why, [&](std::string& w) {
    if (!path) {
      w = "No file was named.";
      return -1;
    }
    const int fd = tq::OpenRegularFile(path);
    if (fd < 0) {
      w = notOpened(path, errno);
      return -1;
    }
    DatContent d;
    int res = -1;
    try {
      struct stat sb {};
      if (::fstat(fd, &sb) != 0 || sb.st_size < 0) {
        w = cannotRead(errno);
      } else {
        Input in(fd);
        ReadOpt opt;
        opt.size = static_cast<std::size_t>(sb.st_size);
        opt.perLevelStep = bytesPerLevelStep;
        opt.forStore = true;
        res = parse(in, opt, d, w);
      }
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    if (res != 0) return -1;
    out = std::move(d);
    return out.complete ? 0 : 1;
  });
}

void UseDatContent(DatContent& d) noexcept {
  NTrc = d.shape.nTrc;
  NLvl = d.shape.nLvl;
  NSmp = d.shape.nSmp;
  AnFrq.swap(d.anFrq);
  r = std::move(d.store);
  Nrm.swap(d.nrm);
  NrmSwp.reset();
}

int LoadDatFileFrom(const char* path) {
  DatContent d;
  const int st = ReadDatFile(path, d);
  if (st >= 0) UseDatContent(d);
  return st;
}
