// Start-up and shutdown of the whole program: the application name, the
// configuration file read at start and written at exit, the driver-library
// fall-backs of the device types, the window placement, a second instance,
// and the user-interface start check.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "case_name.h"
#include "quanrel/cfgfile.h"
#include "quanrel/sweepplan.h"
#include "quanrelsrc/ids.h"
#include "support/app_fixture.h"
#include "support/child_measure.h"
#include "ui/ui.h"

using apptest::AppTest;
// The configuration file without its carriage returns.
std::string readCfg(const std::string& path) {
  // apptest::readFile gives "" for a missing file; every '\r' is erased so that expectations
  // spelled with "\n" match whether the lines end in "\r\n" or "\n".
  std::string t = apptest::readFile(path);
  std::erase(t, '\r');
  return t;
}
using apptest::readFile;
using ::testing::HasSubstr;

namespace {
// Library loaders passed to start() through StartOpt: a result of 0 is what the tests treat as a
// library not found (hKg stays 0), and 7 is the handle that comes back as hKms.
int noLibrary(const char*) { return 0; }
int aLibrary(const char*) { return 7; }

// Sets an environment variable for one scope.
class EnvVar {
 public:
  // The old value is copied into old_ before setenv, because the pointer getenv returned may not
  // survive a change of the variable; a null value unsets the variable instead of setting it.
  EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Puts the variable back as it was before the constructor ran, or unsets it if it did not exist;
  // several EnvVars in one scope are restored in reverse order of declaration.
  ~EnvVar() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the same variable a second time when it is destroyed.
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  bool had_ = false;
  std::string old_;
};
}  // namespace

// One GetAppNam case: the file name given and the application name expected.
struct AppNamCase {
  const char* file;
  const char* name;
};

class AppNamTest : public ::testing::TestWithParam<AppNamCase> {};

// The expectations show the part before the first dot, in capitals; ".hidden" gives "" because its
// dot is the first character.
TEST_P(AppNamTest, NameBeforeTheFirstDotInCapitals) {
  char dst[kAppNamLen + 1];
  GetAppNam(GetParam().file, dst, sizeof dst);
  EXPECT_STREQ(dst, GetParam().name);
}

// The last argument builds each case's test name from its file name through caseName.
INSTANTIATE_TEST_SUITE_P(Names, AppNamTest,
                         ::testing::Values(AppNamCase{"Quanrel.exe", "QUANREL"}, AppNamCase{"a.b.exe", "A"},
                                           AppNamCase{"quanrel", "QUANREL"}, AppNamCase{".hidden", ""},
                                           AppNamCase{"", ""}),
    [](const auto& p) { return tqtest::caseName(p.param.file); });

// A 300-letter name comes back as exactly kAppNamLen capitals; with a 4-byte buffer, "abcdef.x"
// leaves room for 3 letters and the terminator, "ABC".
TEST(AppNam, CutToTheBuffer) {
  const std::string longName(300, 'q');
  char dst[kAppNamLen + 1];
  GetAppNam(longName.c_str(), dst, sizeof dst);
  EXPECT_EQ(std::string(dst), std::string(kAppNamLen, 'Q'));
  char small[4];
  GetAppNam("abcdef.x", small, sizeof small);
  EXPECT_STREQ(small, "ABC");
}

