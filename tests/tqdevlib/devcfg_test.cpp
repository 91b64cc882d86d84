// Device configuration before a measurement: the order of steps, every result code,
// the opening rules and the ignored sweep-time step, on the recording session.
#include "tqdevlib/devcfg.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "ops_recording.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/sessions.h"

using opstest::Lines;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

class Cfg : public opstest::Recording {
 protected:
  void SetUp() override {
    opstest::Recording::SetUp();
    // Cleared per test, as OpeningFailuresAndWarnings also does for each case, so every test
    // starts from the same opening state after the base SetUp.
    tqdev::detail::forgetClosedHandles();
    g1 = gen(3);
    g2 = gen(22);
    // The analyzer is type 45 at GPIB0 address 20. It shares the fixture's session with both
    // generators, so every device writes into the same log().
    an.Typ = 45;
    an.Ses = ses;
    an.Ift = IFT_GPIB0;
    an.Pad = 20;
    // ka.Swt 0.01 is what gives the two "W SWE:TIME 0.010000" lines in kAnLines.
    ka.Swt = 0.01;
    ka.Fst = 1;
  }
  // The limits here are what the generator steps write. LMax 10 becomes "POW 10.00". FMax 2000 is
  // scaled by 1e6 and written as "FREQ 2000000000.0". FMin 1000 becomes 1000000000.0.
  DevRec gen(int type) {
    DevRec d;
    d.Typ = type;
    d.Ses = ses;
    d.Ift = IFT_GPIB0;
    d.Pad = 7;
    d.LMax = 10.0;
    d.LMin = -20.0;
    d.FMax = 2000.0;
    d.FMin = 1000.0;
    return d;
  }
  // Replies of one generator's range checks: acknowledgement, read-back, four times.
  static void genReplies(const char* lmax = "10\n", const char* lmin = "-20\n",
                         const char* fmax = "2000000000\n", const char* fmin = "1000000000\n") {
    // The order is stop level, start level, stop frequency, start frequency: eight replies in all.
    // The defaults echo exactly the values gen() writes, so every range check passes.
    for (const char* back : {lmax, lmin, fmax, fmin}) {
      reply("1\n");
      reply(back);
    }
  }
  DevRec g1, g2, an;
  KaSet ka;
  KrSet kr;
};

// "R" marks a read. Each of generator 1's four limits is set with *OPC?, then read back. The RF
// output and the internal reference follow without replies.
const Lines kG1Lines = {
    "W POW 10.00;*OPC?\n", "R", "W POW?\n", "R",
    "W POW -20.00;*OPC?\n", "R", "W POW?\n", "R",
    "W FREQ 2000000000.0;*OPC?\n", "R", "W FREQ?\n", "R",
    "W FREQ 1000000000.0;*OPC?\n", "R", "W FREQ?\n", "R",
    "W :OUTP ON\n", "W ROSC:SOUR INT\n"};
// Type 22 uses SOUR2-prefixed commands. Its frequency writes have no *OPC?, so it reads only six
// times: an acknowledgement and read-back per level, then one read-back per frequency.
const Lines kG2Lines = {
    "W SOUR2:POW 10.00;*OPC?\n", "R", "W SOUR2:POW?\n", "R",
    "W SOUR2:POW -20.00;*OPC?\n", "R", "W SOUR2:POW?\n", "R",
    "W SOUR2:FREQ 2000000000.0\n", "W SOUR2:FREQ?\n", "R",
    "W SOUR2:FREQ 1000000000.0\n", "W SOUR2:FREQ?\n", "R",
    "W :OUTP2 ON\n", "W ROSC:SOUR2 INT\n"};
// There are no "R" entries, so the analyzer needs no queued replies. The sweep-time command
// appears twice.
const Lines kAnLines = {
    "W INST SAN;*OPC?\n", "W DET RMS\n", "W UNIT:POW DBM\n", "W DISP:WIND1:TRAC:Y:RLEV 0.000\n",
    "W FREQ:SPAN 0.0\n", "W BAND:RES:AUTO ON\n", "W BAND:VID:AUTO ON\n", "W SWE:TIME 0.010000\n",
    "W INIT:CONT OFF\n", "W SWE:TIME 0.010000\n", "W SYST:DISP:UPD OFF\n", "W ROSC:SOUR INT\n"};

