// Saving through a temporary file and a rename.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <csignal>
#include <future>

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

TEST(AtomicFile, DanglingSymbolicLinkGetsItsTargetCreated) {
  TmpDir d;
  ASSERT_EQ(::mkdir(d.path("real").c_str(), 0755), 0);
  // Absolute and relative link texts, and a link to a link.
  const std::string absLink = d.path("abs.cfg"), relLink = d.path("rel.cfg"), chain = d.path("chain.cfg");
  ASSERT_EQ(::symlink(d.path("real/a.cfg").c_str(), absLink.c_str()), 0);
  ASSERT_EQ(::symlink("real/r.cfg", relLink.c_str()), 0);
  ASSERT_EQ(::symlink("rel.cfg", chain.c_str()), 0);
  ASSERT_EQ(tq::ReplaceFile(absLink, "one"), 0);
  EXPECT_EQ(testutil::slurp(d.path("real/a.cfg")), "one");
  ASSERT_EQ(tq::ReplaceFile(chain, "two"), 0);
  EXPECT_EQ(testutil::slurp(d.path("real/r.cfg")), "two");
  struct stat st {};
  for (const std::string& l : {absLink, relLink, chain}) {
    ASSERT_EQ(::lstat(l.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << l;
  }
  EXPECT_EQ(testutil::fileCount(d.path("real")), 2);
}

TEST(AtomicFile, LinkIntoAMissingFolderOrALoopIsRefused) {
  TmpDir d;
  const std::string link = d.path("l.cfg"), loop = d.path("loop.cfg");
  ASSERT_EQ(::symlink(d.path("gone/x.cfg").c_str(), link.c_str()), 0);
  ASSERT_EQ(::symlink("loop.cfg", loop.c_str()), 0);
  EXPECT_EQ(tq::ReplaceFile(link, "x"), -1);
  EXPECT_EQ(tq::ReplaceFile(loop, "x"), -1);
  EXPECT_EQ(testutil::fileCount(d.dir()), 2);  // the two links only
}

TEST(AtomicFile, NamedPipeIsRefusedWithoutWaiting) {
  TmpDir d;
  const std::string fifo = d.path("pipe.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  auto reading = std::async(std::launch::async, [&] {
    std::string bytes;
    return tq::ReadWholeFile(fifo, bytes, 1000);
  });
  const bool done = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!done) {  // a blocked reader is freed by a writer that comes and goes
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  }
  const bool read = reading.get();
  EXPECT_TRUE(done) << "reading a named pipe waited for a writer";
  EXPECT_FALSE(read);
  tq::ini::Ini ini;
  EXPECT_EQ(ini.readFromFile("/dev/null"), -1);  // no regular file either
  EXPECT_EQ(tq::OpenRegularFile(fifo), -1);
  EXPECT_EQ(tq::ReplaceFile(fifo, "x"), -1);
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
