/*
 * Keeps one random UUID per data directory and ties it to an application identifier stored beside
 * it. applicationConfigured() compares the stored identifier with the given one and discards the
 * UUID when they differ; get() returns the UUID from memory, then from disk, and otherwise makes a
 * new one. Both hold mutex_ throughout, file access included. Failed writes are logged and do not
 * stop the caller.
 */
#include "store/InstallationId.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>

#include "files/PrivateFiles.h"
#include "logging/Log.h"

namespace bedwise::store {

namespace {

// A file that is not there and one that was refused both give nullopt; only the refusal is logged.
std::optional<std::string> readSmallFile(const std::string& path) {
  files::FileRead read = files::readPrivateFile(path, files::kMostIdentifierBytes);
  if (read.status == files::ReadStatus::Refused) BEDWISE_LOG(Warning, Store) << read.error;
  if (!read.ok()) return std::nullopt;
  return std::move(read.bytes);
}

bool writeFileAtomically(const std::string& path, const std::string& content) {
  std::string error;
  if (files::writeFileAtomically(path, content, &error)) return true;
  BEDWISE_LOG(Warning, Store) << error;
  return false;
}

bool ensureDirectory(const std::string& dir) {
  std::string error;
  if (files::preparePrivateDirectory(dir, &error, /*mayBeLink=*/false)) return true;
  BEDWISE_LOG(Warning, Store) << error;
  return false;
}

}  // namespace

std::string randomUuid() {
  // Each thread has its own engine, so no lock is needed. It is seeded once per thread with eight
  // words from the random device.
  static thread_local std::mt19937_64 engine{[] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }()};
  std::array<unsigned char, 16> b{};
  const std::uint64_t hi = engine(), lo = engine();
  for (std::size_t i = 0; i < 8; ++i) {
    b[i] = static_cast<unsigned char>(hi >> (8 * i));
    b[i + 8] = static_cast<unsigned char>(lo >> (8 * i));
  }
  // Only the upper four bits change: 0xAB becomes 0x4B, so the third group starts with 4.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  // The top two bits become 10, so the fourth group starts with 8, 9, a or b; 0xFF becomes 0xBF.
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

// Checks length, hyphen positions and lower-case hex digits. Upper case is refused, and the
// version and variant digits are not examined.
bool isUuidText(const std::string& t) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

InstallationId::InstallationId(std::string dataDirectory) : dir_(std::move(dataDirectory)) {}

std::string InstallationId::path(const char* name) const { return dir_ + "/" + name; }

void InstallationId::applicationConfigured(const std::string& applicationId) {
  std::lock_guard lock(mutex_);
  if (dir_.empty()) return;
  const auto recorded = readSmallFile(path(kAppIdFile));
  // With no recorded identifier the code goes on to record this one and keeps an installation
  // identifier that already exists.
  if (recorded && *recorded == applicationId) return;
  if (recorded) {
    // Another application's identity must not be carried into this one.
    id_.reset();
    std::error_code ec;
    std::filesystem::remove(path(kIdFile), ec);
  }
  // Recorded only after the old UUID is gone. If the process stops in between, the stored
  // identifier still differs and the next call discards again; the reverse order could leave the
  // old UUID under the new application.
  if (!ensureDirectory(dir_) || !writeFileAtomically(path(kAppIdFile), applicationId))
    BEDWISE_LOG(Warning, Store) << "could not record the application identifier in " << dir_;
}

std::string InstallationId::get() {
  std::lock_guard lock(mutex_);
  if (id_) return *id_;
  if (!dir_.empty()) {
    if (auto text = readSmallFile(path(kIdFile)); text && isUuidText(*text)) {
      id_ = *text;
      return *id_;
    }
  }
  // Set in memory before it is written, so later calls on this object return the same identifier
  // even when the disk refuses it.
  id_ = randomUuid();
  if (!dir_.empty() && (!ensureDirectory(dir_) || !writeFileAtomically(path(kIdFile), *id_)))
    BEDWISE_LOG(Warning, Store) << "could not write the installation identifier in " << dir_;
  return *id_;
}

}  // namespace bedwise::store
