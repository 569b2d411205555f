#pragma once
// The installation identifier: a lower-case random UUID kept in a small file (mode 0600) in the
// client's private data directory, next to the application identifier it was last configured with.
// Read from disk once per process; every access is serialised.
#include <mutex>
#include <optional>
#include <string>

namespace bedwise::store {

// A random version-4 UUID in lower case: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string randomUuid();
// True for the 36-character lower-case text form of a UUID.
bool isUuidText(const std::string& text);

class InstallationId {
 public:
  static constexpr const char* kIdFile = "installationId";
  static constexpr const char* kAppIdFile = "applicationId";

  // dataDirectory empty: the identifier lives in memory only.
  explicit InstallationId(std::string dataDirectory);

  // A different application identifier than the recorded one discards the installation
  // identifier, on disk and in memory, and records the new one.
  void applicationConfigured(const std::string& applicationId);

  // The identifier, made and written (awaited) when the file is missing, unreadable or invalid.
  std::string get();

 private:
  std::string path(const char* name) const;

  std::mutex mutex_;
  std::string dir_;
  std::optional<std::string> id_;
};

}  // namespace bedwise::store
