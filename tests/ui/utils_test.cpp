// Utilities: pattern search, upper-casing, rounding, directories, launching, instances.
#include "ui_fixture.h"

#include <QCoreApplication>
#include <QDir>

#include <string>

#include <unistd.h>

// The arguments are buffer, start, count, pattern, case-sensitive flag and search-from-the-right
// flag; a count of -1 searches to the end. From start 1, the case-sensitive search skips "ABC" and
// finds 6, while the insensitive one finds 3. A count of 5 limits the right-hand search to
// "abcAB", giving 0. A longer pattern, a start past the end, an empty pattern and a null buffer
// all give -1.
TEST(Utils, FindPattern) {
    struct Case {
        const char* buf;
        int start, n;
        const char* pat;
        int cs, right, expect;
    } cases[] = {
        {"abcABCabc", 0, -1, "abc", 1, 0, 0},
        {"abcABCabc", 1, -1, "abc", 1, 0, 6},
        {"abcABCabc", 1, -1, "abc", 0, 0, 3},
        {"abcABCabc", 0, -1, "abc", 1, 1, 6},
        {"abcABCabc", 0, 5, "abc", 1, 1, 0},
        {"abc", 0, -1, "abcd", 1, 0, -1},
        {"abc", 5, -1, "a", 1, 0, -1},
        {"abc", 0, -1, "", 1, 0, -1},
        {"KM64,SN123", 0, -1, ",", 1, 0, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPattern(c.buf, c.start, c.n, c.pat, c.cs, c.right), c.expect) << c.buf << " " << c.pat;
    EXPECT_EQ(FindPattern(nullptr, 0, -1, "a", 1, 0), -1);
}

TEST(Utils, UpperCaseAndRounding) {
    char s[] = "quanrel.exe";
    StringUpperCase(s);
    EXPECT_STREQ(s, "QUANREL.EXE");
    StringUpperCase(nullptr);
    // Halves round away from zero, and a value beyond the range of long gives its maximum.
    EXPECT_EQ(RoundRealToNearestInteger(2.5), 3);
    EXPECT_EQ(RoundRealToNearestInteger(-2.5), -3);
    EXPECT_EQ(RoundRealToNearestInteger(2.49), 2);
    EXPECT_EQ(RoundRealToNearestInteger(1e300), std::numeric_limits<long>::max());
}

TEST_F(UiTest, DirectoriesAndLaunching) {
    std::string proj, cur;
    ASSERT_EQ(GetProjectDir(&proj), 0);
    EXPECT_EQ(proj, QCoreApplication::applicationDirPath().toStdString());
    GetDir(&cur);
    EXPECT_EQ(SetDir(proj.c_str()), 0);
    std::string now;
    GetDir(&now);
    // GetDir reports the canonical form of the directory just set.
    EXPECT_EQ(now, QDir(QString::fromStdString(proj)).canonicalPath().toStdString());
    EXPECT_EQ(SetDir("/no/such/dir/here"), UIE_FILE_ERROR);
    SetDir(cur.c_str());
    char small[4];
    // The buffer form of GetDir fails when four bytes cannot hold the path.
    EXPECT_EQ(GetDir(small, sizeof small), UIE_BUFFER_TOO_SMALL);

    // A program that cannot be found returns -2 and leaves no entry in Launches. That is why three
    // calls leave two entries.
    EXPECT_EQ(LaunchExecutable("Cetrova_not_installed CVI \"Quanrel\",\"x\""), -2);
    EXPECT_EQ(LaunchExecutable("/bin/true", {"a b", "c"}), 0);
    EXPECT_EQ(LaunchExecutable("true \"Quanrel\",\"Software for X\" ; rm -rf /"), 0);
    const auto& l = tqui::test::Launches();
    ASSERT_EQ(l.size(), 2u);
    // Arguments passed separately are recorded joined by single spaces.
    EXPECT_EQ(l[0], "/bin/true a b c");
    // Quotes group words; a shell's separators are plain arguments.
    EXPECT_EQ(l[1], "true Quanrel,Software for X ; rm -rf /");
    EXPECT_EQ(OpenDocumentInDefaultViewer("Quanrel.MHT"), 0);
    ASSERT_EQ(tqui::test::OpenedDocuments().size(), 1u);
    EXPECT_EQ(tqui::test::OpenedDocuments()[0], "Quanrel.MHT");
}

TEST_F(UiTest, SecondInstanceIsFoundAndAskedToComeForward) {
    int dup = -1;
    // A key of this process alone, so that another run of the tests does not
    // answer as the first instance.
    const std::string key = "tqui-test-instance-" + std::to_string(::getpid());
    // With a key unused before, the first call finds no other instance (0) and becomes the
    // listening one. The second call then finds it (1).
    ASSERT_EQ(CheckForDuplicateAppInstance(ACTIVATE_OTHER_INSTANCE, &dup, key.c_str()), 0);
    EXPECT_EQ(dup, 0);
    // Seen from another caller the listening instance is there.
    ASSERT_EQ(CheckForDuplicateAppInstance(ACTIVATE_OTHER_INSTANCE, &dup, key.c_str()), 0);
    EXPECT_EQ(dup, 1);
    // Gives the event loop a few turns to take the activation request before the test ends.
    for (int i = 0; i < 5; ++i) ProcessSystemEvents();
}
