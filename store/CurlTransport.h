#pragma once
// HTTP(S) through libcurl. Easy handles are pooled, so sequential requests reuse their kept-alive
// connections. No cookies, no cache, no user agent of its own; TLS peer and host are verified; an
// attempt that receives nothing for 60 s fails. A certificate that cannot be verified is told
// apart from other failures (TransportResult::untrusted). Thread-safe.
#include <memory>
#include <string>

#include "wire/Http.h"

namespace bedwise::store {

class CurlTransport final : public wire::Transport {
 public:
  // caFile: a PEM file of the certificate authorities to trust, in place of the system's store
  // (a private CA for the record service alone); empty: the system's store.
  explicit CurlTransport(std::string caFile = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  wire::TransportResult perform(const wire::HttpRequest& request) override;

 private:
  struct Pool;
  std::unique_ptr<Pool> pool_;
  std::string caFile_;
};

}  // namespace bedwise::store
