/*
 * Passes a requester's GET and POST on to its HttpClient, without progress reports, and hands back
 * the code and the body.
 */
#include "core/services/http/http_client_requester.h"

#include <memory>
#include <utility>

#include "platform/base/bind.h"

void HttpClientRequester::Install() {
  // Each call makes a new requester with its own HttpClient, so one owner's running request does
  // not block another's.
  HttpRequester::InstallFactory([] { return std::make_unique<HttpClientRequester>(); });
}

HttpClient::CompletionCallback HttpClientRequester::Adapt(Completion done) {
  return base::BindOnce(
      [](Completion done, int32_t code, const im::common::HttpHeaders&, const im::basic::NQCopyOnWriteBuffer& body) {
        std::move(done).Run(code, body);
      },
      std::move(done));
}

void HttpClientRequester::Get(const std::string& url, Completion done) {
  client_.Get(url, nullptr, Adapt(std::move(done)));
}

void HttpClientRequester::Post(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body, Completion done) {
  client_.Post(url, body, nullptr, Adapt(std::move(done)));
}
