// The configuration file: schema defaults, the written form, reading of
// hand-edited files, round trips and failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "alloc_meter.h"
#include "case_name.h"
#include "core_reset.h"
#include "quanrel/cfgfile.h"
#include "tmpdir.h"

using testutil::TmpDir;

namespace {

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb". Text that already has CRLF would come out
// as "\r\r\n".
std::string withCrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Every test starts from the core's start-up globals and gets its own temporary directory for
// files.
class CfgFile : public ::testing::Test {
 protected:
  void SetUp() override { testutil::resetCore(); }
  // Loads a file whose text is the Position section plus body.
  void load(const std::string& body, bool withPosition = true) {
    const std::string p = dir.path("t.cfg");
    // The Position section is prepended because a file without one is ignored and gives the
    // defaults, as PositionSectionDecides shows.
    testutil::spit(p, (withPosition ? std::string("[Position]\r\nx = 1\r\n") : std::string()) + body);
    LoadCfgFile(p.c_str());
  }
  TmpDir dir;
};

}  // namespace

TEST_F(CfgFile, NoFileGivesTheDefaults) {
  sw.Count = 5;  // a load never keeps earlier values
  g1.Ipa = "10.0.0.1";
  LoadCfgFile(dir.path("missing.cfg").c_str());
  EXPECT_EQ(CfgLastResult(), CFG_NO_FILE);
  EXPECT_EQ(sw.Count, 200);
  EXPECT_EQ(g1.FMin, 100);
  EXPECT_EQ(g1.FMax, 1000);
  EXPECT_EQ(sw.StepFreq, 10);
  EXPECT_EQ(g1.LMin, -90);
  EXPECT_EQ(sw.LevelSweep, 0);
  EXPECT_EQ(sw.FixedLO, 1);
  EXPECT_EQ(sw.UpperSB, 1);
  EXPECT_EQ(sw.Num, 1);
  EXPECT_EQ(sw.Den, 1);
  EXPECT_EQ(sw.DisplayAna, 1);
  EXPECT_EQ(ds.FMin, 100);
  EXPECT_EQ(ds.FMax, 1000);
  EXPECT_EQ(ds.Y2Min, -50);
  EXPECT_EQ(ds.Y2Max, 0);
  EXPECT_EQ(ds.Y1Auto, 1);
  EXPECT_EQ(sc.Dy, 470);
  EXPECT_EQ(sc.Dx, 615);
  EXPECT_EQ(sc.Y, 200);
  EXPECT_EQ(sc.X, 300);
  EXPECT_EQ(g1.Typ, 21);
  EXPECT_EQ(g2.Typ, 0);
  EXPECT_EQ(an.Typ, 52);
  EXPECT_EQ(g1.Ipa.view(), "192.168.0.0");
  EXPECT_EQ(g2.Ipa.view(), "192.168.0.1");
  EXPECT_EQ(an.Usn.view(), "100028");
  EXPECT_EQ(an.Pid, 3);
  EXPECT_EQ(an.Res, 3);
  EXPECT_EQ(ka.Fst, 1);
  EXPECT_EQ(g1.FSpn, 900);
  EXPECT_EQ(g2.FSpn, 0);
  // VXIPath has no default text; it is empty until a file or the code sets it.
  EXPECT_TRUE(VXIPath.empty());
}

TEST_F(CfgFile, FileWrittenWithNoConfigurationPresent) {
  LoadCfgFile(dir.path("missing.cfg").c_str());
  const std::string p = dir.path("QUANREL.cfg");
  SaveCfgFile(p.c_str());
  EXPECT_EQ(CfgLastResult(), CFG_OK);
  const std::string text = testutil::slurp(p);
  // The fixture is kept with LF line ends, and the written file must equal it once every LF is
  // turned into CRLF.
  EXPECT_EQ(text, withCrLf(testutil::slurp(TQ_FIXTURES "/default_cfg.txt")));
  EXPECT_EQ(text.rfind("[Position]\r\nx = 300\r\ny = 200\r\ndx = 615\r\ndy = 470\r\n\r\n[Sweep]\r\n", 0),
            0u);
  // The last section also ends with a blank line.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
}

