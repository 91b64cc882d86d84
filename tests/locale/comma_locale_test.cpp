// Numbers under a decimal-comma process locale (de_DE.UTF-8, as Qt sets it from the
// environment of a German bench): the readings of every type group, the generator
// read-backs, the user-correction lists, a data file and configuration values
// written and read back, all with the decimal point; and the program keeping
// LC_NUMERIC at "C" once its user interface has started.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ini/ini.h"
#include "quanrel/datafiles.h"
#include "quanrel/settings.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "temp_dir.h"
#include "tqdevlib/analyzer.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "ui/ui.h"
#include "visa/recording.h"
#include "visa/visa.h"

using ::testing::ElementsAre;

namespace {

constexpr const char* kComma = "de_DE.UTF-8";

bool commaIsTheDecimalPoint() {
  const std::lconv* lc = std::localeconv();
  return lc && lc->decimal_point && std::string(lc->decimal_point) == ",";
}

// Switches the whole process to the comma locale. A machine without it gets one
// generated (once, under a lock, for every test process) into a folder of the build
// that LOCPATH names.
std::string enterCommaLocale() {
  if (std::setlocale(LC_ALL, kComma)) return commaIsTheDecimalPoint() ? "" : "no decimal comma";
  const std::string dir = TQ_LOCALE_DIR;
  ::mkdir(dir.c_str(), 0755);
  const int lock = ::open((dir + "/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0) return "cannot lock " + dir;
  ::flock(lock, LOCK_EX);
  // Made before the C library first looks into the folder: it remembers a locale
  // that it did not find there.
  const std::string made = dir + "/" + kComma;
  struct stat st {};
  int rc = 0;
  if (::stat((made + "/LC_NUMERIC").c_str(), &st) != 0) {
    const std::string cmd = "localedef -c -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
    rc = std::system(cmd.c_str());
  }
  ::setenv("LOCPATH", dir.c_str(), 1);
  std::string why;
  if (!std::setlocale(LC_ALL, kComma)) why = "localedef failed (" + std::to_string(rc) + ")";
  ::flock(lock, LOCK_UN);
  ::close(lock);
  if (why.empty() && !commaIsTheDecimalPoint()) why = "no decimal comma";
  return why;
}

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = enterCommaLocale();
    ASSERT_EQ(why, "") << "comma-decimal locale " << kComma;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", -47.25);
    ASSERT_STREQ(probe, "-47,25");  // the C library now writes a comma
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// ---- the instrument library on the recording session ----

class CommaReadings : public CommaLocale {
 protected:
  void SetUp() override {
    CommaLocale::SetUp();
    visa::rec::start();
    ASSERT_EQ(visa::viOpenDefaultRM(&rm_), 0);
    ASSERT_EQ(visa::viOpen(rm_, "GPIB0::7::INSTR", 0, 0, &vi_), 0);
    ses = static_cast<int>(vi_);
    visa::rec::clearLog();
    tq::setPace({[](double) {}, [] { static std::int64_t t = 0; return ++t; }});
  }
  void TearDown() override {
    tq::setPace({});
    visa::rec::stop();
    CommaLocale::TearDown();
  }
  static void reply(const std::string& s) { visa::rec::pushReply(s); }
  // A reading at 1 GHz (a marker at 0.01 s where the type places one).
  double read(int type, int expectStatus = 0) {
    double dBm = 99;
    EXPECT_EQ(tqAna_GetPower(ses, type, 1e9, dBm, 0, 1, 0.01, 1), expectStatus) << type;
    return dBm;
  }
  visa::ViSession rm_ = 0, vi_ = 0;
  int ses = 0;
};

TEST_F(CommaReadings, EveryTypeGroupReadsAndSendsDecimalPoints) {
  reply("-12.5\n");
  EXPECT_EQ(read(45), -12.5);  // SCPI analyzers
  reply("MA -12.5,-47.25\n");
  EXPECT_EQ(read(30), -47.25);  // compact receivers
  reply("MA -12.5,-47.25\n");
  EXPECT_EQ(read(35), -47.25);
  reply("-40.5\n");
  EXPECT_EQ(read(32), -40.5);  // legacy receivers
  reply("0,-23.75\n");
  EXPECT_EQ(read(59), -23.75);  // KT2 as analyzer
  visa::rec::pushStb(0x80);
  reply("1000000000.0,-33.25\n");
  EXPECT_EQ(read(60), -33.25);  // KA60
  reply("-5.5\n");
  EXPECT_EQ(read(63), -5.5);
  visa::rec::pushStb(0x10);
  reply("-7.25\n");
  EXPECT_EQ(read(65), -7.25);
  reply("-20.5\n");
  EXPECT_EQ(read(66), -20.5);
  reply("-1.5\n");
  EXPECT_EQ(read(67), -1.5);
  reply("-2.5\n");
  EXPECT_EQ(read(69), -2.5);
  reply("-3.5\n");
  EXPECT_EQ(read(68), -3.5);
  EXPECT_THAT(visa::rec::writes(),
              ElementsAre("FREQ:CENT 1000000000.0;*WAI\n", "INIT;*WAI\n", "CALC:MARK:X 0.0100\n",
                          "CALC:MARK:Y?\n", "F:C 1000000000.000000;*WAI\n", "MA:PE;MA?;*WAI\n",
                          "F:C 1000000000.000000;*WAI\n", "MA:PE;MA?;*WAI\n",
                          "FR 1000000000.000000;*WAI\n", "LE?;*WAI\n",
                          "CONF:GPRF:MEAS:RFS:FREQ 1000000000.000000;*WAI",
                          "READ:GPRF:MEAS:POW:RMS:CURR?\n", "CF 1000000000.0;*WAI\n", "SI\n",
                          "OPR8\n", "*CLS\n", "MLN ON\n", "SI\n", "PS\n", "MFL?",
                          "FREQ 1000000000.000000\n", "TRIG:IMM\n", "READ1?\n", ":TRIG;*OPC?\n",
                          ":SENS1:DATA?\n", "INP:NSEL 1\n", "SENS:CORR:FREF 1.000000e+03 MHZ\n",
                          "MEAS?\n", "DF 1000000000.000000\n", "DF 1000000000.000000\n",
                          "DF 1000000000.000000, ZM\n"));
}

TEST_F(CommaReadings, UsbTypesThroughTheirDrivers) {
  const auto savedFreq = pKaFreq;
  const auto savedTrig = pKaTrig;
  const auto savedData = pKaData;
  const auto savedKmFreq = pKmFreq;
  const auto savedMeas = pKmMeas;
  pKaFreq = [](TqDrvHandle, std::int32_t, double, double) -> TqDrvStatus { return 0; };
  pKaTrig = [](TqDrvHandle) -> TqDrvStatus { return 0; };
  pKaData = [](TqDrvHandle, double* v, std::int32_t* n) -> TqDrvStatus {
    v[0] = 0.5;
    v[1] = 1.5;
    *n = 2;
    return 0;
  };
  pKmFreq = [](TqDrvHandle, std::int32_t, double) -> TqDrvStatus { return 0; };
  pKmMeas = [](TqDrvHandle, std::int32_t, std::uint32_t, double* w) -> TqDrvStatus {
    *w = 0.002;
    return 0;
  };
  // Mean 1.0 V across 50 ohms is 20 mW: 13.0103 dBm; 0.002 W is 3.0103 dBm.
  EXPECT_NEAR(read(61), 13.0103, 1e-4);
  EXPECT_NEAR(read(64), 3.0103, 1e-4);
  pKaFreq = savedFreq;
  pKaTrig = savedTrig;
  pKaData = savedData;
  pKmFreq = savedKmFreq;
  pKmMeas = savedMeas;
}

TEST_F(CommaReadings, ReadBacksSweepTimeAndAcpResults) {
  double v = 0;
  reply("-10.25\n");
  EXPECT_EQ(tqGen_GetRfLvl(ses, 3, v), 0);
  EXPECT_EQ(v, -10.25);
  reply("L -7.25\n");
  EXPECT_EQ(tqGen_GetRfLvl(ses, 9, v), 0);
  EXPECT_EQ(v, -7.25);
  reply("1000000000.5\n");
  EXPECT_EQ(tqGen_GetRfFrq(ses, 3, v), 0);
  EXPECT_EQ(v, 1000000000.5);
  reply("0.0125\n");
  EXPECT_EQ(tqAna_GetSwt(ses, 45, v), 0);
  EXPECT_EQ(v, 0.0125);
  double a = 0, b = 0, c = 0;
  reply("-30.5,-40.25,-41.75\n");
  EXPECT_EQ(tqAna_GetNpr(ses, 44, a, b, c), 0);
  EXPECT_EQ(a, -30.5);
  EXPECT_EQ(b, -40.25);
  EXPECT_EQ(c, -41.75);
  visa::rec::clearLog();
  reply("1\n");
  EXPECT_EQ(tqGen_SetRfLvl(ses, 3, -10.25), 0);
  reply("1\n");
  EXPECT_EQ(tqGen_SetRfFrq(ses, 3, 1e9 + 0.25), 0);
  EXPECT_THAT(visa::rec::writes(), ElementsAre("POW -10.25;*OPC?\n", "FREQ 1000000000.2;*OPC?\n"));
}

TEST_F(CommaReadings, UserCorrectionLists) {
  const double mhz[] = {100.0, 2450.125};
  const double loss[] = {3.0, 0.5};
  EXPECT_EQ(tqGen_UCorSet(ses, 3, mhz, loss, 2), 0);
  EXPECT_THAT(visa::rec::writes(),
              ElementsAre("SOUR1:CORR:CSET 'UCOR0'", "SOUR1:CORR:CSET:DATA:FREQ 100.000000MHz, 2450.125000MHz\n",
                          "SOUR1:CORR:CSET:DATA:POW -3.00dB, -0.50dB\n"));
}

// ---- files ----

std::string slurp(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

TEST_F(CommaLocale, DataFileRoundTrip) {
  const std::string dir = testtmp::make("tqcomma.");
  ASSERT_FALSE(dir.empty()) << "no folder under " << testtmp::root();
  const std::string path = dir + "/Results.dat";
  DelAllArr();
  NTrc = 1;
  NLvl = 1;
  NSmp = 2;
  AnFrq = {100.5, 2450.125};
  ASSERT_EQ(MakAllArr(), 0);
  ASSERT_TRUE(r.put(0, 0, 0, -10.5));
  ASSERT_TRUE(r.put(0, 0, 1, -47.25));
  ASSERT_EQ(SaveDatFileTo(path.c_str()), 0);
  EXPECT_EQ(slurp(path),
            "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 2\n"
            "100.500000 -10.500\n2450.125000 -47.250\n");
  DelAllArr();
  AnFrq.clear();
  ASSERT_EQ(LoadDatFileFrom(path.c_str()), 0);
  EXPECT_EQ(AnFrq, (std::vector<double>{100.5, 2450.125}));
  double v = 0;
  ASSERT_TRUE(r.get(0, 0, 1, v));
  EXPECT_EQ(v, -47.25);
  DelAllArr();
  std::remove(path.c_str());
  ::rmdir(dir.c_str());
}

TEST_F(CommaLocale, ConfigurationValuesRoundTrip) {
  tq::ini::Ini out;
  out.putDouble("Sweep", "Gen1 Start Level", -47.25);
  out.putDouble("Sweep", "Step Freq", 0.1);
  const std::string text = out.toText();
  EXPECT_EQ(text, "[Sweep]\r\nGen1 Start Level = -47.25\r\nStep Freq = 0.1\r\n\r\n");
  const tq::ini::Ini in = tq::ini::Ini::parse(text);
  double v = 0;
  EXPECT_EQ(in.getDouble("Sweep", "Gen1 Start Level", v), tq::ini::kTaken);
  EXPECT_EQ(v, -47.25);
  EXPECT_EQ(in.getDouble("Sweep", "Step Freq", v), tq::ini::kTaken);
  EXPECT_EQ(v, 0.1);
}

// ---- the program ----

// Qt's application object sets the process locale from the environment; the user
// interface layer puts LC_NUMERIC back to "C" and leaves the rest as the bench has it.
TEST_F(CommaLocale, UserInterfaceStartKeepsNumbersInTheCLocale) {
  std::setlocale(LC_ALL, "C");
  ::setenv("LC_ALL", kComma, 1);
  static char arg0[] = "comma_locale_test";
  static char* argv[] = {arg0, nullptr};
  ASSERT_EQ(InitUserInterface(1, argv), 0);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), kComma);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", -47.25);
  EXPECT_STREQ(probe, "-47.25");
  ::unsetenv("LC_ALL");
}

}  // namespace
