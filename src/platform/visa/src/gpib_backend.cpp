// GPIB sessions through linux-gpib's C library, loaded at run time
// ("libgpib.so.0", or the name in TQVISA_GPIB_LIBRARY). Without that library a
// GPIB resource cannot be opened: VI_ERROR_LIBRARY_NFOUND.
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "backends.h"
#include "sys/dynlib.h"

namespace visa::detail {

namespace {

// Status bits (ibsta) and error codes (iberr) of the library's public API.
constexpr int kErr = 0x8000;
constexpr int kTimo = 0x4000;
constexpr int kEnd = 0x2000;
constexpr int kEabo = 6;  // I/O aborted: time-out
constexpr int kEnol = 2;  // no listener
constexpr int kReos = 0x400;
constexpr int kNoSad = 0;
constexpr int kSadBase = 0x60;

struct GpibLib {
  using Ibdev = int (*)(int, int, int, int, int, int);
  using Ibwrt = int (*)(int, const void*, long);
  using Ibrd = int (*)(int, void*, long);
  using Ibrsp = int (*)(int, char*);
  using Ibud = int (*)(int);
  using IbudVal = int (*)(int, int);
  using Thread = int (*)();
  using ThreadCnt = long (*)();

  tq::DynLib lib;
  Ibdev ibdev = nullptr;
  Ibwrt ibwrt = nullptr;
  Ibrd ibrd = nullptr;
  Ibrsp ibrsp = nullptr;
  Ibud ibclr = nullptr;
  Ibud ibloc = nullptr;
  IbudVal ibonl = nullptr;
  IbudVal ibtmo = nullptr;
  IbudVal ibeos = nullptr;
  IbudVal ibeot = nullptr;
  Thread threadIbsta = nullptr;
  Thread threadIberr = nullptr;
  ThreadCnt threadIbcntl = nullptr;
  Thread threadIbcnt = nullptr;
  int* ibsta = nullptr;
  int* iberr = nullptr;
  int* ibcnt = nullptr;

  int sta() const { return threadIbsta ? threadIbsta() : ibsta ? *ibsta : kErr; }
  int err() const { return threadIberr ? threadIberr() : iberr ? *iberr : 0; }
  long cnt() const {
    if (threadIbcntl) return threadIbcntl();
    if (threadIbcnt) return threadIbcnt();
    return ibcnt ? *ibcnt : 0;
  }
};

const GpibLib* loadGpib() {
  // Libraries once loaded stay (sessions keep pointers into them).
  static std::mutex mu;
  static std::map<std::string, std::unique_ptr<GpibLib>> loaded;
  std::lock_guard lock(mu);
  const char* env = std::getenv("TQVISA_GPIB_LIBRARY");
  const std::string name = env && *env ? env : "libgpib.so.0";
  if (auto it = loaded.find(name); it != loaded.end()) return it->second.get();
  auto g = std::make_unique<GpibLib>();
  if (!g->lib.open(name, tq::DynLib::Keep::yes)) return nullptr;
  const tq::DynLib& l = g->lib;
  g->ibdev = l.sym<GpibLib::Ibdev>("ibdev");
  g->ibwrt = l.sym<GpibLib::Ibwrt>("ibwrt");
  g->ibrd = l.sym<GpibLib::Ibrd>("ibrd");
  g->ibrsp = l.sym<GpibLib::Ibrsp>("ibrsp");
  g->ibclr = l.sym<GpibLib::Ibud>("ibclr");
  g->ibloc = l.sym<GpibLib::Ibud>("ibloc");
  g->ibonl = l.sym<GpibLib::IbudVal>("ibonl");
  g->ibtmo = l.sym<GpibLib::IbudVal>("ibtmo");
  g->ibeos = l.sym<GpibLib::IbudVal>("ibeos");
  g->ibeot = l.sym<GpibLib::IbudVal>("ibeot");
  g->threadIbsta = l.sym<GpibLib::Thread>("ThreadIbsta");
  g->threadIberr = l.sym<GpibLib::Thread>("ThreadIberr");
  g->threadIbcntl = l.sym<GpibLib::ThreadCnt>("ThreadIbcntl");
  g->threadIbcnt = l.sym<GpibLib::Thread>("ThreadIbcnt");
  g->ibsta = l.sym<int*>("ibsta");
  g->iberr = l.sym<int*>("iberr");
  g->ibcnt = l.sym<int*>("ibcnt");
  if (!g->ibdev || !g->ibwrt || !g->ibrd || !g->ibonl) return nullptr;
  const GpibLib* result = g.get();
  loaded.emplace(name, std::move(g));
  return result;
}

// The library's time-out codes: the smallest one not shorter than ms.
int timeoutCode(ViUInt32 ms) {
  static constexpr double limits[] = {0,     0.01,  0.03,  0.1,   0.3,    1,      3,
                                      10,    30,    100,   300,   1000,   3000,   10000,
                                      30000, 100000, 300000, 1000000};
  if (ms == VI_TMO_INFINITE) return 0;  // TNONE: no time-out
  if (ms == 0) return 1;
  for (int i = 1; i < 18; ++i)
    if (limits[i] >= ms) return i;
  return 17;
}

class GpibBackend final : public Backend {
 public:
  GpibBackend(const GpibLib* g, int ud) : g_(g), ud_(ud) {}
  ~GpibBackend() override { g_->ibonl(ud_, 0); }