TEST_F(CfgFile, PositionSectionDecides) {
  const std::string p = dir.path("a.cfg");
  // The section name matches regardless of case: "[position]" counts as the Position section.
  testutil::spit(p, "[position]\nx = 7\n[Sweep]\nCount = 33\n");
  LoadCfgFile(p.c_str());
  EXPECT_EQ(CfgLastResult(), CFG_OK);
  EXPECT_EQ(sc.X, 7);
  EXPECT_EQ(sw.Count, 33);

  // Without a Position section, even the valid Sweep and Gen1 items are dropped: Count falls back
  // to 200 and Type to 21.
  testutil::spit(p, "[Sweep]\nCount = 33\n[Gen1]\nType = 5\n");
  LoadCfgFile(p.c_str());
  EXPECT_EQ(CfgLastResult(), CFG_NO_POSITION);
  EXPECT_EQ(sw.Count, 200);
  EXPECT_EQ(g1.Typ, 21);
}

TEST_F(CfgFile, KeysIgnoreCaseAndFirstOccurrenceCounts) {
  // The key "gen1 start freq", given in Sweep, sets g1.FMin. Of the two Count lines, only the
  // first one is taken.
  load("[Sweep]\r\ngen1 start freq = 250\r\nCount = 11\r\nCount = 12\r\n");
  EXPECT_EQ(g1.FMin, 250);
  EXPECT_EQ(sw.Count, 11);
}

struct ValueCase {
  const char* line;      // in section Sweep
  double stepFreq;       // expected sw.StepFreq
  int count;             // expected sw.Count
  double delay;          // expected sw.Delay
};

// Lets gtest show a failing case by its line of text.
inline void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.line; }

class CfgValue : public CfgFile, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(CfgValue, ValueRules) {
  load(std::string("[Sweep]\r\n") + GetParam().line + "\r\n");
  EXPECT_EQ(sw.StepFreq, GetParam().stepFreq);
  EXPECT_EQ(sw.Count, GetParam().count);
  EXPECT_EQ(sw.Delay, GetParam().delay);
}

// Count accepts only a whole number that fits in an int, quoted or not, so 12.5, 0x10 and
// 3000000000 leave the default 200. Step Freq takes the leading number: "12abc" gives 12, "abc"
// gives 0, and a missing value keeps the default 10. Delay accepts signed infinities in either
// case.
INSTANTIATE_TEST_SUITE_P(
    Lines, CfgValue,
    ::testing::Values(ValueCase{"Count = 12.5", 10, 200, 0}, ValueCase{"Count = 0x10", 10, 200, 0},
                      ValueCase{"Count = \"17\"", 10, 17, 0}, ValueCase{"Count = 3000000000", 10, 200, 0},
                      ValueCase{"Step Freq = 12abc", 12, 200, 0},
                      ValueCase{"Step Freq = abc", 0, 200, 0},
                      ValueCase{"Step Freq = 2.5e1", 25, 200, 0},
                      ValueCase{"Delay = -inf", 10, 200, -std::numeric_limits<double>::infinity()},
                      ValueCase{"Delay = Inf", 10, 200, std::numeric_limits<double>::infinity()},
                      ValueCase{"Step Freq =", 10, 200, 0}),
    tqtest::Printed());

TEST_F(CfgFile, TextItems) {
  // An empty unquoted value keeps the default, an empty quoted value gives empty text, and \x41
  // gives 'A'.
  load("[Gen1]\r\nIP Address =\r\n[Gen2]\r\nIP Address = \"\"\r\n[Ana]\r\nIP Address = \"h\\x41st\"\r\n");
  EXPECT_EQ(g1.Ipa.view(), "192.168.0.0");
  EXPECT_EQ(g2.Ipa.view(), "");
  EXPECT_EQ(an.Ipa.view(), "hAst");
  // Each load starts again from the defaults, so g1.Ipa falls back even though this file never
  // names it.
  load("[Gen2]\r\nType = 3\r\n");
  EXPECT_EQ(g1.Ipa.view(), "192.168.0.0");
}

