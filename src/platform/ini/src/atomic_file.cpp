// Temporary file + rename, so that a failed save never damages the old file.
#include "ini/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace tq {
namespace {

std::string dirOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::atomic<unsigned> g_serial{0};

// Follows a chain of symbolic links to the path it ends at, which need not
// exist yet (a dangling link names the file to create). False for a loop
// (errno ELOOP) or a link that cannot be read.
bool followLinks(std::string& path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return true;
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0) return false;
    if (n == 0 || static_cast<std::size_t>(n) >= to.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    to.resize(static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : dirOf(path) + "/" + to;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

AtomicFile::AtomicFile(std::string path, std::size_t bufferSize, bool durable)
    : path_(std::move(path)), cap_(bufferSize ? bufferSize : 1), durable_(durable) {}

AtomicFile::~AtomicFile() { abandon(); }

int AtomicFile::open() {
  abandon();
  ok_ = false;
  err_ = 0;
  if (path_.empty() || path_.back() == '/') {
    err_ = EISDIR;
    return -1;
  }
  // A symbolic link is followed, so that the file it names is replaced (or,
  // when it does not exist yet, created) and the link stays.
  if (!followLinks(path_)) {
    err_ = errno;
    return -1;
  }
  struct stat st {};
  bool exists = false;
  if (::stat(path_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return -1;
    // A read-only target stays as it is, even for a user whom the system
    // would let write it.
    if ((st.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0) {
      err_ = EACCES;
      return -1;
    }
    exists = true;
  } else if (errno != ENOENT) {
    err_ = errno;
    return -1;
  }
  const std::string dir = dirOf(path_);
  const std::string base = baseOf(path_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = dir + "/." + base + ".tmp" + std::to_string(::getpid()) + "_" +
                       std::to_string(g_serial.fetch_add(1));
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // The replacement keeps the permissions of the file it replaces.
      if (exists) (void)::fchmod(fd, st.st_mode & 07777);
      fd_ = fd;
      tmp_ = std::move(name);
      ok_ = true;
      buf_.clear();
      buf_.reserve(cap_);
      return 0;
    }
    if (errno != EEXIST) {
      err_ = errno;
      return -1;
    }
  }
  err_ = EEXIST;
  return -1;
}

namespace {

// 0 when every byte is written, else the error number of the failed write.
int writeAll(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

bool AtomicFile::fail(int e) {
  if (err_ == 0) err_ = e;
  ok_ = false;
  return false;
}

bool AtomicFile::flush() {
  if (!ok_) return false;
  if (const int e = writeAll(fd_, buf_.data(), buf_.size()); e != 0) fail(e);
  buf_.clear();
  return ok_;
}

bool AtomicFile::write(std::string_view bytes) {
  if (!ok_) return false;
  if (buf_.size() + bytes.size() > cap_) {
    if (!flush()) return false;
    if (bytes.size() >= cap_) {  // large pieces go straight to the file
      if (const int e = writeAll(fd_, bytes.data(), bytes.size()); e != 0) fail(e);
      return ok_;
    }
  }
  buf_.append(bytes.data(), bytes.size());
  return true;
}

int AtomicFile::commit() {
  if (fd_ < 0) return -1;
  bool good = flush();
  if (good && durable_ && ::fsync(fd_) != 0) good = fail(errno);
  if (::close(fd_) != 0) good = fail(errno);
  fd_ = -1;
  if (good && ::rename(tmp_.c_str(), path_.c_str()) != 0) good = fail(errno);
  if (good) {
    tmp_.clear();
    ok_ = false;
    return 0;
  }
  ::unlink(tmp_.c_str());
  tmp_.clear();
  ok_ = false;
  return -1;
}

void AtomicFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tmp_.empty()) {
    ::unlink(tmp_.c_str());
    tmp_.clear();
  }
  ok_ = false;
  buf_.clear();
}

int ReplaceFile(const std::string& path, std::string_view bytes) {
  AtomicFile f(path);
  if (f.open() != 0) return -1;
  if (!f.write(bytes)) return -1;
  return f.commit();
}

int OpenRegularFile(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      return false;
    }
    data.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  out = std::move(data);
  return true;
}

}  // namespace tq
