/*
 * Reads bounded regular files, replaces files in one step and prepares the folder that holds them.
 * Reading goes through openPrivateFile(), which opens first and then checks the descriptor, so the
 * checks and the later reads concern the same file. Writing goes through AtomicWriter: the
 * constructor makes a temporary file, append() fills it, and commit() flushes it, renames it and
 * flushes the folder, in that order. The writer keeps its first error, after which each later step
 * refuses to run and the destructor removes the temporary file.
 */
#include "files/PrivateFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace bedwise::files {
namespace {

std::string reason(int code) { return std::strerror(code); }

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can be opened as a
// folder in each case.
std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Twelve hex digits, 48 bits, are kept. The name need only be unlikely to be taken, because the
// exclusive create notices a clash and tries another. One engine per thread spares a lock.
std::string randomSuffix() {
  static thread_local std::mt19937_64 engine{[] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }()};
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(engine()));
  return std::string(out, 12);
}

// Failures are not reported: by the time this runs the rename has already taken effect.
void syncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

// Only a mode from lstat() can give "a symbolic link"; stat() and fstat() describe what a link
// leads to.
std::string kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

}  // namespace

int openPrivateFile(const std::string& path, std::size_t most, std::uint64_t* size, bool* missing, std::string* error,
                    bool mayBeLink) {
  *missing = false;
  // O_NONBLOCK: a pipe at the name must not hold the open (nor any read) until someone writes.
  const int fd = ::open(path.c_str(), O_RDONLY | (mayBeLink ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved before the messages are built, which may change errno.
    const int code = errno;
    if (code == ENOENT) {
      *missing = true;
      *error = path + " does not exist";
    } else if (code == ELOOP) {
      *error = path + " is a symbolic link; Bedwise reads only its own files there";
    } else {
      *error = "cannot read " + path + ": " + reason(code);
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *error = "cannot read " + path + ": " + reason(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = path + " is " + kindOf(st.st_mode) + ", not a file Bedwise wrote";
    ::close(fd);
    return -1;
  }
  // A file of exactly `most` bytes passes; `*size` is set only after this check, so callers can
  // size a buffer from it.
  if (static_cast<std::uint64_t>(st.st_size) > most) {
    *error = path + " is larger (" + std::to_string(st.st_size) + " bytes) than such a file can be (" +
             std::to_string(most) + " bytes)";
    ::close(fd);
    return -1;
  }
  // Reads of a regular file never block; the flag is dropped so that they need no retry either.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

FileRead readPrivateFile(const std::string& path, std::size_t most, bool mayBeLink) {
  FileRead out;
  std::uint64_t size = 0;
  bool missing = false;
  const int fd = openPrivateFile(path, most, &size, &missing, &out.error, mayBeLink);
  // `status` starts as Refused, so the error returns further down need only set `error`.
  if (fd < 0) {
    out.status = missing ? ReadStatus::Missing : ReadStatus::Refused;
    return out;
  }
  // The size seen may grow while reading: read at most one byte past the bound to notice it.
  out.bytes.resize(static_cast<std::size_t>(size) + 1);
  std::size_t done = 0;
  // With `most` 4096 and a file of 100 bytes the buffer has 101: one read gives 100, the next
  // gives 0 and the loop ends. Had the file grown, byte 101 would fill the buffer and it would
  // double to 202, up to 4097 at most.
  while (done < out.bytes.size()) {
    const ssize_t n = ::read(fd, out.bytes.data() + done, out.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.error = "cannot read " + path + ": " + reason(errno);
      ::close(fd);
      out.bytes.clear();
      return out;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    if (done > most) {
      out.error = path + " grew past the " + std::to_string(most) + " bytes such a file can hold while it was read";
      ::close(fd);
      out.bytes.clear();
      return out;
    }
    if (done == out.bytes.size() && out.bytes.size() <= most) out.bytes.resize(std::min(most + 1, done * 2));
  }
  ::close(fd);
  // Drops the spare byte, and whatever else was not filled if the file shrank.
  out.bytes.resize(done);
  out.status = ReadStatus::Ok;
  return out;
}

AtomicWriter::AtomicWriter(std::string path, unsigned mode) : path_(std::move(path)) {
  // A fresh name each time, created exclusively: an existing file or link there fails the open
  // rather than being written through.
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    temporary_ = path_ + ".tmp-" + randomSuffix();
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already taken is worth another try; other errors, such as a missing folder,
    // would come back each time.
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    fail("cannot create", temporary_);
    // Cleared so that the destructor does not unlink a name this writer never created.
    temporary_.clear();
    return;
  }
  // open() applies the umask and fchmod() does not: under umask 027, asking open() for 0664 would
  // give 0640.
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) fail("cannot set the mode of", temporary_);
}

AtomicWriter::~AtomicWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// Reads errno, so call it right after the failed call. The first error stays, since later ones
// tend to follow from it.
void AtomicWriter::fail(const char* what, const std::string& name) {
  if (error_.empty()) error_ = std::string(what) + " " + name + ": " + reason(errno);
}

bool AtomicWriter::append(const void* data, std::size_t size) {
  if (fd_ < 0 || !error_.empty()) return false;
  const char* at = static_cast<const char*>(data);
  // write() may take only part of the data, so `at` and `size` move on by what was taken.
  while (size > 0) {
    const ssize_t n = ::write(fd_, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno; EIO gives fail() something to report and the loop does
      // not spin.
      if (n == 0) errno = EIO;
      fail("cannot write", temporary_);
      return false;
    }
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicWriter::commit() {
  if (fd_ < 0 || !error_.empty()) return false;
  // The data must be on the disk before the rename, or a crash could leave the new name on an
  // incomplete file. The descriptor is closed even when the flush failed.
  if (::fsync(fd_) != 0) fail("cannot write", temporary_);
  if (::close(fd_) != 0) fail("cannot write", temporary_);
  // Set before the error check so that the destructor does not close the number twice. It also
  // means a writer can commit only once.
  fd_ = -1;
  if (!error_.empty()) return false;
  // rename() replaces whatever has the name, a link included, and never writes through it.
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    fail("cannot replace", path_);
    return false;
  }
  // The temporary name is gone now; clearing it keeps the destructor from unlinking.
  temporary_.clear();
  // The rename lives in the folder; without this a power cut could bring the old file back.
  syncFolder(folderOf(path_));
  return true;
}

// `error` may be null. On failure the writer's destructor removes the temporary file on return.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, unsigned mode) {
  AtomicWriter writer(path, mode);
  if (writer.append(bytes) && writer.commit()) return true;
  if (error) *error = writer.error();
  return false;
}

// A matching name is taken for a leftover even if a writer is still using it, and that writer's
// rename would then fail. Call this before writing to `path` begins.
void removeLeftoverTemporaries(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string prefix = nameOf(path) + ".tmp-";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string full = folder + "/" + name;
    struct stat st {};
    // lstat() and unlink() act on a link itself, so its target stays; folders and pipes with such
    // a name are left alone.
    if (::lstat(full.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) ::unlink(full.c_str());
  }
  ::closedir(dir);
}

bool preparePrivateDirectory(const std::string& dir, std::string* error, bool mayBeLink) {
  std::error_code ec;
  const std::filesystem::path folder(dir);
  // Missing parents get the default mode, not 0700. An error here is not looked at, because
  // mkdir() below then fails and gives the reason.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create the folder " + dir + ": " + reason(errno);
    return false;
  }
  struct stat st {};
  if ((mayBeLink ? ::stat(dir.c_str(), &st) : ::lstat(dir.c_str(), &st)) != 0) {
    *error = "cannot use the folder " + dir + ": " + reason(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = dir + " is " + kindOf(st.st_mode) + ", not a folder of Bedwise's own";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    *error = "the folder " + dir + " belongs to another user (uid " + std::to_string(st.st_uid) +
             "); Bedwise keeps its data only in a folder of the person's own";
    return false;
  }
  // Must come before the chmod below, which would hide that others could already have put files
  // here.
  if ((st.st_mode & S_IWOTH) != 0) {
    *error = "the folder " + dir +
             " may be written by every user, so files in it may not be Bedwise's own; use a folder of your own "
             "(mode 0700)";
    return false;
  }
  // The mask takes in the setuid, setgid and sticky bits, so 02700 is reset as well as 0755.
  if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
    *error = "cannot make the folder " + dir + " private: " + reason(errno);
    return false;
  }
  return true;
}

}  // namespace bedwise::files
