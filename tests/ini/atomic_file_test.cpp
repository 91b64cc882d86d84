// Saving through a temporary file and a rename.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "ini/atomic_file.h"
#include "ini/ini.h"
#include "tmpdir.h"

using testutil::TmpDir;

TEST(AtomicFile, WritesAndReplaces) {
  TmpDir d;
  const std::string p = d.path("a.cfg");
  ASSERT_EQ(tq::ReplaceFile(p, "old"), 0);
  ASSERT_EQ(tq::ReplaceFile(p, "new text"), 0);
  EXPECT_EQ(testutil::slurp(p), "new text");
  EXPECT_EQ(testutil::fileCount(d.dir()), 1);  // no temporary file left
}

TEST(AtomicFile, MissingDirectoryLeavesNothing) {
  TmpDir d;
  EXPECT_EQ(tq::ReplaceFile(d.path("no/such/dir/a.cfg"), "x"), -1);
  EXPECT_EQ(testutil::fileCount(d.dir()), 0);
}

TEST(AtomicFile, ReadOnlyTargetStaysAsItWas) {
  TmpDir d;
  const std::string p = d.path("ro.cfg");
  testutil::spit(p, "keep");
  ::chmod(p.c_str(), 0444);
  EXPECT_EQ(tq::ReplaceFile(p, "x"), -1);
  EXPECT_EQ(testutil::slurp(p), "keep");
  EXPECT_EQ(testutil::fileCount(d.dir()), 1);
}

TEST(AtomicFile, DirectoryAsTargetIsRefused) {
  TmpDir d;
  EXPECT_EQ(tq::ReplaceFile(d.dir(), "x"), -1);
  EXPECT_EQ(tq::ReplaceFile(d.dir() + "/", "x"), -1);
}

TEST(AtomicFile, WriteErrorKeepsTheOldFile) {
  TmpDir d;
  const std::string p = d.path("big.dat");
  testutil::spit(p, "old contents");
  // A file size limit makes the writes fail part-way, like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int res = tq::ReplaceFile(p, std::string(1 << 20, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(res, -1);
  EXPECT_EQ(testutil::slurp(p), "old contents");
  EXPECT_EQ(testutil::fileCount(d.dir()), 1);
}

TEST(AtomicFile, AbandonedWriteLeavesNothing) {
  TmpDir d;
  {
    tq::AtomicFile f(d.path("x"));
    ASSERT_EQ(f.open(), 0);
    EXPECT_TRUE(f.write("partial"));
    EXPECT_EQ(testutil::fileCount(d.dir()), 1);  // the temporary file
  }
  EXPECT_EQ(testutil::fileCount(d.dir()), 0);
}

TEST(AtomicFile, NewFileGetsUsualPermissions) {
  TmpDir d;
  const mode_t old = ::umask(022);
  ASSERT_EQ(tq::ReplaceFile(d.path("p"), "x"), 0);
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(d.path("p").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(AtomicFile, ReplacementKeepsPermissions) {
  TmpDir d;
  const std::string p = d.path("private.cfg");
  testutil::spit(p, "old");
  ::chmod(p.c_str(), 0600);
  ASSERT_EQ(tq::ReplaceFile(p, "new"), 0);
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, SymbolicLinkIsFollowed) {
  TmpDir d;
  const std::string target = d.path("real.cfg"), link = d.path("link.cfg");
  testutil::spit(target, "old");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(tq::ReplaceFile(link, "new"), 0);
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testutil::slurp(target), "new");
}

TEST(IniFile, WriteToFileAndReadBack) {
  TmpDir d;
  tq::ini::Ini w;
  w.putInt("Position", "x", 1);
  ASSERT_EQ(w.writeToFile(d.path("c.cfg")), 0);
  EXPECT_EQ(testutil::slurp(d.path("c.cfg")), "[Position]\r\nx = 1\r\n\r\n");
  tq::ini::Ini r;
  EXPECT_EQ(r.readFromFile(d.path("c.cfg")), 0);
  EXPECT_TRUE(r.sectionExists("position"));
  EXPECT_EQ(r.readFromFile(d.path("none.cfg")), -1);
  EXPECT_EQ(r.readFromFile(d.dir()), -1);
}
