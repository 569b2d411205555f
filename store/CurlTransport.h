#pragma once
// HTTP(S) through libcurl. Easy handles are pooled, so sequential requests reuse their kept-alive
// connections. No cookies, no cache, no user agent of its own; TLS peer and host are verified; an
// attempt that receives nothing for 60 s fails. Thread-safe.
#include <memory>

#include "wire/Http.h"

namespace bedwise::store {

class CurlTransport final : public wire::Transport {
 public:
  CurlTransport();
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  wire::TransportResult perform(const wire::HttpRequest& request) override;

 private:
  struct Pool;
  std::unique_ptr<Pool> pool_;
};

}  // namespace bedwise::store
