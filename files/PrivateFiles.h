#pragma once
// The application's own files and folders in its data directory, which may lie in a place others
// can reach (`--data-dir` in a shared folder): nothing here follows a symbolic link at a file's
// name, reads more than it was told a file may hold, blocks on a pipe, or keeps a folder that
// someone else owns or may write in.
//
// Writing replaces a file so that a reader, or the next start after a crash or a kill at any
// instant, sees either the whole old content or the whole new one: the bytes go to a new temporary
// file in the same folder (created exclusively, never through a link), are flushed to the disk,
// and the temporary file is renamed over the name (a link there is replaced, not followed); then
// the folder itself is flushed so the rename survives a power cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bedwise::files {

// Bounds for the small files: an identifier or a key (a few bytes, with room for a newline).
inline constexpr std::size_t kMostIdentifierBytes = 4096;

enum class ReadStatus { Ok, Missing, Refused };

struct FileRead {
  ReadStatus status = ReadStatus::Refused;
  std::string bytes;  // the whole file when Ok
  std::string error;  // why not, naming the file, when Refused
  bool ok() const { return status == ReadStatus::Ok; }
};

// The whole file at `path` if it is a regular file of at most `most` bytes. A link at the name
// (unless `mayBeLink`: a file the person named, not one of the data directory's), a pipe, a device,
// a folder or a longer file is refused (never waited on, never read past `most`).
FileRead readPrivateFile(const std::string& path, std::size_t most, bool mayBeLink = false);

// The same checks, leaving the reading to the caller: an open descriptor (close it) with the
// file's size in `size`, or -1 with `missing` set when there is no such file, else with `error`.
int openPrivateFile(const std::string& path, std::size_t most, std::uint64_t* size, bool* missing, std::string* error,
                    bool mayBeLink = false);

// One replacement of a file, written in pieces: append(), then commit(). Without a commit (or when
// a piece failed) the temporary file is removed and the old file is untouched.
class AtomicWriter {
 public:
  // `mode` is the new file's, exactly (the umask does not loosen or tighten it).
  explicit AtomicWriter(std::string path, unsigned mode = 0600);
  ~AtomicWriter();
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  bool append(const void* data, std::size_t size);
  bool append(std::string_view bytes) { return append(bytes.data(), bytes.size()); }
  // False with the reason in error(); the old file is then untouched.
  bool commit();
  const std::string& error() const { return error_; }

 private:
  void fail(const char* what, const std::string& name);
  std::string path_;
  std::string temporary_;
  std::string error_;
  int fd_ = -1;
};

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, unsigned mode = 0600);

// Temporary files a write cut short left beside `path` ("<name>.tmp-*"); removed at start.
void removeLeftoverTemporaries(const std::string& path);

// Makes `dir` (and the folders above it that are missing) and makes sure it is the person's own:
// a folder owned by this user that no one else may write in, mode 0700 afterwards. A folder owned
// by someone else or writable by everyone is refused (something may already have been put in it),
// as is, with `mayBeLink` false, a symbolic link at its name. False with a message naming it.
bool preparePrivateDirectory(const std::string& dir, std::string* error, bool mayBeLink = true);

}  // namespace bedwise::files