TEST_F(CfgFile, TextLongerThanItsFieldIsCut) {
  // Going by the expectations, Serial No keeps 6 characters, IP Address keeps 49, and the four
  // 80-character VXI path lines, joined, keep 259.
  load("[Gen1]\r\nSerial No = \"1234567890\"\r\nIP Address = \"" + std::string(60, 'h') +
       "\"\r\n[Ana]\r\nVXI Path Line0001 = \"" + std::string(80, 'p') + "\"\r\nVXI Path Line0002 = \"" +
       std::string(80, 'p') + "\"\r\nVXI Path Line0003 = \"" + std::string(80, 'p') +
       "\"\r\nVXI Path Line0004 = \"" + std::string(80, 'p') + "\"\r\n");
  EXPECT_EQ(g1.Usn.view(), "123456");
  EXPECT_EQ(g1.Ipa.view(), std::string(49, 'h'));
  EXPECT_EQ(VXIPath.view(), std::string(259, 'p'));
  // A NUL from an escape ends the text as it would end a C text.
  load("[Gen1]\r\nIP Address = \"ab\\x00cd\"\r\n");
  EXPECT_EQ(g1.Ipa.view(), "ab");
}

TEST_F(CfgFile, ByteOrderMarkKeepsTheFile) {
  const std::string p = dir.path("bom.cfg");
  // The UTF-8 byte order mark before the first section does not hide that section.
  testutil::spit(p, "\xEF\xBB\xBF[Position]\r\nx = 123\r\n\r\n[Sweep]\r\nCount = 44\r\n");
  LoadCfgFile(p.c_str());
  EXPECT_EQ(CfgLastResult(), CFG_OK);
  EXPECT_EQ(sc.X, 123);
  EXPECT_EQ(sw.Count, 44);
}

TEST_F(CfgFile, VxiPathBackslashesAndLineItems) {
  LoadCfgFile(dir.path("none").c_str());
  const std::string path = R"(D:\Bench Tools\Instrument Framework\Drivers\Bin\Some Very Long Folder Name\And More\x)";
  VXIPath = path;
  const std::string p = dir.path("v.cfg");
  SaveCfgFile(p.c_str());
  const std::string text = testutil::slurp(p);
  // Each backslash is written twice, and the 92 characters of escaped text split
  // into lines of 80, here through the middle of a pair.
  EXPECT_NE(text.find(R"(VXI Path Line0001 = "D:\\Bench Tools\\Instrument Framework\\Drivers\\Bin\\Some Very Long Folder Name\")"
                      "\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\n" R"(VXI Path Line0002 = "\And More\\x")" "\r\n"), std::string::npos);
  // When the path is split into numbered lines, no plain "VXI Path" key is written.
  EXPECT_EQ(text.find("VXI Path = "), std::string::npos);
  VXIPath.clear();
  LoadCfgFile(p.c_str());
  EXPECT_EQ(VXIPath.view(), path);

  // A path short enough for one line is written under the plain "VXI Path" key instead.
  VXIPath = "C:\\VXIPNP";
  SaveCfgFile(p.c_str());
  EXPECT_NE(testutil::slurp(p).find("\r\nVXI Path = \"C:\\\\VXIPNP\"\r\n"), std::string::npos);
}

TEST_F(CfgFile, RoundTripOfEveryKind) {
  LoadCfgFile(dir.path("none").c_str());
  // The four WndPos fields are Dy, Dx, Y, X in this order, as the checks below show.
  sc = WndPos{480, 640, -3, 12};
  g1.FMin = 0.1;
  g1.FMax = 1234.5678901234;
  g1.LSte = -2.5;
  g2.FMin = 1e-7;
  g2.LMax = -1e300;
  sw.FixedLO = 0;
  sw.FixedIF = 1;
  sw.Count = -4;
  sw.Delay = 0.125;
  sw.Den = 3;
  ds.Y1Min = -77.25;  // only stored: written back unchanged
  ds.Y1Max = 1.0 / 3;
  g1.Typ = 15;
  g1.Ipa = "instr-1.lab";
  g2.Usn = "ab\"c\\";
  an.Typ = 64;
  an.Pid = 9;
  kr.Uni = 1;
  ka.Rbw = 3e6;
  ka.Swt = 0.005;
  an.Tgn = 1;
  an.Res = 4;
  VXIPath = "/opt/vxipnp/linux";
  const std::string p = dir.path("rt.cfg");
  SaveCfgFile(p.c_str());
  const std::string first = testutil::slurp(p);

  testutil::resetCore();
  LoadCfgFile(p.c_str());
  EXPECT_EQ(CfgLastResult(), CFG_OK);
  EXPECT_EQ(sc.Dy, 480);
  EXPECT_EQ(sc.X, 12);
  EXPECT_EQ(sc.Y, -3);
  EXPECT_EQ(g1.FMin, 0.1);
  EXPECT_EQ(g1.FMax, 1234.5678901234);
  EXPECT_EQ(g1.LSte, -2.5);
  EXPECT_EQ(g2.FMin, 1e-7);
  EXPECT_EQ(g2.LMax, -1e300);
  EXPECT_EQ(sw.FixedIF, 1);
  EXPECT_EQ(sw.Count, -4);
  EXPECT_EQ(sw.Den, 3);
  EXPECT_EQ(ds.Y1Min, -77.25);
  EXPECT_EQ(ds.Y1Max, 1.0 / 3);
  EXPECT_EQ(g1.Ipa.view(), "instr-1.lab");
  EXPECT_EQ(g2.Usn.view(), "ab\"c\\");
  EXPECT_EQ(an.Pid, 9);
  EXPECT_EQ(ka.Rbw, 3e6);
  EXPECT_EQ(ka.Swt, 0.005);
  EXPECT_EQ(an.Res, 4);
  EXPECT_EQ(VXIPath.view(), "/opt/vxipnp/linux");
  EXPECT_EQ(g1.FSpn, 900);  // spans are not stored
  SaveCfgFile(p.c_str());
  // The second save must match the first byte for byte, so values like 1.0/3 and 1e-7 are written
  // with enough digits to read back exactly.
  EXPECT_EQ(testutil::slurp(p), first);
}

