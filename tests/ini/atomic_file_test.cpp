// Saving through a temporary file and a rename.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>

#include "ini/atomic_file.h"
#include "ini/ini.h"
#include "tmpdir.h"

using testutil::TmpDir;

// The second call replaces the first text rather than adding to it, and the single entry left in
// the folder shows that the temporary file was renamed onto the target instead of being left
// beside it.
TEST(AtomicFile, WritesAndReplaces) {
  TmpDir d;
  const std::string p = d.path("a.cfg");
  ASSERT_EQ(tq::ReplaceFile(p, "old"), 0);
  ASSERT_EQ(tq::ReplaceFile(p, "new text"), 0);
  EXPECT_EQ(testutil::slurp(p), "new text");
  EXPECT_EQ(testutil::fileCount(d.dir()), 1);  // no temporary file left
}

// Missing parent folders are not created. The call fails with -1 and the scratch folder stays
// empty, so even a save that fails before writing leaves no stray file.
TEST(AtomicFile, MissingDirectoryLeavesNothing) {
  TmpDir d;
  EXPECT_EQ(tq::ReplaceFile(d.path("no/such/dir/a.cfg"), "x"), -1);
  EXPECT_EQ(testutil::fileCount(d.dir()), 0);
}

// Only the file is made read-only (0444), not its folder. The save is still refused, and both the
// old bytes and the single entry are kept.
TEST(AtomicFile, ReadOnlyTargetStaysAsItWas) {
  TmpDir d;
  const std::string p = d.path("ro.cfg");
  testutil::spit(p, "keep");
  ::chmod(p.c_str(), 0444);
  EXPECT_EQ(tq::ReplaceFile(p, "x"), -1);
  EXPECT_EQ(testutil::slurp(p), "keep");
  EXPECT_EQ(testutil::fileCount(d.dir()), 1);
}

