// SsoStreamHost: what the QUIC side of the test service needs to serve a
// client stream in process, as one SSO connection of the service without a
// socket (implemented by TestService).
//
// Called on the service's thread only.
#ifndef NEROVA_TESTING_SERVER_SSO_STREAM_HOST_H_
#define NEROVA_TESTING_SERVER_SSO_STREAM_HOST_H_

#include <memory>

#include "testing/server/sso_connection.h"

namespace nerova::testing {

class SsoStreamHost {
 public:
  virtual ~SsoStreamHost() = default;
  // A new SSO connection of the service, counted as an accepted one, that
  // the stream feeds (SsoConnection::Feed) and whose answers go to |sink|.
  // It may already be closed (the service resets every new connection).
  virtual std::shared_ptr<SsoConnection> OpenStreamConnection(SsoConnection::Sink sink) = 0;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SSO_STREAM_HOST_H_
