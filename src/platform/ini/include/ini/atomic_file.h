// Writes a file so that it either appears complete under its name or not at all:
// the bytes go into a temporary file in the target's directory, which is renamed
// over the target only when every write succeeded. A failed or abandoned write
// removes the temporary file and leaves an existing target untouched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tq {

class AtomicFile {
 public:
  // bufferSize: bytes collected before each write to the temporary file.
  // durable: the data reaches the disk (fsync) before the rename.
  explicit AtomicFile(std::string path, std::size_t bufferSize = 16384, bool durable = true);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file. A symbolic link is followed to the file it
  // names, which is created when missing. Refuses (-1) when the target exists and is not
  // writable (a read-only file counts as not writable, also for root), when it
  // is not a regular file, or when the directory does not take a new file.
  int open();
  // Appends bytes; false once any write has failed (the failure is sticky).
  bool write(std::string_view bytes);
  bool ok() const { return ok_; }
  // Flushes, syncs (when durable) and closes the temporary file and renames it to the target.
  // 0 on success; -1 after any failure, and then nothing of it remains on disk.
  int commit();
  // Drops the temporary file (also done by the destructor when not committed).
  void abandon();
  // The system's error number of the first failure since open() (ELOOP for a
  // loop of symbolic links, EACCES for a read-only target); 0 when none, and
  // for a target refused because it is not a regular file.
  int error() const { return err_; }

 private:
  bool flush();
  // Records the first error number and ends the write; false.
  bool fail(int e);

  std::string path_;
  std::string tmp_;
  std::string buf_;
  std::size_t cap_;
  int fd_ = -1;
  bool ok_ = false;
  bool durable_ = true;
  int err_ = 0;
};

// Opens a file for reading without waiting (a named pipe never blocks) and
// only when it is a regular file: the descriptor, or -1.
int OpenRegularFile(const std::string& path);

// Whole-file convenience: 0 when the file now holds exactly bytes, -1 otherwise.
int ReplaceFile(const std::string& path, std::string_view bytes);

// Reads a whole regular file; false when it cannot be opened or read, is not
// a regular file, or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes);

}  // namespace tq