// A folder is refused as a target whether or not its path ends in a slash.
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
  // Ignoring SIGXFSZ makes the over-limit write return an error instead of ending the process. The
  // old limit is saved so it can be put back straight after the call, before any check, so later
  // tests run without it.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // 1 << 20 is 1048576 bytes, about ten times the 100000-byte limit, so the write stops part-way
  // through the data.
  const int res = tq::ReplaceFile(p, std::string(1 << 20, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(res, -1);
  EXPECT_EQ(testutil::slurp(p), "old contents");
  EXPECT_EQ(testutil::fileCount(d.dir()), 1);
}

// Here AtomicFile is used directly. open and write create a temporary file beside the target, and
// leaving the scope without commit removes it again, so dropping the object abandons the save
// cleanly.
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

// A new file gets 0666 less the umask: 0666 & ~022 = 0644. The umask is put back before the check
// so later tests see the usual one.
TEST(AtomicFile, NewFileGetsUsualPermissions) {
  TmpDir d;
  const mode_t old = ::umask(022);
  ASSERT_EQ(tq::ReplaceFile(d.path("p"), "x"), 0);
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(d.path("p").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The 0600 mode of the old file carries over to its replacement, even though the new bytes arrive
// through a different file.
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

// Saving through a link writes the file it points to. lstat shows that the link itself survives
// instead of being renamed over by a regular file.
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
  // An absolute link text names its target directly.
  ASSERT_EQ(::symlink(d.path("real/a.cfg").c_str(), absLink.c_str()), 0);
  // A relative link text resolves against the link's own folder, not the working directory.
  ASSERT_EQ(::symlink("real/r.cfg", relLink.c_str()), 0);
  // The chain goes chain.cfg to rel.cfg to real/r.cfg, so two links are resolved before the target
  // is created.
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
  // Two entries means the two created targets, with no temporary file left in real.
  EXPECT_EQ(testutil::fileCount(d.path("real")), 2);
}

TEST(AtomicFile, LinkIntoAMissingFolderOrALoopIsRefused) {
  TmpDir d;
  const std::string link = d.path("l.cfg"), loop = d.path("loop.cfg");
  // This link points into a folder that does not exist. The one below points to itself. Neither
  // can be resolved to a place to write.
  ASSERT_EQ(::symlink(d.path("gone/x.cfg").c_str(), link.c_str()), 0);
  ASSERT_EQ(::symlink("loop.cfg", loop.c_str()), 0);
  EXPECT_EQ(tq::ReplaceFile(link, "x"), -1);
  EXPECT_EQ(tq::ReplaceFile(loop, "x"), -1);
  EXPECT_EQ(testutil::fileCount(d.dir()), 2);  // the two links only
}

// The cause of a failure, as the system's error number.
TEST(AtomicFile, SaysWhyItFailed) {
  TmpDir d;
  ASSERT_EQ(::symlink("loop.cfg", d.path("loop.cfg").c_str()), 0);
  // a.cfg and b.cfg point at each other. This two-link loop reports ELOOP just as the one-link
  // loop does.
  ASSERT_EQ(::symlink("b.cfg", d.path("a.cfg").c_str()), 0);
  ASSERT_EQ(::symlink("a.cfg", d.path("b.cfg").c_str()), 0);
  testutil::spit(d.path("ro.cfg"), "keep");
  ::chmod(d.path("ro.cfg").c_str(), 0444);
  struct Case {
    std::string path;
    int err;
  };
  // error() holds the errno of the failed step. /dev/zero is refused only because it is not a
  // regular file, so there is no system error and the expected value is 0.
  for (const Case& c : {Case{d.path("loop.cfg"), ELOOP}, Case{d.path("a.cfg"), ELOOP},
                        Case{d.path("gone/x.cfg"), ENOENT}, Case{d.path("ro.cfg"), EACCES},
                        Case{"/dev/zero", 0}}) {
    tq::AtomicFile f(c.path);
    EXPECT_EQ(f.open(), -1) << c.path;
    EXPECT_EQ(f.error(), c.err) << c.path;
  }
  // After a successful save, error() goes back to 0.
  tq::AtomicFile good(d.path("new.cfg"));
  ASSERT_EQ(good.open(), 0);
  EXPECT_TRUE(good.write("x"));
  EXPECT_EQ(good.commit(), 0);
  EXPECT_EQ(good.error(), 0);

  // A write beyond the file size limit.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1000;
  // The limit is only set after open, so the temporary file is created normally. The 5000-byte
  // write then passes the 1000-byte limit; the failed write is remembered, and commit reports it
  // with EFBIG.
  tq::AtomicFile big(d.path("big.cfg"), 100);
  ASSERT_EQ(big.open(), 0);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool wrote = big.write(std::string(5000, 'x'));
  const int committed = big.commit();
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(committed, -1);
  EXPECT_EQ(big.error(), EFBIG);
}

// A full disk: a small file system of its own in a mount namespace of a child
// process (where the system lets one be made; otherwise skipped).
TEST(AtomicFile, FullDiskSaysNoSpace) {
  TmpDir d;
  const std::string mnt = d.path("small");
  ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
  // 200 and 201 mean "could not set up". They are kept apart from the errno values the child may
  // exit with, such as ENOSPC.
  constexpr int kNoNamespace = 200, kNoMount = 201;
  // Namespace and mount changes are made in a forked child, so they never reach the test process.
  // The child hands back the save's errno as its exit status.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // A mount namespace alone needs privileges. Without them, a user namespace that maps the
    // caller's uid and gid to 0 grants the right to mount. setgroups must be denied before gid_map
    // can be written.
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kNoNamespace);
      testutil::spit("/proc/self/setgroups", "deny");
      testutil::spit("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      testutil::spit("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // Making every mount private keeps the tmpfs below from propagating back into the parent's
    // namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kNoMount);
    // A 16k tmpfs cannot hold the 1 MiB write, so the save runs out of space.
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=16k") != 0) ::_exit(kNoMount);
    tq::AtomicFile f(mnt + "/QUANREL.cfg");
    if (f.open() != 0) ::_exit(100);
    f.write(std::string(1 << 20, 'x'));
    ::_exit(f.commit() == 0 ? 0 : f.error());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  // When the system allows no namespace or no mount, the test is skipped instead of failing.
  if (code == kNoNamespace || code == kNoMount) {
    GTEST_SKIP() << "no file system of its own can be mounted here";
  }
  EXPECT_EQ(code, ENOSPC);
}

TEST(AtomicFile, NamedPipeIsRefusedWithoutWaiting) {
  TmpDir d;
  const std::string fifo = d.path("pipe.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opening a named pipe for reading normally waits for a writer. Running the read on its own
  // thread with a 5-second bound turns such a wait into a test failure instead of a hang.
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
  // Opening and replacing refuse the pipe as well.
  EXPECT_EQ(tq::OpenRegularFile(fifo), -1);
  EXPECT_EQ(tq::ReplaceFile(fifo, "x"), -1);
}

// The written form uses CRLF line ends and a blank line after each section. Reading matches
// section names without regard to case. A missing file and a folder both give -1.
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

// kMaxFile is checked on both sides: a file of exactly that size is read, and one byte more is
// refused. The refused read leaves the object's earlier content untouched.
TEST(IniFile, AFileBeyondTheReadersBoundIsNotRead) {
  TmpDir d;
  const std::string p = d.path("c.cfg");
  // A section, then comment lines up to the bound: read; one byte more: not.
  std::string text = "[Position]\r\nx = 1\r\n";
  // Built by appending: GCC's -O3 takes ";" + std::string(...) here for an
  // overlapping copy.
  while (text.size() + 80 < tq::ini::kMaxFile) text.append(";").append(77, '-').append("\r\n");
  // The loop adds 80-byte lines (1 + 77 + 2) while there is more than 80 bytes of room. That
  // leaves between 1 and 80 bytes, which the ';' and the dashes fill exactly, so the file ends in
  // a comment without a line end.
  text += ';';
  text.append(tq::ini::kMaxFile - text.size(), '-');
  ASSERT_EQ(text.size(), tq::ini::kMaxFile);
  testutil::spit(p, text);
  tq::ini::Ini ini;
  ASSERT_EQ(ini.readFromFile(p), 0);
  EXPECT_TRUE(ini.sectionExists("Position"));
  testutil::spit(p, text + "-");
  tq::ini::Ini more;
  more.putInt("Kept", "k", 1);
  EXPECT_EQ(more.readFromFile(p), -1);
  EXPECT_TRUE(more.sectionExists("Kept"));  // content unchanged
  EXPECT_FALSE(more.sectionExists("Position"));
}
