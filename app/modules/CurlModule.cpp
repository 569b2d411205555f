// bedwise-curl: the HTTPS transport for a remote record service, loaded only when one is used.
#include <QtGlobal>

#include "store/CurlTransport.h"

// caFile: a PEM file of the certificate authorities to trust; empty: the system's store.
extern "C" Q_DECL_EXPORT bedwise::wire::Transport* bedwise_make_curl_transport(const char* caFile) {
  return new bedwise::store::CurlTransport(caFile ? caFile : "");
}
