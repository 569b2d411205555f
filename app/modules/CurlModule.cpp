// bedwise-curl: the HTTPS transport for a remote record service, loaded only when one is used.
#include <QtGlobal>

#include "store/CurlTransport.h"

extern "C" Q_DECL_EXPORT bedwise::wire::Transport* bedwise_make_curl_transport() {
  return new bedwise::store::CurlTransport;
}