// Joins the expected line lists in the order given, for checking one device after another.
Lines cat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(Cfg, AllThreeRolesInOrder) {
  genReplies();
  // Generator 2's six replies: acknowledgement and stop level, acknowledgement and start level,
  // then the two bare frequency read-backs.
  reply("1\n"); reply("10\n"); reply("1\n"); reply("-20\n");
  reply("2000000000\n"); reply("1000000000\n");
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  EXPECT_EQ(log(), cat({kG1Lines, kG2Lines, kAnLines}));
}

TEST_F(Cfg, NoneAndExternalAreSkippedEvenWithAnOpenHandle) {
  // Type 0 and type 29 both leave a generator out. Their records still carry the fixture's open
  // session, yet only the analyzer's lines are logged.
  g1.Typ = 0;
  g2.Typ = 29;
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  EXPECT_EQ(log(), kAnLines);
  visa::rec::clearLog();
  g2.Typ = 0;
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  EXPECT_EQ(log(), kAnLines);
}

// The codes are part of the interface (the measurement run and the device panel
// turn them into their popups): each name stands for its number.
TEST(CfgCodes, EachNameIsItsNumber) {
  const int codes[] = {CFG_G1_INIT, CFG_G1_LMAX, CFG_G1_LMIN, CFG_G1_FMAX,  CFG_G1_FMIN, CFG_G1_RFON,   CFG_G1_OSC,
                       CFG_G2_INIT, CFG_G2_LMAX, CFG_G2_LMIN, CFG_G2_FMAX,  CFG_G2_FMIN, CFG_G2_RFON,   CFG_G2_OSC,
                       CFG_AN_INIT, CFG_AN_FRECFG, CFG_AN_SWEEP, CFG_AN_SWT, CFG_AN_DISPL, CFG_AN_OSC};
  // The codes run -1 to -20 in three blocks of 7, 7 and 6: generator 1, generator 2, analyzer.
  const int numbers[] = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17, -18, -19, -20};
  EXPECT_THAT(codes, ElementsAreArray(numbers));
  EXPECT_EQ(CFG_OK, 0);
}

struct CodeCase {
  const char* prefix;   // the step made to fail
  int role;             // 1 generator 1 (type 3), 2 generator 2 (type 22), 3 analyzer only
  int code;
};

TEST_F(Cfg, EveryStepHasItsCode) {
  const CodeCase cases[] = {
      {"W POW 10.00", 1, -2},
      {"W POW -20.00", 1, -3},
      {"W FREQ 2000000000.0", 1, -4},
      {"W FREQ 1000000000.0", 1, -5},
      {"W :OUTP ON", 1, -6},
      {"W ROSC:SOUR INT", 1, -7},
      {"W SOUR2:POW 10.00", 2, -9},
      {"W SOUR2:POW -20.00", 2, -10},
      {"W SOUR2:FREQ 2000000000.0", 2, -11},
      {"W SOUR2:FREQ 1000000000.0", 2, -12},
      {"W :OUTP2 ON", 2, -13},
      {"W ROSC:SOUR2 INT", 2, -14},
      {"W DET RMS", 3, -16},
      {"W INIT:CONT OFF", 3, -17},
      {"W SYST:DISP:UPD OFF", 3, -19},
      {"W ROSC:SOUR INT", 3, -20},
  };
  for (const auto& c : cases) {
    visa::rec::start();
    DevRec a = g1, b = g2, n = an;
    // Devices not under test are set to type 0, so the failing step is the first matching write of
    // the chosen device. For role 3 that makes "W ROSC:SOUR INT" the analyzer's own write and
    // gives -20 rather than -7.
    if (c.role != 1) a.Typ = 0;
    if (c.role != 2) b.Typ = 0;
    if (c.role == 1) genReplies();
    if (c.role == 2) {
      reply("1\n"); reply("10\n"); reply("1\n"); reply("-20\n");
      reply("2000000000\n"); reply("1000000000\n");
    }
    // The write whose text starts with the prefix returns VI_ERROR_IO. The write is still logged,
    // which is why the last logged line can be matched against the prefix.
    visa::rec::failOn(c.prefix, visa::VI_ERROR_IO);
    EXPECT_EQ(tqCfgDev(a, b, n, ka, kr), c.code) << c.prefix;
    // Nothing runs after the failing step.
    const Lines l = log();
    ASSERT_FALSE(l.empty()) << c.prefix;
    EXPECT_EQ(l.back().rfind(c.prefix, 0), 0u) << c.prefix << " last: " << l.back();
  }
}