  ViStatus write(const ViByte* buf, std::size_t count, std::size_t& written,
                 const IoSettings& io) override {
    written = 0;
    prepare(io);
    if (g_->ibeot) g_->ibeot(ud_, io.sendEnd ? 1 : 0);
    const int sta = g_->ibwrt(ud_, buf, static_cast<long>(count));
    written = static_cast<std::size_t>(std::max(0L, g_->cnt()));
    if (sta & kErr) return error();
    return VI_SUCCESS;
  }

  ViStatus read(ViByte* buf, std::size_t count, std::size_t& got, const IoSettings& io) override {
    got = 0;
    prepare(io);
    const int sta = g_->ibrd(ud_, buf, static_cast<long>(count));
    const long n = g_->cnt();
    got = static_cast<std::size_t>(std::clamp(n, 0L, static_cast<long>(count)));
    if (sta & kErr) return error();
    if (sta & kEnd) {
      if (io.termCharEnabled && got > 0 && buf[got - 1] == io.termChar) return VI_SUCCESS_TERM_CHAR;
      return VI_SUCCESS;
    }
    return VI_SUCCESS_MAX_CNT;
  }

  ViStatus readStb(ViUInt16& stb, const IoSettings& io) override {
    if (!g_->ibrsp) return VI_ERROR_NSUP_OPER;
    prepare(io);
    char spr = 0;
    if (g_->ibrsp(ud_, &spr) & kErr) return error();
    stb = static_cast<ViUInt8>(spr);
    return VI_SUCCESS;
  }

  ViStatus clear(const IoSettings& io) override {
    if (!g_->ibclr) return VI_ERROR_NSUP_OPER;
    prepare(io);
    return (g_->ibclr(ud_) & kErr) ? error() : VI_SUCCESS;
  }

  // A reply still held by the device after a failed call (one that came late,
  // the rest of a cut one, the reply to a command it took after the write timed
  // out) goes with a device clear, as on VXI-11: an instrument older than
  // IEEE 488.2 keeps it for the next read.
  ViStatus discardInput(const IoSettings& io) override { return clear(io); }

  ViStatus gpibControlRen(ViUInt16 mode, const IoSettings& io) override {
    const bool local = mode == VI_GPIB_REN_DEASSERT || mode == VI_GPIB_REN_DEASSERT_GTL ||
                       mode == VI_GPIB_REN_ADDRESS_GTL;
    if (!local) return VI_SUCCESS;  // the board asserts REN when it addresses a device
    if (!g_->ibloc) return VI_ERROR_NSUP_OPER;
    prepare(io);
    return (g_->ibloc(ud_) & kErr) ? error() : VI_SUCCESS;
  }

 private:
  void prepare(const IoSettings& io) {
    if (g_->ibtmo && io.timeoutMs != tmo_) {
      g_->ibtmo(ud_, timeoutCode(io.timeoutMs));
      tmo_ = io.timeoutMs;
    }
    const int eos = io.termCharEnabled ? (kReos | io.termChar) : 0;
    if (g_->ibeos && eos != eos_) {
      g_->ibeos(ud_, eos);
      eos_ = eos;
    }
  }

  ViStatus error() const {
    const int sta = g_->sta();
    const int err = g_->err();
    if ((sta & kTimo) || err == kEabo) return VI_ERROR_TMO;
    if (err == kEnol) return VI_ERROR_NLISTENERS;
    return VI_ERROR_IO;
  }

  const GpibLib* g_;
  int ud_;
  ViUInt32 tmo_ = 0xFFFFFFFEu;
  int eos_ = -1;
};

}  // namespace

ViStatus openGpib(const Resource& r, std::unique_ptr<Backend>& out) {
  const GpibLib* g = loadGpib();
  if (!g) return VI_ERROR_LIBRARY_NFOUND;
  const int sad = r.secondary >= 0 ? kSadBase + r.secondary : kNoSad;
  const int ud = g->ibdev(static_cast<int>(r.board), r.primary, sad, timeoutCode(2000), 1, 0);
  if (ud < 0) return VI_ERROR_RSRC_NFOUND;
  out = std::make_unique<GpibBackend>(g, ud);
  return VI_SUCCESS;
}

}  // namespace visa::detail
