// TestHttpService: the HTTP side of the test service (cpp-httplib on its own
// listener thread, 127.0.0.1 only): the anycast address-list service (POST
// of an address-list request frame, answered by an address-list frame) and
// the HTTP DNS service (GET with "dn" = the hex of the DES-ECB-enciphered
// domain, answered by the hex of the DES-ECB-enciphered ";"-separated IP
// list, under KeySettings' HTTP-DNS key).
//
// Owned by TestService; every method may be called from any thread.
#ifndef NEROVA_TESTING_SERVER_TEST_HTTP_SERVICE_H_
#define NEROVA_TESTING_SERVER_TEST_HTTP_SERVICE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/server/address_list_answer.h"

namespace nerova::testing {

class TestHttpService {
 public:
  TestHttpService();
  TestHttpService(const TestHttpService&) = delete;
  TestHttpService& operator=(const TestHttpService&) = delete;
  ~TestHttpService();

  // Binds 127.0.0.1 on an ephemeral port and starts listening; false when
  // it cannot bind.
  bool Start();
  void Stop();
  uint16_t port() const;

  // Anycast: the list answered (empty by default) and the HTTP status
  // (200 by default; with another status the body is empty).
  void SetAnycastAnswer(AddressListAnswer answer);
  void SetAnycastStatus(int status);
  // HTTP DNS: the IP literals answered (none by default), the status (200),
  // or a raw body that replaces the enciphered list (nullopt: none).
  void SetHttpDnsAnswer(std::vector<std::string> ips);
  void SetHttpDnsStatus(int status);
  void SetHttpDnsRawBody(std::optional<std::string> body);

  size_t anycast_requests() const;
  size_t http_dns_requests() const;
  // The last anycast request as read (zeros before any, or when it did not
  // decode; bad frames are answered 400).
  AddressListRequest last_anycast_request() const;
  // The domain the last HTTP DNS query asked for, deciphered.
  std::string last_dns_domain() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_HTTP_SERVICE_H_
