// HttpClientRequester: the transport's HttpRequester over an HttpClient of
// the support services: what the channel switcher's address-list requests
// and connectivity test go through. Install makes it the requester factory
// of the transport (part of InstallServices).
//
// Owned by the transport component that asked HttpRequester::Create for it;
// used on that component's thread, as its HttpClient is.
#ifndef NEROVA_CORE_SERVICES_HTTP_HTTP_CLIENT_REQUESTER_H_
#define NEROVA_CORE_SERVICES_HTTP_HTTP_CLIENT_REQUESTER_H_

#include <string>

#include "core/network/http/http_requester.h"
#include "core/services/http/http_client.h"

class HttpClientRequester final : public HttpRequester {
 public:
  // Makes HttpRequester::Create hand out HttpClientRequesters.
  static void Install();

  HttpClientRequester() = default;

  void Get(const std::string& url, Completion done) override;
  void Post(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body, Completion done) override;
  void Cancel() override { client_.Cancel(); }
  bool IsRunning() const override { return client_.IsRunning(); }

 private:
  // The client's completion with the headers left out.
  static HttpClient::CompletionCallback Adapt(Completion done);

  HttpClient client_;
};

#endif  // NEROVA_CORE_SERVICES_HTTP_HTTP_CLIENT_REQUESTER_H_