// A read-back that differs from the written value gives that step's code. Even a 1 Hz difference
// counts: 999999999 against 1000000000 gives -5.
TEST_F(Cfg, RefusedValuesGiveTheirCodes) {
  // Accepts the stop level, clips the start level: -3 with the stop level set.
  genReplies("10\n", "-19\n");
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), -3);
  visa::rec::start();  // drops the replies left unread
  genReplies("9.4\n");
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), -2);
  visa::rec::start();  // drops the replies left unread
  genReplies("10\n", "-20\n", "1999999000\n");
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), -4);
  visa::rec::start();  // drops the replies left unread
  genReplies("10\n", "-20\n", "2000000000\n", "999999999\n");
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), -5);
  visa::rec::start();  // drops the replies left unread
  // Generator 2 refuses after generator 1 was configured: generator 1 stays on.
  genReplies();
  reply("1\n"); reply("8\n");
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), -9);
  EXPECT_THAT(log(), Contains("W :OUTP ON\n"));
  // Generator 2 clips its stop frequency, then its start frequency.
  struct G2Case { const char* fmax; const char* fmin; int code; };
  // A stop read-back 10000 Hz low gives -11. A start read-back 10000 Hz high gives -12.
  for (const G2Case& c : {G2Case{"1999990000\n", "1000000000\n", -11}, G2Case{"2000000000\n", "1000010000\n", -12}}) {
    visa::rec::start();
    genReplies();
    reply("1\n"); reply("10\n"); reply("1\n"); reply("-20\n");
    reply(c.fmax); reply(c.fmin);
    EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), c.code) << c.fmax;
  }
}

TEST_F(Cfg, SweepTimeStepIsIgnored) {
  g1.Typ = 0;
  g2.Typ = 0;
  // The measurement state's sweep-time command passes, the configuration's own fails.
  visa::rec::failOn("W SWE:TIME", 0);
  visa::rec::failOn("W SWE:TIME", visa::VI_ERROR_IO);
  // Both SWE:TIME writes still appear and the result is CFG_OK, so a failing sweep-time step stops
  // nothing after it.
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  EXPECT_EQ(log(), kAnLines);
}

TEST_F(Cfg, OpeningFailuresAndWarnings) {
  struct Case { int role; visa::ViStatus st; const char* prefix; int code; };
  const Case cases[] = {
      {1, visa::VI_ERROR_RSRC_NFOUND, "OPEN", -1},
      {2, visa::VI_ERROR_RSRC_NFOUND, "OPEN", -8},
      {3, visa::VI_ERROR_RSRC_NFOUND, "OPEN", -15},
      {3, visa::VI_WARN_NSUP_ATTR_STATE, "SET VI_ATTR_RD_BUF_OPER_MODE", -15},
      {3, visa::VI_WARN_CONFIG_NLOADED, "SET VI_ATTR_RD_BUF_OPER_MODE", CFG_OK},
  };
  for (const auto& c : cases) {
    visa::rec::start();
    tqdev::detail::forgetClosedHandles();
    DevRec a = g1, b = g2, n = an;
    a.Typ = c.role == 1 ? 3 : 0;
    b.Typ = c.role == 2 ? 22 : 0;
    (c.role == 1 ? a : c.role == 2 ? b : n).Ses = 0;
    (c.role == 1 ? a : c.role == 2 ? b : n).Tst = 1;
    // VI_WARN_CONFIG_NLOADED on the read-buffer attribute is accepted (CFG_OK).
    // VI_WARN_NSUP_ATTR_STATE on the same call fails the analyzer opening with -15.
    visa::rec::failOn(c.prefix, c.st);
    EXPECT_EQ(tqCfgDev(a, b, n, ka, kr), c.code) << c.role << " " << c.st;
    // No configuration reads an identification.
    EXPECT_EQ((c.role == 1 ? a : c.role == 2 ? b : n).Tst, 0);
    EXPECT_THAT(visa::rec::writes(), Not(Contains("*IDN?\n")));
  }
}

