#pragma once
// Carries the store's requests to the record service: builds each request (path under /1/, headers,
// JSON body), hands it to a Transport, turns the response into a result or a BackendError, and
// retries temporary failures. Keeps the installation identifier and the network-activity count.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "wire/Http.h"
#include "wire/Value.h"

namespace bedwise::store {

struct ClientSettings {
  std::string serverAddress;      // "https://host:port/anything" — its path is replaced by /1/...
  std::string dataDirectory;      // private data area: installation id, last application id
  std::string osVersion;          // X-Parse-OS-Version, already formed ("6.1.0 (#1 SMP ...)")
  std::string appBuildVersion;    // X-Parse-App-Build-Version; empty = header not sent
  std::string appDisplayVersion;  // X-Parse-App-Display-Version; empty = header not sent
  // Injected for tests: the wait between attempts and the random draw r in [0, 1].
  std::function<void(std::chrono::duration<double>)> sleep;  // default: really sleep
  std::function<double()> random01;                          // default: uniform, steps of 1/65535
  // How long the activity indicator stays on after the last attempt ends.
  std::chrono::duration<double> activityHideDelay{0.17};
};

// The operating system's version text, then " (<kernel build>)" when the kernel reports one,
// for ClientSettings::osVersion (also used when that is left empty).
std::string systemOsVersion();

// Codes the client makes itself (the service's own codes pass through).
inline constexpr int kErrorUnexpectedResponse = 1;
inline constexpr int kErrorConnectionFailed = 100;
inline constexpr int kErrorNoResults = 101;
inline constexpr int kErrorInvalidJson = 107;
// The record service's certificate could not be verified (not retried).
inline constexpr int kErrorUntrustedPeer = 9001;

struct BackendRequest {
  std::string method;  // GET, POST, PUT, DELETE (before _method tunnelling)
  std::string path;    // "classes/zABC" or "classes/zABC/objectId"
  // The parameters as compact JSON object text, as wire::appendEncoded writes it (a save's body is
  // written on the caller's thread); empty: none.
  std::string parameters;
  // X-Parse-Request-Id; empty: a new random one. A save gives its own, kept across restarts.
  std::string requestId;
};

struct BackendError {
  int code = 0;
  std::string message;
  bool temporary = false;
  wire::Value details;  // the error body's other fields, when there was one
};

// The answer's body read into Values (dates decoded), or the failure.
using BackendResult = std::variant<wire::Value, BackendError>;

class NetworkActivity;

// What a person may need to know about the record service, told from the thread that learnt it.
struct ServiceNotice {
  enum class Kind {
    Answered,     // a request succeeded
    Unreachable,  // an attempt failed in a way worth retrying: no connection, a time-out, a 5xx
    SaveFailed,   // a save failed for good; its changes stay pending on the object
    Overwrote,    // a save replaced a value another device had changed since (detail: the keys)
    Untrusted,    // the service's certificate is not trusted (detail: why, "self-signed certificate")
  };
  Kind kind;
  std::string detail;  // the failure's message (never holding the client key); empty for Answered
};

class BackendClient {
 public:
  BackendClient(std::shared_ptr<wire::Transport> transport, ClientSettings settings);
  ~BackendClient();
  BackendClient(const BackendClient&) = delete;
  BackendClient& operator=(const BackendClient&) = delete;

  // Empty values throw std::invalid_argument. A different application id than the one recorded
  // discards the installation identifier.
  void configure(const std::string& applicationId, const std::string& clientKey);

  // Blocking on the calling thread (the store calls it from its background threads for saves).
  BackendResult send(const BackendRequest& request, bool retry = true);

  std::string installationId();
  NetworkActivity& activity();

  // Told of every ServiceNotice from now on, on the thread of the request; must not block.
  void setServiceObserver(std::function<void(const ServiceNotice&)> observer);
  void notify(const ServiceNotice& notice);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace bedwise::store
