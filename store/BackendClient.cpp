#include "store/BackendClient.h"

#include <sys/utsname.h>

#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "logging/Log.h"
#include "store/ActivityCounter.h"
#include "store/InstallationId.h"
#include "wire/Json.h"

namespace bedwise::store {

namespace {

constexpr int kMaxAttempts = 5;
// A Retry-After shorter than this is taken as this, so a server cannot make the client spin.
constexpr double kShortestRetryAfter = 0.5;
// However often a server asks to be tried again, one request stops after this many attempts.
constexpr int kMostAttemptsAsked = 64;
constexpr const char* kClientVersion = "i1.9.1";

double defaultRandom01() {
  static thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> steps(0, 65535);
  return steps(engine) / 65535.0;
}

void defaultSleep(std::chrono::duration<double> d) { std::this_thread::sleep_for(d); }

// scheme://authority of an address, without its path, query or fragment.
std::string origin(const std::string& address) {
  const auto scheme = address.find("://");
  if (scheme == std::string::npos) return address;
  const auto end = address.find_first_of("/?#", scheme + 3);
  return end == std::string::npos ? address : address.substr(0, end);
}

// Response text for messages and the log: long bodies are cut, the rest kept as it came.
std::string excerpt(const std::string& text, std::size_t limit = 300) {
  return text.size() <= limit ? text : text.substr(0, limit) + "...";
}

// The error fields of a body of status 400 or above, when it is an object holding `error`.
std::optional<BackendError> errorFields(wire::Value& body) {
  auto dict = body.asDictionary();
  if (!dict || !dict->count("error")) return std::nullopt;
  BackendError e;
  auto code = dict->find("code");
  const auto* codeValue = code == dict->end() ? nullptr : &code->second;
  e.code = codeValue && codeValue->kind() == wire::Value::Kind::Integer ? static_cast<int>(*codeValue->asInteger()) : 0;
  const wire::Value& message = dict->at("error");
  e.message = message.asText() ? *message.asText() : wire::encodeText(message);
  dict->erase("code");
  dict->erase("error");
  e.details = std::move(body);
  return e;
}

// One attempt's outcome: the parsed body on success, else the failure.
// "SSL certificate problem: self-signed certificate" -> "self-signed certificate"
std::string untrustedReason(const std::string& message) {
  static constexpr std::string_view kPrefix = "SSL certificate problem: ";
  return message.rfind(kPrefix, 0) == 0 ? message.substr(kPrefix.size()) : message;
}

BackendResult interpret(const wire::TransportResult& t) {
  if (t.bodyTooLarge || (t.response && t.response->body.size() > wire::kMaxResponseBody))
    return BackendError{kErrorUnexpectedResponse, "response body larger than 16 MiB", false, {}};
  if (!t.response && t.untrusted) return BackendError{kErrorUntrustedPeer, t.error, false, {}};
  if (!t.response) {
    const bool clientError = t.statusBeforeFailure >= 400 && t.statusBeforeFailure <= 499;
    return BackendError{kErrorConnectionFailed, t.error.empty() ? "connection failed" : t.error, !clientError, {}};
  }
  const wire::HttpResponse& r = *t.response;
  std::string parseError;
  auto body = wire::parseValue(r.body, wire::kMaxJsonDepth, &parseError);
  if (!body) return BackendError{kErrorInvalidJson, parseError, false, {}};
  if (r.status >= 200 && r.status <= 399) return std::move(*body);
  if (r.status >= 400) {
    if (auto e = errorFields(*body)) {
      e->temporary = r.status >= 500;
      return std::move(*e);
    }
  }
  return BackendError{kErrorUnexpectedResponse, excerpt(r.body, 4096), false, {}};
}

// The seconds of a Retry-After given as delta-seconds; none for a date or anything else.
std::optional<double> retryAfterOf(const wire::TransportResult& t) {
  if (!t.response) return std::nullopt;
  const std::string* v = wire::findHeader(t.response->headers, "Retry-After");
  if (!v || v->empty() || v->size() > 9) return std::nullopt;
  double seconds = 0;
  for (char c : *v) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  return std::max(seconds, kShortestRetryAfter);
}

}  // namespace

std::string systemOsVersion() {
  struct utsname u {};
  if (::uname(&u) != 0) return "unknown";
  std::string text = u.release;
  if (u.version[0] != '\0') text += std::string(" (") + u.version + ")";
  return text;
}

struct BackendClient::Impl {
  Impl(std::shared_ptr<wire::Transport> t, ClientSettings s)
      : transport(std::move(t)),
        settings(std::move(s)),
        installation(settings.dataDirectory),
        activity(settings.activityHideDelay) {
    if (!settings.sleep) settings.sleep = defaultSleep;
    if (!settings.random01) settings.random01 = defaultRandom01;
    if (settings.osVersion.empty()) settings.osVersion = systemOsVersion();
    base = origin(settings.serverAddress);
  }