TEST_F(Cfg, SecondConfigurationOpensNothing) {
  g2.Typ = 0;
  g1.Ses = 0;
  an.Ses = 0;
  genReplies();
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  // The sessions opened by the first call stay in the records. The second call then finds non-zero
  // sessions and logs no "OPEN" line.
  EXPECT_NE(g1.Ses, 0);
  EXPECT_NE(an.Ses, 0);
  EXPECT_THAT(log(), Contains(::testing::StartsWith("OPEN ")));
  visa::rec::clearLog();
  genReplies();
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  for (const auto& l : log()) EXPECT_NE(l.rfind("OPEN", 0), 0u) << l;
}

// ---- the USB generator is opened anew by every configuration ----

int g_inits = 0;
double g_lvl = 0, g_frq = 0;
// kgInit counts its calls and hands out handle 77. Each set function stores its value and the
// matching get returns it, so every read-back equals what was written.
TqDrvStatus kgInit(const char*, TqDrvBool, TqDrvBool, TqDrvHandle* h) { ++g_inits; *h = 77; return 0; }
TqDrvStatus kgClos(TqDrvHandle) { return 0; }
TqDrvStatus kgRfOn(TqDrvHandle, TqDrvBool) { return 0; }
TqDrvStatus kgSLev(TqDrvHandle, double v) { g_lvl = v; return 0; }
TqDrvStatus kgGLev(TqDrvHandle, double* v) { *v = g_lvl; return 0; }
TqDrvStatus kgSFrq(TqDrvHandle, double v) { g_frq = v; return 0; }
TqDrvStatus kgGFrq(TqDrvHandle, double* v) { *v = g_frq; return 0; }
TqDrvStatus kgOsci(TqDrvHandle, std::int32_t, std::int32_t, std::int32_t) { return 0; }

TEST_F(Cfg, UsbGeneratorReopenedEveryTime) {
  // The driver pointers are global and are restored at the end, so later tests see whatever the
  // loader had set.
  const auto saved = std::make_tuple(pKgInit, pKgClos, pKgRfOn, pKgSLev, pKgGLev, pKgSFrq, pKgGFrq, pKgOsci);
  pKgInit = kgInit; pKgClos = kgClos; pKgRfOn = kgRfOn; pKgSLev = kgSLev;
  pKgGLev = kgGLev; pKgSFrq = kgSFrq; pKgGFrq = kgGFrq; pKgOsci = kgOsci;
  g_inits = 0;
  g1 = gen(28);
  g1.Ift = IFT_USB;
  g1.Usn = "100123";
  g2.Typ = 0;
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  EXPECT_EQ(g1.Ses, 77);
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  // Two calls give two initialisations, although g1.Ses already held 77 before the second call.
  EXPECT_EQ(g_inits, 2);
  // Start values were tested last.
  EXPECT_EQ(g_lvl, -20.0);
  EXPECT_EQ(g_frq, 1e9);
  pKgInit = nullptr;
  // With no init entry point, generator 1 cannot open, which is CFG_G1_INIT (-1).
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), -1);
  std::tie(pKgInit, pKgClos, pKgRfOn, pKgSLev, pKgGLev, pKgSFrq, pKgGFrq, pKgOsci) = saved;
}

}  // namespace