// A load resets only the items the file can hold, plus the spans; all other fields keep what the
// test gave them.
TEST_F(CfgFile, LoadTouchesOnlyTheSchemaAndTheSpans) {
  g1.Ses = 5;
  g1.Rlv = -3;
  an.FCnt = 7;
  an.LMin = -1;
  g2.Msg = "id";
  NrmFlg = 1;
  LoadCfgFile(dir.path("none").c_str());
  EXPECT_EQ(g1.Ses, 5);
  EXPECT_EQ(g1.Rlv, -3);
  EXPECT_EQ(an.FCnt, 7);
  EXPECT_EQ(an.LMin, -1);
  EXPECT_EQ(g2.Msg.view(), "id");
  EXPECT_EQ(NrmFlg, 1);
}

// A save writes only schema items, so comments, unknown keys and unknown sections are lost.
TEST_F(CfgFile, UnknownItemsAndCommentsAreNotCarriedOver) {
  const std::string p = dir.path("c.cfg");
  testutil::spit(p, "; mine\r\n[Position]\r\nx = 5\r\nextra = 1\r\n[Mine]\r\nk = v\r\n");
  LoadCfgFile(p.c_str());
  SaveCfgFile(p.c_str());
  const std::string text = testutil::slurp(p);
  EXPECT_EQ(text.find("Mine"), std::string::npos);
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_EQ(text.find(';'), std::string::npos);
  EXPECT_EQ(text.rfind("[Position]\r\nx = 5\r\n", 0), 0u);
}

TEST_F(CfgFile, HandEditedFileWithOtherLineEnds) {
  const std::string p = dir.path("h.cfg");
  // The file uses lone CR and lone LF line ends, blanks inside the brackets, an upper-case section
  // and key, tabs around '=' and trailing blanks. The indented "; Count = 9" line is a comment,
  // and y, which is absent, keeps its default of 200.
  testutil::spit(p, "  [ Position ]\rx=1\r\r[SWEEP]\n\t; Count = 9\n  COUNT\t=\t44  \n\r");
  LoadCfgFile(p.c_str());
  EXPECT_EQ(sc.X, 1);
  EXPECT_EQ(sc.Y, 200);
  EXPECT_EQ(sw.Count, 44);
}

TEST_F(CfgFile, SaveFailuresLeaveTheDiskAsItWas) {
  LoadCfgFile(dir.path("none").c_str());
  // The directory must be empty afterwards: a failed save leaves no partial or temporary file
  // behind.
  SaveCfgFile(dir.path("no/such/dir/x.cfg").c_str());
  EXPECT_EQ(CfgLastResult(), CFG_NO_FILE);
  EXPECT_EQ(testutil::fileCount(dir.dir()), 0);

  const std::string p = dir.path("ro.cfg");
  testutil::spit(p, "old");
  ::chmod(p.c_str(), 0444);
  EXPECT_EQ(SaveCfgFile(p.c_str()), 0);
  EXPECT_EQ(CfgLastResult(), CFG_NO_FILE);
  EXPECT_EQ(testutil::slurp(p), "old");
  EXPECT_EQ(testutil::fileCount(dir.dir()), 1);
}