// With no file present, start reads nothing and creates nothing (readFile gives "" for a missing
// file); the file appears only at stop.
TEST_F(AppTest, WithoutConfigurationTheDefaultsStandAndTheFileIsWrittenAtExit) {
  start();
  EXPECT_EQ(CfgFileName.str(), dir + "/QUANREL.cfg");
  EXPECT_EQ(g1.FMin, 100.0);  // defaults
  EXPECT_EQ(g1.FMax, 1000.0);
  // (1000 - 100) / 10 + 1 = 91 points.
  EXPECT_EQ(NSmp, 91);         // planned at start: 100 to 1000 MHz in 10 MHz steps
  EXPECT_EQ(readFile(cfgPath()), "");
  std::string title;
  GetPanelAttribute(hRun, ATTR_TITLE, &title);
  EXPECT_EQ(title, "Vantrell Quanrel - Frequency Response Measurements v4.4.1");
  int visible = 0;
  GetPanelAttribute(hRun, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  int colour = 0;
  GetCtrlAttribute(hRun, R_TMSG, ATTR_TEXT_COLOR, &colour);
  EXPECT_EQ(colour, VAL_RED);
  stop();
  const std::string text = readFile(cfgPath());
  EXPECT_THAT(text, HasSubstr("[Position]"));
  EXPECT_THAT(text, HasSubstr("Gen1 Start Freq = 100"));
}

// The watchdog polls up to 100 times at 100 ms, about 10 s. If start has not returned by then, a
// nonblocking open for writing and a close release a reader blocked opening the pipe. When no
// reader waits, that open fails and nothing is closed.
TEST_F(AppTest, ANamedPipeAsTheConfigurationDoesNotHoldUpTheStart) {
  ASSERT_EQ(::mkfifo(cfgPath().c_str(), 0644), 0);
  // Should the start wait for a writer, one that comes and goes frees it.
  std::atomic<bool> started{false};
  std::thread watchdog([&] {
    for (int k = 0; k < 100 && !started; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!started) {
      const int w = ::open(cfgPath().c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
    }
  });
  const auto t0 = std::chrono::steady_clock::now();
  start();
  // Set only once start has returned; it is atomic because the watchdog thread reads it.
  started = true;
  const auto took = std::chrono::steady_clock::now() - t0;
  watchdog.join();
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(g1.Typ, 21);  // the defaults
  stop();
  // lstat looks at the path itself, not at what it leads to, so this shows the pipe was not
  // replaced by a regular file.
  struct stat st {};
  ASSERT_EQ(::lstat(cfgPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // never replaced
}

// The link target is relative, so it resolves inside the test folder; the settings folder exists,
// so the save at stop can create mine.cfg through the link, and the link itself must remain.
TEST_F(AppTest, ADanglingLinkAsTheConfigurationGetsItsFileOrAMessage) {
  ASSERT_EQ(::mkdir((dir + "/settings").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("settings/mine.cfg", cfgPath().c_str()), 0);
  start();
  g1.FMin = 123;
  stop();
  EXPECT_THAT(readCfg(dir + "/settings/mine.cfg"), HasSubstr("Gen1 Start Freq = 123\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(cfgPath()));
  EXPECT_TRUE(messageTexts().empty());
  start();
  EXPECT_EQ(g1.FMin, 123);  // read back through the link
  stop();

  // A link into a folder that does not exist: the settings are lost, and the
  // operator is told so.
  std::filesystem::remove(cfgPath());
  // The folder "gone" does not exist, so the file the link names cannot be created; exactly one
  // message is expected.
  ASSERT_EQ(::symlink("gone/mine.cfg", cfgPath().c_str()), 0);
  start();
  stop();
  EXPECT_THAT(messageTexts(),
              ::testing::ElementsAre("Save Cfg File / The settings cannot be written: " + cfgPath() +
                                     " is a symbolic link to gone/mine.cfg, which cannot be created (" +
                                     std::strerror(ENOENT) + ")."));
}

// Each way the exit save can fail says what happened; the file a link names,
// where there is one, keeps what it held.
struct ExitSaveCase {
  // make builds the situation in the folder before start; text builds the expected end of the
  // message from the configuration path; fileSizeLimit lowers the file size limit around stop.
  const char* name;
  std::function<void(const std::string& dir, const std::string& cfg)> make;
  std::function<std::string(const std::string& cfg)> text;  // after "The settings cannot be written: "
  bool fileSizeLimit = false;  // the save runs beyond a small file size limit
};

// Lets gtest print a case by its name rather than dumping the std::function members.
void PrintTo(const ExitSaveCase& c, std::ostream* os) { *os << c.name; }
std::string exitSaveCaseName(const ::testing::TestParamInfo<ExitSaveCase>& c) { return c.param.name; }

class ExitSaveTest : public AppTest, public ::testing::WithParamInterface<ExitSaveCase> {};

// Order matters: the situation is made, the program started, popups cleared so only exit-save
// messages count, the limit lowered, and the limit restored right after stop, before any check.
TEST_P(ExitSaveTest, SaysWhatHappened) {
  const ExitSaveCase& c = GetParam();
  c.make(dir, cfgPath());
  start();
  clearPopups();
  // The current limit is saved so that it can be restored after stop, for the later tests of this
  // process.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  if (c.fileSizeLimit) {
    // Writes fail part-way, as on a full disk (the error is "File too large").
    std::signal(SIGXFSZ, SIG_IGN);
    // The copy keeps rlim_max; rlim_cur of 200 bytes is far below the roughly 2 kB the program
    // writes, so the save fails part-way with EFBIG. SIGXFSZ is ignored first, or the process
    // would be killed.
    rlimit small = old;
    small.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  stop();
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_THAT(messageTexts(), ::testing::ElementsAre("Save Cfg File / The settings cannot be written: " +
                                                     c.text(cfgPath())));
  // Only the cases that made mine.cfg have it; after the failed write through the link it must
  // still hold "kept\n".
  if (std::filesystem::exists(dir + "/mine.cfg")) {
    EXPECT_EQ(readFile(dir + "/mine.cfg"), "kept\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ExitSaveTest,
    ::testing::Values(
        ExitSaveCase{"LinkToItself",
                     [](const std::string&, const std::string& cfg) {
                       // A link to its own name, the shortest loop.
                       ASSERT_EQ(::symlink("QUANREL.cfg", cfg.c_str()), 0);
                     },
                     [](const std::string& cfg) {
                       return cfg + " is a symbolic link in a loop of links that never reaches a file.";
                     }},
        ExitSaveCase{"LoopOfTwoLinks",
                     [](const std::string& dir, const std::string& cfg) {
                       // QUANREL.cfg and other.cfg point at each other.
                       ASSERT_EQ(::symlink("other.cfg", cfg.c_str()), 0);
                       ASSERT_EQ(::symlink("QUANREL.cfg", (dir + "/other.cfg").c_str()), 0);
                     },
                     [](const std::string& cfg) {
                       return cfg + " is a symbolic link in a loop of links that never reaches a file.";
                     }},
        ExitSaveCase{"LinkToADevice",
                     [](const std::string&, const std::string& cfg) {
                       // A character device, so the link reaches something that is not a regular
                       // file.
                       ASSERT_EQ(::symlink("/dev/zero", cfg.c_str()), 0);
                     },
                     [](const std::string& cfg) {
                       return cfg + " is a symbolic link to /dev/zero, which is not a regular file.";
                     }},
        ExitSaveCase{"LinkToAFolder",
                     [](const std::string& dir, const std::string& cfg) {
                       ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0755), 0);
                       ASSERT_EQ(::symlink("folder", cfg.c_str()), 0);
                     },
                     [](const std::string& cfg) {
                       // The message is expected to name the folder by its canonical absolute
                       // path, built from the configuration file's folder; canonical also resolves
                       // any links in the temporary root.
                       const std::string folder =
                           std::filesystem::canonical(cfg.substr(0, cfg.rfind('/')) + "/folder").string();
                       return cfg + " is a symbolic link to " + folder + ", which is not a regular file.";
                     }},
        ExitSaveCase{"WriteFailsThroughALink",
                     [](const std::string& dir, const std::string& cfg) {
                       apptest::writeFile(dir + "/mine.cfg", "kept\n");
                       ASSERT_EQ(::symlink("mine.cfg", cfg.c_str()), 0);
                     },
                     [](const std::string& cfg) {
                       // The link's target is named by its relative name, mine.cfg, with the link
                       // given in brackets.
                       return "writing mine.cfg (linked from " + cfg + ") failed (" + std::strerror(EFBIG) +
                              ").";
                     },
                     true},
        ExitSaveCase{"WriteFails",
                     [](const std::string&, const std::string&) {},
                     [](const std::string& cfg) {
                       return "writing " + cfg + " failed (" + std::strerror(EFBIG) + ").";
                     },
                     true}),
    exitSaveCaseName);

// A program folder whose path leaves no room for the file name: the settings
// are not written anywhere, not even into the file last opened.
TEST_F(AppTest, ExitWritesNothingWhenTheDefaultFileCannotBeNamed) {
  // A folder path of 4090 bytes, in names of at most 200 bytes.
  constexpr std::size_t kDeep = 4090;
  // Adds pieces of "/" plus 200 letters while more than 200 bytes would remain after one more
  // slash, then one last piece fills to exactly 4090 bytes. From a 40-byte folder: 20 pieces give
  // 4060, and 4090 - 4060 - 1 = 29 ends the loop. The last piece is "/" and 29 letters.
  std::string deep = dir;
  while (kDeep - deep.size() - 1 > 200) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0) << deep.size();
  }
  deep += "/" + std::string(kDeep - deep.size() - 1, 'e');
  ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  // The folder itself fits within kPathLen, but adding the 12 bytes of "/QUANREL.cfg" does not, so
  // the program can start there yet cannot name its default file.
  ASSERT_EQ(deep.size(), kDeep);
  ASSERT_LE(deep.size(), kPathLen);
  ASSERT_GT(deep.size() + std::string("/QUANREL.cfg").size(), kPathLen);

  // other.cfg is written before start, from the defaults and bench settings with FMin 950.
  // ClrPrgState then clears the program state, so start does not begin with these values.
  const std::string other = dir + "/other.cfg";
  SetCfgDefaults();
  apptest::benchSettings();
  g1.FMin = 950;
  ASSERT_EQ(SaveCfgFile(other.c_str()), 0);
  const std::string otherText = readFile(other);
  ClrPrgState();
  StartOpt opt;
  opt.workDir = deep.c_str();
  start(opt);
  EXPECT_EQ(WrkDir.str(), deep);
  // Queued answer for the file dialog that File Open shows.
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, other);
  ASSERT_TRUE(menu(M_FILE_OPEN));
  ASSERT_EQ(g1.FMin, 950.0);
  // A changed value, so that any save into other.cfg at stop would change its text.
  g1.FMin = 123;
  clearPopups();
  stop();
  EXPECT_EQ(readFile(other), otherText);  // unchanged
  EXPECT_THAT(messageTexts(),
              ::testing::ElementsAre("Save Cfg File / The settings cannot be written: the path of the "
                                     "program's folder is too long to name the configuration file "
                                     "QUANREL.cfg in it. Nothing was written."));
}

// With all three loaders returning 0, generator type 28 falls back to 15 and analyzer type 61 to
// 52, and the fall-back types are what stop writes.
TEST_F(AppTest, MissingDriverLibrariesGiveTheFallBackTypes) {
  writeCfg([] {
    g1.Typ = 28;
    g2.Typ = 28;
    an.Typ = 61;
  });
  StartOpt opt;
  opt.kgInit = noLibrary;
  opt.kaInit = noLibrary;
  opt.kmInit = noLibrary;
  start(opt);
  EXPECT_EQ(hKg, 0);
  EXPECT_EQ(g1.Typ, 15);
  EXPECT_EQ(g2.Typ, 15);
  EXPECT_EQ(an.Typ, 52);
  stop();
  EXPECT_THAT(readCfg(cfgPath()), HasSubstr("[Gen1]\nType = 15\n"));
  EXPECT_THAT(readCfg(cfgPath()), HasSubstr("[Ana]\nType = 52\n"));
}

// Without only the power-sensor library, analyzer type 64 falls back to 63. With every loader
// returning 7, both types stay and the sensor's handle is 7.
TEST_F(AppTest, PowerSensorFallsBackWithoutItsLibraryOnly) {
  writeCfg([] { an.Typ = 64; });
  StartOpt opt;
  opt.kmInit = noLibrary;
  start(opt);
  EXPECT_EQ(an.Typ, 63);
  stop();
  writeCfg([] {
    an.Typ = 64;
    g1.Typ = 28;
  });
  opt.kgInit = aLibrary;
  opt.kaInit = aLibrary;
  opt.kmInit = aLibrary;
  start(opt);
  EXPECT_EQ(an.Typ, 64);
  EXPECT_EQ(g1.Typ, 28);
  EXPECT_EQ(hKms, 7);
}

// With the default StartOpt the loaders find the fake driver libraries, so every handle is
// non-zero.
TEST_F(AppTest, TheFakeDriverLibrariesAreFoundByName) {
  start();
  EXPECT_NE(hKg, 0);
  EXPECT_NE(hKa, 0);
  EXPECT_NE(hKms, 0);
}

// The expectations show the argument order of SetWndPos: dy 480, dx 700, y 120, x 150.
TEST_F(AppTest, TheWindowComesBackWhereItWasLeft) {
  writeCfg();
  start();
  SetWndPos(480, 700, 120, 150);
  WndPos pos;
  GetWndPos(pos);
  EXPECT_EQ(pos.Y, 120);
  EXPECT_EQ(pos.X, 150);
  EXPECT_EQ(pos.Dx, 700);
  EXPECT_EQ(pos.Dy, 480);
  stop();
  EXPECT_THAT(readCfg(cfgPath()), HasSubstr("[Position]\nx = 150\ny = 120\ndx = 700\ndy = 480\n"));
  // The state is cleared before the second start, so the position can only come back from the
  // file.
  ClrPrgState();
  start();
  GetWndPos(pos);
  EXPECT_EQ(pos.Y, 120);
  EXPECT_EQ(pos.X, 150);
  EXPECT_EQ(pos.Dx, 700);
  EXPECT_EQ(pos.Dy, 480);
}

// After another file is opened, CfgFileName names it, yet stop writes the default file and leaves
// the opened one as it was.
TEST_F(AppTest, ExitWritesTheDefaultFileAfterAnotherWasOpened) {
  writeCfg();
  const std::string other = dir + "/other.cfg";
  SetCfgDefaults();
  apptest::benchSettings();
  g1.FMin = 950;
  ASSERT_EQ(SaveCfgFile(other.c_str()), 0);
  const std::string otherText = readFile(other);
  ClrPrgState();
  start();
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, other);
  ASSERT_TRUE(menu(M_FILE_OPEN));
  EXPECT_EQ(g1.FMin, 950.0);
  EXPECT_EQ(CfgFileName.str(), other);
  stop();
  EXPECT_EQ(readFile(other), otherText);  // unchanged
  EXPECT_THAT(readFile(cfgPath()), HasSubstr("Gen1 Start Freq = 950"));
}

// The check runs in a death-test child so that its peak memory is measured apart from the test
// runner; the threadsafe style starts a fresh process. alarm(60) ends a child that hangs.
TEST_F(AppTest, AConfigurationFileFarTooLargeIsNotReadTheDefaultsStandAndExitReplacesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!apptest::canResetPeak()) GTEST_SKIP() << "the kernel does not reset the peak of a process";
  // The settings of a short sweep, then items that no setting names, up to
  // 65 MB (the program itself writes some 2 kB).
  writeCfg();
  {
    std::ofstream f(cfgPath(), std::ios::binary | std::ios::app);
    f << "[Notes]\r\n";
    std::string block;
    // A block of 10,000 lines, about 380 kB, is appended until the file reaches 65,000,000 bytes.
    for (int k = 0; k < 10000; ++k) block += "note = a line that no setting names\r\n";
    while (f.tellp() < 65'000'000) f << block;
    ASSERT_TRUE(f.good());
  }
  const auto child = [&] {
    ::alarm(60);
    apptest::resetPeak();
    const long peak = apptest::statusKb("VmHWM:");
    const auto t0 = std::chrono::steady_clock::now();
    start();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // VmHWM is read in kB, so the growth is turned into bytes here and shifted by 20 for the MB in
    // the figures.
    const long grew = (apptest::statusKb("VmHWM:") - peak) * 1024;
    // As for any file that cannot be read: the defaults, and no message.
    const bool defaults = g1.FMin == 100 && g1.FMax == 1000 && sw.Count == 200 && sc.X == 300 && g1.Typ == 21;
    const bool quiet = popups().empty();
    int visible = 0;
    GetPanelAttribute(hRun, ATTR_VISIBLE, &visible);
    // At exit the settings of the run are written to the default file, over it.
    stop();
    const std::string text = readCfg(cfgPath());
    // rfind with position 0 tests only for a prefix: the rewritten file must be small and start
    // with the default position, x 300 and y 200.
    const bool replaced = text.size() < 4096 && text.rfind("[Position]\nx = 300\ny = 200\n", 0) == 0 &&
                          text.find("Gen1 Start Freq = 100\n") != std::string::npos;
    char figures[160];
    std::snprintf(figures, sizeof figures, "start with a 65 MB configuration file: %.2f s, peak grew by %ld MB", took,
                  grew >> 20);
    apptest::tell(std::string(figures) + "; defaults " + std::to_string(defaults) + ", no popup " +
                  std::to_string(quiet) + ", file replaced at exit " + std::to_string(replaced));
    // All checks go out through the exit code; the memory bound is 96 MiB.
    exitChild(defaults && quiet && visible == 1 && replaced && grew < (96L << 20) ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  // Prints the line of figures the child passed to tell().
  std::printf("%s\n", apptest::told().c_str());
}

// The test process registers under key first. A probe without activation must then report a
// duplicate; if it does not, the process already listens under another key and the check would
// mean nothing.
TEST_F(AppTest, ASecondInstanceOnlyCallsTheFirstToTheFront) {
  // This process plays the first instance.
  int dup = 0;
  ASSERT_EQ(CheckForDuplicateAppInstance(ACTIVATE_OTHER_INSTANCE, &dup, key.c_str()), 0);
  ASSERT_EQ(dup, 0);
  int probe = 0;
  CheckForDuplicateAppInstance(DO_NOT_ACTIVATE_OTHER_INSTANCE, &probe, key.c_str());
  if (probe == 0) GTEST_SKIP() << "this process already listens under another key; run the test alone";
  StartOpt opt;
  opt.workDir = dir.c_str();
  opt.instanceKey = key.c_str();
  int duplicate = 0;
  // A start under the same key must report the duplicate and build no panels or working folder.
  EXPECT_EQ(AppStart("quanrel", opt, &duplicate), 0);
  EXPECT_EQ(duplicate, 1);
  EXPECT_EQ(hRun, 0);  // nothing built
  EXPECT_TRUE(WrkDir.empty());
  // Runs pending events before the check that no configuration file was written.
  ProcessSystemEvents();
  EXPECT_EQ(readFile(cfgPath()), "");  // nothing written
}

// Each block sets the environment only for its own scope. There is no platform and no display,
// then xcb without DISPLAY, then an X display, then the offscreen platform, which needs no
// display.
TEST(UiStartCheck, SaysWhatIsMissing) {
  std::string why;
  {
    EnvVar p("QT_QPA_PLATFORM", nullptr), d("DISPLAY", nullptr), w("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(UiStartCheck(&why), -1);
    EXPECT_THAT(why, HasSubstr("no display"));
  }
  {
    EnvVar p("QT_QPA_PLATFORM", "xcb"), d("DISPLAY", nullptr);
    EXPECT_EQ(UiStartCheck(&why), -1);
    EXPECT_THAT(why, HasSubstr("DISPLAY"));
  }
  {
    EnvVar p("QT_QPA_PLATFORM", nullptr), d("DISPLAY", ":0");
    EXPECT_EQ(UiStartCheck(&why), 0);
  }
  {
    EnvVar p("QT_QPA_PLATFORM", "offscreen"), d("DISPLAY", nullptr), w("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(UiStartCheck(&why), 0);
  }
}
