// HttpRequester: one HTTP request at a time, as the transport needs it for
// the server address lists (the HTTP-DNS GET, the anycast POST) and the
// connectivity test. The HTTP client lives in the support services, above
// the transport; the services install a factory of requesters over it at
// start-up (InstallServices), so the transport makes HTTP requests without
// linking upwards.
//
// A requester is owned by its user and used on one thread with a task runner
// (the logic thread). Without an installed factory, Create gives a requester
// that answers every request at once with kErrorUnavailable, so a caller
// falls back to its other address sources.
#ifndef NEROVA_CORE_NETWORK_HTTP_HTTP_REQUESTER_H_
#define NEROVA_CORE_NETWORK_HTTP_HTTP_REQUESTER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/callback.h"

class HttpRequester {
 public:
  // Runs once per request with (the HTTP status when an answer arrived,
  // otherwise an error code of the HTTP side: negative when the transfer
  // failed, 6015 when a request is still running, 6017 when the URL does not
  // parse; the answer body, empty when there is none).
  using Completion = base::OnceCallback<void(int32_t code, const im::basic::NQCopyOnWriteBuffer& body)>;
  using Factory = std::function<std::unique_ptr<HttpRequester>()>;

  // The answer of every request when no HTTP side is installed.
  static constexpr int32_t kErrorUnavailable = -1000;

  virtual ~HttpRequester() = default;

  // Sends a GET of |url|. |done| runs later on this thread, exactly once,
  // unless Cancel or the destructor comes first; a request refused at once
  // (one still running, a URL that does not parse) may answer before Get
  // returns.
  virtual void Get(const std::string& url, Completion done) = 0;
  // As Get, with |body| sent unchanged as a POST.
  virtual void Post(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body, Completion done) = 0;
  // Stops the running request; its completion is not called.
  virtual void Cancel() = 0;
  virtual bool IsRunning() const = 0;

  // Installs the factory that Create uses (null removes it). Any thread;
  // requesters made before keep working.
  static void InstallFactory(Factory factory);
  // A new requester from the installed factory.
  static std::unique_ptr<HttpRequester> Create();
};

#endif  // NEROVA_CORE_NETWORK_HTTP_HTTP_REQUESTER_H_
