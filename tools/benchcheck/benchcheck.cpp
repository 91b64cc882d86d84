// benchcheck: opens the instrument of each role on the simulated bench (the demo
// bench unless TQVISA_SIM or --bench names another), reads its identification and
// prints it. Exit status 0 when every role with an instrument answered.
//
//   benchcheck [--bench <TQVISA_SIM value>] [--gen1 TYPE@RESOURCE] [--gen2 ...] [--ana ...]
//
// A role is given as the device type code and the LAN host of its VXI-11
// resource, e.g. --ana 52@sim-ana; "0" leaves the role empty.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/inprocess.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/sessions.h"
#include "visa/visa.h"

namespace {

struct Role {
  const char* title;
  DevRec dev;
};

bool parseRole(const char* arg, DevRec& dev) {
  const std::string a(arg);
  const auto at = a.find('@');
  char* end = nullptr;
  const long typ = std::strtol(a.substr(0, at).c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || typ < 0 || typ >= kDevTypCount) return false;
  dev.Typ = static_cast<int>(typ);
  if (at != std::string::npos) {
    dev.Ift = IFT_VXI11;
    dev.Ipa = a.substr(at + 1);
  }
  return true;
}

std::string oneLine(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.remove_suffix(1);
  return std::string(s);
}

int usage() {
  std::fprintf(stderr,
               "usage: benchcheck [--bench VALUE] [--gen1 TYPE@HOST] [--gen2 TYPE@HOST] [--ana TYPE@HOST]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Role roles[3] = {{"Generator1 (RF)", {}}, {"Generator2 (LO)", {}}, {"Analyzer (IF)", {}}};
  // The demo bench: generator 1 and analyzer over VXI-11; no generator 2.
  roles[0].dev.Typ = 3;
  roles[0].dev.Ift = IFT_VXI11;
  roles[0].dev.Ipa = "sim-gen1";
  roles[2].dev.Typ = 52;
  roles[2].dev.Ift = IFT_VXI11;
  roles[2].dev.Ipa = "sim-ana";

  for (int i = 1; i < argc; ++i) {
    const char* opt = argv[i];
    if (i + 1 >= argc) return usage();
    const char* val = argv[++i];
    if (std::strcmp(opt, "--bench") == 0) {
      setenv("TQVISA_SIM", val, 1);
    } else if (std::strcmp(opt, "--gen1") == 0) {
      if (!parseRole(val, roles[0].dev)) return usage();
    } else if (std::strcmp(opt, "--gen2") == 0) {
      if (!parseRole(val, roles[1].dev)) return usage();
    } else if (std::strcmp(opt, "--ana") == 0) {
      if (!parseRole(val, roles[2].dev)) return usage();
    } else {
      return usage();
    }
  }
  setenv("TQVISA_SIM", "demo", 0);
  sim::installInProcess();

  int failures = 0;
  for (auto& r : roles) {
    DevRec& d = r.dev;
    if (isNoInstrument(d.Typ)) {
      std::printf("%-16s %-8s (no instrument)\n", r.title, DevNam[d.Typ]);
      continue;
    }
    d.Tst = 1;
    const int st = tqDev_Init(d);
    if (st < 0) {
      char desc[256] = {};
      visa::viStatusDesc(visa::VI_NULL, st, desc);
      std::printf("%-16s %-8s %s: error 0x%08X %s\n", r.title, DevNam[d.Typ], d.Rsc.c_str(),
                  static_cast<unsigned>(st), desc);
      ++failures;
      continue;
    }
    std::printf("%-16s %-8s %s: %s\n", r.title, DevNam[d.Typ], d.Rsc.c_str(), oneLine(d.Msg.view()).c_str());
  }
  for (auto& r : roles) tqDev_Close(r.dev);
  return failures == 0 ? 0 : 1;
}