TEST_F(CfgFile, DanglingLinkAsTheFileIsWrittenWhereItPoints) {
  ASSERT_EQ(::mkdir(dir.path("keep").c_str(), 0755), 0);
  const std::string link = dir.path("QUANREL.cfg");
  // The link points at a file that does not yet exist. The save must create that target and leave
  // the link in place.
  ASSERT_EQ(::symlink("keep/quanrel.cfg", link.c_str()), 0);
  LoadCfgFile(link.c_str());
  sw.Count = 77;
  SaveCfgFile(link.c_str());
  EXPECT_EQ(CfgLastResult(), CFG_OK);
  // The file on disk equals the text that CfgText returns.
  EXPECT_EQ(testutil::slurp(dir.path("keep/quanrel.cfg")), CfgText());
  sw.Count = 1;
  LoadCfgFile(link.c_str());
  EXPECT_EQ(sw.Count, 77);
}

TEST_F(CfgFile, UnreadableFileGivesDefaults) {
  // A directory cannot be read as a file.
  g1.Typ = 3;
  // A directory opens but cannot be read as a file: the result is CFG_NO_FILE with the defaults,
  // and a null path also returns 0.
  EXPECT_EQ(LoadCfgFile(dir.dir().c_str()), 0);
  EXPECT_EQ(CfgLastResult(), CFG_NO_FILE);
  EXPECT_EQ(g1.Typ, 21);
  EXPECT_EQ(LoadCfgFile(nullptr), 0);
}

TEST(CfgFileName, JoinsDirectoryAndNameWithSlash) {
  PathText p;
  // Joins directory, "/", name and ".cfg".
  ASSERT_EQ(MakCfgFileName("/opt/quanrel", "QUANREL", p), 0);
  EXPECT_EQ(p.view(), "/opt/quanrel/QUANREL.cfg");
  PathText keep("kept");
  // A result that would not fit in kPathLen returns -1 and leaves the output text as it was.
  EXPECT_EQ(MakCfgFileName(std::string(kPathLen, 'd'), "A", keep), -1);
  EXPECT_EQ(keep.view(), "kept");
}

TEST_F(CfgFile, AFileFarLargerThanAnyConfigurationIsNotReadAndGivesTheDefaults) {
  // With the threadsafe style, the death-test child re-runs the test binary from the start instead
  // of only forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 65 MB: settings the program would take, then items that no setting names
  // (the program itself writes some 2 kB).
  const std::string head = "[Position]\r\nx = 17\r\n\r\n[Sweep]\r\nCount = 33\r\n\r\n[Notes]\r\n";
  const std::string p = dir.path("big.cfg");
  {
    std::ofstream f(p, std::ios::binary);
    f << head;
    std::string block;
    for (int k = 0; k < 10000; ++k) block += "note = a line that no setting names\r\n";
    while (f.tellp() < 65'000'000) f << block;
    ASSERT_TRUE(f.good());
  }
  // In the child, alarm ends a run that lasts over 20 seconds. The load must give the defaults and
  // ask the heap for under 4 MiB, since _Exit reports success as code 0.
  EXPECT_EXIT(
      {
        ::alarm(20);
        std::size_t asked = 0;
        {
          testutil::AllocMeter meter;
          LoadCfgFile(p.c_str());
          asked = meter.requested();
        }
        const bool defaults = CfgLastResult() == CFG_NO_FILE && sc.X == 300 && sw.Count == 200;
        std::error_code ec;
        std::filesystem::remove_all(dir.dir(), ec);  // the child's own copy of the file
        std::_Exit(defaults && asked < (std::size_t(4) << 20) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The same settings in a file of a usual size are read.
  testutil::spit(p, head + "note = a line that no setting names\r\n");
  // With the same head in a small file, x and Count are read.
  LoadCfgFile(p.c_str());
  EXPECT_EQ(CfgLastResult(), CFG_OK);
  EXPECT_EQ(sc.X, 17);
  EXPECT_EQ(sw.Count, 33);
}