  wire::HttpRequest build(const BackendRequest& request, const std::string& requestId) {
    wire::HttpRequest out;
    out.url = base + "/1/" + wire::encodePathSegments(request.path);
    out.method = request.method;
    const bool tunnel = out.method == "GET" || out.method == "HEAD" || out.method == "DELETE";
    if (!request.parameters.empty() && tunnel) {
      // The method goes in the body, beside the parameters, and the request is sent as a POST.
      const auto parsed = wire::parseValue(request.parameters);
      wire::DictionaryRef params = parsed ? parsed->asDictionary() : nullptr;
      if (!params) params = std::make_shared<wire::Dictionary>();
      (*params)["_method"] = wire::Value(out.method);
      out.method = "POST";
      out.body = wire::encodeText(wire::Value(params));
    } else {
      out.body = request.parameters;
    }
    std::string appId, key;
    {
      std::lock_guard lock(credentialsMutex);
      appId = applicationId;
      key = clientKey;
    }
    out.headers = {
        {"X-Parse-Application-Id", appId},
        {"X-Parse-Client-Key", key},
        {"X-Parse-Client-Version", kClientVersion},
        {"X-Parse-OS-Version", settings.osVersion},
    };
    if (!settings.appBuildVersion.empty())
      out.headers.emplace_back("X-Parse-App-Build-Version", settings.appBuildVersion);
    if (!settings.appDisplayVersion.empty())
      out.headers.emplace_back("X-Parse-App-Display-Version", settings.appDisplayVersion);
    out.headers.emplace_back("X-Parse-Installation-Id", installation.get());
    // Lets a server answer a repeated create or update from its first outcome instead of writing twice.
    out.headers.emplace_back("X-Parse-Request-Id", requestId);
    if (!out.body.empty()) out.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    return out;
  }

  // A server may echo what it was sent; the key must not reach a log through an error message.
  void redactClientKey(std::string& text) {
    std::string key;
    {
      std::lock_guard lock(credentialsMutex);
      key = clientKey;
    }
    if (key.empty()) return;
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at))
      text.replace(at, key.size(), "(client key)");
  }

  std::shared_ptr<wire::Transport> transport;
  ClientSettings settings;
  std::string base;
  InstallationId installation;
  ActivityCounter activity;
  std::mutex credentialsMutex;
  std::string applicationId, clientKey;
  std::mutex observerMutex;
  std::function<void(const ServiceNotice&)> observer;
};

BackendClient::BackendClient(std::shared_ptr<wire::Transport> transport, ClientSettings settings)
    : d_(std::make_unique<Impl>(std::move(transport), std::move(settings))) {}

BackendClient::~BackendClient() = default;

void BackendClient::configure(const std::string& applicationId, const std::string& clientKey) {
  if (applicationId.empty() || clientKey.empty())
    throw std::invalid_argument("the application identifier and the client key must not be empty");
  d_->installation.applicationConfigured(applicationId);
  std::lock_guard lock(d_->credentialsMutex);
  d_->applicationId = applicationId;
  d_->clientKey = clientKey;
}

BackendResult BackendClient::send(const BackendRequest& request, bool retry) {
  const wire::HttpRequest http = d_->build(request, request.requestId.empty() ? randomUuid() : request.requestId);
  // The schedule: attempts at 0, d, 3d, 7d and 15d (d drawn from 1-2 s). A Retry-After from the
  // server brings the next attempt forward, never later than the schedule's next one, and attempts
  // end where the schedule ends: a server back after 5 s is tried again after about 5 s, not 7d.
  const double d = 1.0 + d_->settings.random01();
  const auto scheduled = [d](int k) { return d * ((1 << k) - 1); };
  const int attempts = retry ? kMaxAttempts : 1;
  const double end = scheduled(attempts - 1);
  double elapsed = 0;  // the waits so far, in seconds
  BackendError last;
  for (int attempt = 1;; ++attempt) {
    wire::TransportResult t;
    {
      ActivityCounter::Scope running(d_->activity);
      try {
        t = d_->transport->perform(http);
      } catch (const std::exception& e) {
        t.error = std::string("transport failed: ") + e.what();
      }
    }
    auto outcome = interpret(t);
    if (std::holds_alternative<wire::Value>(outcome)) {
      notify({ServiceNotice::Kind::Answered, {}});
      return outcome;
    }
    last = std::move(std::get<BackendError>(outcome));
    d_->redactClientKey(last.message);
    if (last.temporary) notify({ServiceNotice::Kind::Unreachable, last.message});
    if (last.code == kErrorUntrustedPeer) notify({ServiceNotice::Kind::Untrusted, untrustedReason(last.message)});
    // The next point of the schedule after now (a small margin for the sums of waits).
    int next = 1;
    while (next < attempts && scheduled(next) <= elapsed + 1e-9) ++next;
    if (!last.temporary || next >= attempts || attempt >= kMostAttemptsAsked) {
      BEDWISE_LOG(Warning, Store) << request.method << " /1/" << request.path << " failed (code " << last.code << ": "
                                  << excerpt(last.message) << ")";
      break;
    }
    double wait = scheduled(next) - elapsed;
    if (const auto asked = retryAfterOf(t); asked && *asked < wait) wait = *asked;
    wait = std::min(wait, end - elapsed);
    BEDWISE_LOG(Info, Store) << request.method << " /1/" << request.path << " failed (code " << last.code << ": "
                             << excerpt(last.message) << "); trying again in " << wait << " s";
    d_->settings.sleep(std::chrono::duration<double>(wait));
    elapsed += wait;
  }
  return last;
}

std::string BackendClient::installationId() { return d_->installation.get(); }

NetworkActivity& BackendClient::activity() { return d_->activity; }

void BackendClient::setServiceObserver(std::function<void(const ServiceNotice&)> observer) {
  std::lock_guard lock(d_->observerMutex);
  d_->observer = std::move(observer);
}

void BackendClient::notify(const ServiceNotice& notice) {
  std::function<void(const ServiceNotice&)> observer;
  {
    std::lock_guard lock(d_->observerMutex);
    observer = d_->observer;
  }
  if (observer) observer(notice);
}

}  // namespace bedwise::store
