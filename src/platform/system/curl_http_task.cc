/*
 * Carries one HTTP request through a libcurl easy handle, from checked options to a posted result.
 * Prepare has to succeed first: it settles URL, headers, proxy and files, and registers static
 * callbacks that mostly get the task back as their context pointer. During the transfer these
 * collect the answer, stream files and post progress, and they leave a flag behind when they stop
 * it. Finish turns result code and flags into an outcome, moves a completed download into place
 * and posts to reply_runner_. A task destroyed before Finish posts no result.
 */
#include "platform/system/curl_http_task.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "platform/base/location.h"
#include "platform/net/ip_address.h"
#include "platform/net/local_address.h"
#include "platform/system/curl_http_session.h"
#include "platform/system/uuid.h"

namespace platform {

namespace {

// Atomic because tasks may be created on several threads; the session finds and cancels tasks by
// these ids, so they must not repeat.
std::atomic<uint64_t> g_next_task_id{1};

// Callers pass differences of two times, which can be negative when a phase was never reached;
// those become 0. Fractions are dropped, so 1999 gives 1, and huge values stop at UINT32_MAX.
uint32_t MicrosToMillis(curl_off_t micros) {
  if (micros <= 0) return 0;
  return static_cast<uint32_t>(std::min<curl_off_t>(micros / 1000, UINT32_MAX));
}

// CURLE_WRITE_ERROR also results when OnBody refuses an answer that is too large, so Finish looks
// at the task's own flags before it asks here.
HttpSessionResult::Error MapCurlError(CURLcode result) {
  switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpSessionResult::Error::kTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpSessionResult::Error::kResolveFailed;
    case CURLE_COULDNT_CONNECT:
      return HttpSessionResult::Error::kConnectFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpSessionResult::Error::kTlsFailed;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpSessionResult::Error::kAnswerTooLarge;
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
      return HttpSessionResult::Error::kLocalFile;
    default:
      return HttpSessionResult::Error::kTransferFailed;
  }
}

bool HasLineBreak(const std::string& text) {
  // The explicit length keeps the NUL in the set. A NUL inside a header would cut the line short
  // once it is passed on as a C string.
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string TrimSpaces(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  // For a value of one space, nine characters and one space, begin is 1 and end is 9, so the
  // length is 9.
  return text.substr(begin, end - begin + 1);
}

// One write may take only part of the data, so the loop goes on from where it stopped. On failure
// the part already written stays in the file.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

CurlHttpTask::CurlHttpTask(HttpSessionRequest request, scoped_refptr<base::SingleThreadTaskRunner> reply_runner,
                           DoneCallback done, ProgressCallback progress)
    : id_(g_next_task_id.fetch_add(1)),
      request_(std::move(request)),
      reply_runner_(std::move(reply_runner)),
      done_(std::move(done)),
      progress_(std::move(progress)) {}

// The easy handle goes first because it still points at the two lists. Freeing a null list is
// allowed, so this also works for a task that was never prepared.
CurlHttpTask::~CurlHttpTask() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  curl_slist_free_all(header_list_);
  curl_slist_free_all(connect_to_list_);
  CloseFiles();
  // A download that did not end in a 2xx answer (or was cancelled) leaves
  // the target as it was.
  if (!download_temp_path_.empty()) ::unlink(download_temp_path_.c_str());
}

// The descriptors are set to -1, so closing twice does no harm; Finish may have closed the
// download already.
void CurlHttpTask::CloseFiles() {
  if (upload_fd_ >= 0) ::close(upload_fd_);
  upload_fd_ = -1;
  if (download_fd_ >= 0) ::close(download_fd_);
  download_fd_ = -1;
}

// The error is set to kLocalFile up front and cleared only at the end, so each early return
// already carries it. Files opened before a failure are left to the destructor.
bool CurlHttpTask::OpenFiles(HttpSessionResult* failure) {
  failure->error = HttpSessionResult::Error::kLocalFile;
  if (!request_.upload_path.empty()) {
    upload_fd_ = ::open(request_.upload_path.c_str(), O_RDONLY | O_CLOEXEC);
    std::optional<int64_t> size = base::GetFileSize(request_.upload_path);
    if (upload_fd_ < 0 || !size) {
      failure->error_message = std::string("open upload file failed: ") + std::strerror(errno);
      return false;
    }
    // Announced to the server as the body's length, so the file must keep this size until the
    // upload is over.
    upload_size_ = static_cast<uint64_t>(*size);
  }
  if (!request_.download_path.empty()) {
    // Beside the target, so the final rename stays on one file system.
    download_temp_path_ = request_.download_path + ".part-" + GenerateUUID();
    download_fd_ = base::OpenPrivateFile(download_temp_path_, O_WRONLY | O_EXCL | O_NOFOLLOW);
    if (download_fd_ < 0) {
      failure->error_message = std::string("create download file failed: ") + std::strerror(errno);
      // Without this the destructor would unlink a path that this task did not create.
      download_temp_path_.clear();
      return false;
    }
  }
  failure->error = HttpSessionResult::Error::kNone;
  return true;
}

// Lets a URL that holds an IP be spoken to under a name. For an https URL with host IP and
// connect_to_name N, the list entry is N:443:IP:443 and the URL's host becomes N. Returns false
// when the host is not an IP literal or a step fails, and effective_url_ is then unchanged.
bool CurlHttpTask::ApplyConnectTo() {
  CURLU* handle = curl_url();
  if (handle == nullptr) return false;
  bool ok = false;
  char* host = nullptr;
  char* port = nullptr;
  char* rebuilt = nullptr;
  if (curl_url_set(handle, CURLUPART_URL, effective_url_.c_str(), 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    std::string ip = host;
    unsigned char probe[16];
    // A URL writes an IPv6 host in brackets, which inet_pton does not accept. The bracketed form
    // is still the one used in the entry, where colons separate the fields.
    bool bracketed = ip.size() > 2 && ip.front() == '[' && ip.back() == ']';
    std::string bare = bracketed ? ip.substr(1, ip.size() - 2) : ip;
    bool literal = inet_pton(AF_INET, bare.c_str(), probe) == 1 || inet_pton(AF_INET6, bare.c_str(), probe) == 1;
    if (literal && curl_url_set(handle, CURLUPART_HOST, request_.connect_to_name.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_URL, &rebuilt, 0) == CURLUE_OK && rebuilt != nullptr) {
      // libcurl connects to the IP but speaks for the name (Host, TLS
      // server name) and verifies the certificate against it.
      std::string entry = request_.connect_to_name + ":" + port + ":" + ip + ":" + port;
      connect_to_list_ = curl_slist_append(nullptr, entry.c_str());
      effective_url_ = rebuilt;
      ok = true;
    }
  }
  // Reached on success and failure alike; curl_free accepts null for parts that were never
  // fetched.
  curl_free(host);
  curl_free(port);
  curl_free(rebuilt);
  curl_url_cleanup(handle);
  return ok;
}

void CurlHttpTask::ApplyProxy(CURLcode* rc) {
  const HttpSessionProxy& proxy = request_.proxy;
  // Keeps the first error: later steps still run but cannot overwrite it. The code is shared with
  // Prepare, which checks it once at its end.
  auto set = [rc](CURLcode step) {
    if (*rc == CURLE_OK) *rc = step;
  };
  if (proxy.kind == HttpSessionProxy::Kind::kNone || proxy.host.empty() || proxy.port == 0) {
    // The environment's proxy variables are not the app's choice.
    set(curl_easy_setopt(easy_, CURLOPT_PROXY, ""));
    return;
  }
  // The port is a field of its own, so a colon in the host means an IPv6 literal. Brackets keep it
  // apart from the port: host a:b with port 1080 becomes [a:b]:1080.
  bool ipv6 = proxy.host.find(':') != std::string::npos;
  std::string host = ipv6 ? "[" + proxy.host + "]" : proxy.host;
  // socks5h: the proxy resolves the server's name, as the phone's does.
  proxy_url_ = (proxy.kind == HttpSessionProxy::Kind::kHttp ? "http://" : "socks5h://") + host + ":" +
               std::to_string(proxy.port);
  set(curl_easy_setopt(easy_, CURLOPT_PROXY, proxy_url_.c_str()));
  if (proxy.kind == HttpSessionProxy::Kind::kHttp) {
    // Through the proxy, https goes in a CONNECT tunnel, so the proxy sees
    // only the host and port.
    set(curl_easy_setopt(easy_, CURLOPT_HTTPPROXYTUNNEL, 0L));
  }
  // A user name without a password, or the reverse, sends no login at all.
  if (!proxy.user.empty() && !proxy.password.empty()) {
    // libcurl sends them to the proxy only (Proxy-Authorization or the SOCKS5
    // login), encoded on one line.
    set(curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, proxy.user.c_str()));
    set(curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, proxy.password.c_str()));
    if (proxy.kind == HttpSessionProxy::Kind::kHttp) {
      set(curl_easy_setopt(easy_, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)));
    }
  }
}

// Must succeed before the task goes to the session, which takes the easy handle from it. The
// connect-to step comes before the headers because it decides whether a caller's Host header is
// dropped. On false, failure says why, and the destructor frees what was set up so far.
bool CurlHttpTask::Prepare(HttpSessionResult* failure) {
  auto refuse = [failure](HttpSessionResult::Error error, std::string message) {
    failure->error = error;
    failure->error_message = std::move(message);
    return false;
  };
  easy_ = curl_easy_init();
  if (easy_ == nullptr) return refuse(HttpSessionResult::Error::kTransferFailed, "curl_easy_init failed");
  effective_url_ = request_.url;
  if (!request_.connect_to_name.empty() && !ApplyConnectTo()) {
    // Without an IP literal there is nothing to redirect: the URL is used
    // as it is, and the Host header below names the server.
    connect_to_list_ = nullptr;
  }

  // An upload file is sent as the body whatever the method is; without one, only a POST has a
  // body.
  const bool sends_body = !request_.upload_path.empty() || request_.method == "POST";
  bool has_content_type = false;
  for (const auto& [name, value] : request_.headers) {
    // A line break would start another header, and a colon in the name would shift the border
    // between name and value. One bad header refuses the whole request.
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) {
      return refuse(HttpSessionResult::Error::kInvalidRequest, "invalid header");
    }
    // The body's length is libcurl's to write from what is really sent; a
    // caller's value that disagreed would corrupt the request.
    if (strcasecmp(name.c_str(), "Content-Length") == 0) continue;
    // In connect-to mode the URL already names the server.
    if (connect_to_list_ != nullptr && strcasecmp(name.c_str(), "Host") == 0) continue;
    if (strcasecmp(name.c_str(), "Content-Type") == 0) has_content_type = true;
    // The list copies the text, so the temporary string may go.
    header_list_ = curl_slist_append(header_list_, (name + ": " + value).c_str());
  }
  // Left alone, libcurl would label a POST body as a web form.
  if (sends_body && !has_content_type) {
    header_list_ = curl_slist_append(header_list_, "Content-Type: application/octet-stream");
  }
  // No "Expect: 100-continue" round trip before large bodies.
  header_list_ = curl_slist_append(header_list_, "Expect:");
  // Comes after the header checks, so a request refused there neither opens nor creates a file.
  if (!OpenFiles(failure)) return false;

  CURLcode rc = CURLE_OK;
  auto set = [&rc](CURLcode step) {
    if (rc == CURLE_OK) rc = step;
  };
  set(curl_easy_setopt(easy_, CURLOPT_URL, effective_url_.c_str()));
  set(curl_easy_setopt(easy_, CURLOPT_PRIVATE, this));
  set(curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_buffer_));
  set(curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L));
  // Certificates are always verified, against the name that is spoken to.
  set(curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L));
  std::string ca_bundle = CurlHttpSession::GetCaBundlePath();
  // libcurl copies string options, so this local may end with the method. The exception is
  // CURLOPT_POSTFIELDS below, which keeps pointing at the request's body.
  if (!ca_bundle.empty()) set(curl_easy_setopt(easy_, CURLOPT_CAINFO, ca_bundle.c_str()));
  const bool file_transfer = upload_fd_ >= 0 || download_fd_ >= 0;
  if (request_.timeout_ms > 0) {
    set(curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.timeout_ms)));
    // The stall limit counts in whole seconds and is rounded up: 1500 ms gives (1500 + 999) / 1000
    // = 2, so the transfer ends after about 2 seconds below one byte per second.
    if (file_transfer) {
      // A large file may take longer than the time-out as a whole; what is
      // limited is a stall.
      set(curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L));
      set(curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME,
                           static_cast<long>(std::max<uint32_t>(1, (request_.timeout_ms + 999) / 1000))));
    } else {
      set(curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeout_ms)));
    }
  }
  // This stops an answer whose announced length is too large before its body arrives; OnBody
  // counts the bytes of those that announce none. Downloads to a file have no such limit.
  if (request_.max_answer_bytes > 0 && download_fd_ < 0) {
    set(curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request_.max_answer_bytes)));
  }
  set(curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlHttpTask::OnBody));
  set(curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlHttpTask::OnHeader));
  set(curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this));
  set(curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_));
  if (connect_to_list_ != nullptr) set(curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connect_to_list_));
  ApplyProxy(&rc);
  // With a proxy the socket leads to the proxy, whose address says nothing about the server, so
  // only direct connections are checked.
  if (request_.refuse_local_peers && request_.proxy.kind == HttpSessionProxy::Kind::kNone) {
    set(curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &CurlHttpTask::OnOpenSocket));
    set(curl_easy_setopt(easy_, CURLOPT_OPENSOCKETDATA, this));
  }
  if (upload_fd_ >= 0) {
    set(curl_easy_setopt(easy_, CURLOPT_UPLOAD, 1L));
    set(curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_size_)));
    set(curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &CurlHttpTask::OnRead));
    set(curl_easy_setopt(easy_, CURLOPT_READDATA, this));
    // Large reads and writes: fewer turns of the loop per megabyte.
    set(curl_easy_setopt(easy_, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024));
    // An upload is a PUT by default; this replaces only the method word and leaves the way the
    // body is sent as it is.
    if (request_.method != "PUT") set(curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str()));
  } else if (request_.method == "POST") {
    // The body is held by the request until the task is destroyed, so
    // libcurl reads it in place.
    static const char kEmpty[] = "";
    // A missing body and an empty one both send length 0. The pointer must still not be null,
    // since libcurl would then ask the read callback for the body.
    const bool empty = !request_.body || request_.body->empty();
    set(curl_easy_setopt(easy_, CURLOPT_POST, 1L));
    set(curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(empty ? 0 : request_.body->size())));
    set(curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, empty ? kEmpty : request_.body->data()));
  } else if (request_.method != "GET") {
    set(curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str()));
  }
  if (download_fd_ >= 0) set(curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 512L * 1024));
  // libcurl makes no progress calls while NOPROGRESS is on, so a task without a listener costs
  // nothing here.
  if (progress_) {
    set(curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L));
    set(curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlHttpTask::OnProgress));
    set(curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this));
  }
  if (rc != CURLE_OK) return refuse(HttpSessionResult::Error::kInvalidRequest, curl_easy_strerror(rc));
  return true;
}

// Takes each piece of the answer's body, into the temporary file or into memory. The flags record
// why a transfer was stopped, because libcurl reports both cases with the same code.
size_t CurlHttpTask::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* task = static_cast<CurlHttpTask*>(self);
  size_t bytes = size * count;
  // The status plays no part here: the body of an error answer goes to the temporary file too, and
  // is removed with it.
  if (task->download_fd_ >= 0) {
    if (!WriteAll(task->download_fd_, data, bytes)) {
      task->download_write_failed_ = true;
      // Returning less than given makes libcurl end the transfer.
      return 0;
    }
    return bytes;
  }
  // Checked before appending, so the text never grows past the limit. With a limit of 100 and 90
  // bytes held, a piece of 20 ends the transfer and Finish passes on none of the body.
  if (task->request_.max_answer_bytes > 0 && task->answer_body_.size() + bytes > task->request_.max_answer_bytes) {
    task->answer_too_large_ = true;
    return 0;
  }
  task->answer_body_.append(data, bytes);
  return bytes;
}

// Feeds the upload file to libcurl in order. A return of 0 at the end of the file tells libcurl
// that the body is complete, so a read error has to be reported differently.
size_t CurlHttpTask::OnRead(char* buffer, size_t size, size_t count, void* self) {
  auto* task = static_cast<CurlHttpTask*>(self);
  for (;;) {
    ssize_t n = ::read(task->upload_fd_, buffer, size * count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    task->upload_read_failed_ = true;
    return CURL_READFUNC_ABORT;
  }
}

// libcurl calls this once per line, including the status line and the blank line at the end. It
// returns the full count even for lines it skips, as any other value would end the transfer.
size_t CurlHttpTask::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* task = static_cast<CurlHttpTask*>(self);
  size_t bytes = size * count;
  // The data is not terminated by a NUL, so the length has to be given.
  std::string line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after a 1xx answer, or the proxy's answer to a
    // CONNECT): its headers replace the ones seen so far.
    task->answer_headers_.clear();
    task->answer_header_bytes_ = 0;
    return bytes;
  }
  size_t colon = line.find(':');
  // Passes over the blank line that ends the headers, and lines without a name.
  if (colon == std::string::npos || colon == 0) return bytes;
  // A header beyond the limits is left out while the transfer goes on. Its size is not counted, so
  // a shorter one after it may still fit.
  if (task->answer_headers_.size() >= kMaxAnswerHeaderCount ||
      task->answer_header_bytes_ + line.size() > kMaxAnswerHeaderBytes) {
    return bytes;
  }
  task->answer_header_bytes_ += line.size();
  task->answer_headers_.emplace_back(line.substr(0, colon), TrimSpaces(line.substr(colon + 1)));
  return bytes;
}

// libcurl asks here for the socket to each address it is about to connect to. Names are resolved
// by then, so a host name that leads to a local address is refused just like a literal one.
curl_socket_t CurlHttpTask::OnOpenSocket(void* /*self*/, curlsocktype /*purpose*/, struct curl_sockaddr* address) {
  net::IPAddress peer;
  // The length is checked before the cast, so that the whole address structure can be read.
  if (address->family == AF_INET && address->addrlen >= sizeof(sockaddr_in)) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
    peer = net::IPAddress(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&in->sin_addr), 4));
  } else if (address->family == AF_INET6 && address->addrlen >= sizeof(sockaddr_in6)) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
    peer = net::IPAddress(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&in6->sin6_addr), 16));
  } else {
    // Neither family: nothing this check could vouch for.
    return CURL_SOCKET_BAD;
  }
  if (net::IsLocalHostOrLinkLocal(peer)) return CURL_SOCKET_BAD;
  // This stands in for libcurl's own socket creation, so family, type and protocol are taken over
  // as given. SOCK_CLOEXEC keeps the descriptor out of programs started with exec.
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Runs on the session's thread, often without any new bytes. It returns 0 on each path because
// another value would abort the transfer.
int CurlHttpTask::OnProgress(void* self, curl_off_t download_total, curl_off_t download_now,
                             curl_off_t upload_total, curl_off_t upload_now) {
  auto* task = static_cast<CurlHttpTask*>(self);
  // A file upload reports what it sent, to the end (its answer is small and
  // would count backwards from the file's size); a POST reports its body
  // and then the answer.
  bool uploading = task->upload_fd_ >= 0 ||
                   (task->request_.method == "POST" && upload_total > 0 && download_now == 0);
  uint64_t now = static_cast<uint64_t>(uploading ? upload_now : download_now);
  uint64_t total = static_cast<uint64_t>(uploading ? upload_total : download_total);
  // Nothing is posted before the first byte, nor when both numbers are those posted last.
  if (now == 0 || (now == task->last_progress_now_ && total == task->last_progress_total_)) return 0;
  auto clock = std::chrono::steady_clock::now();
  // The final count always goes; those between are thinned out.
  if (now != total && clock - task->last_progress_time_ < kProgressInterval) return 0;
  task->last_progress_now_ = now;
  task->last_progress_total_ = total;
  task->last_progress_time_ = clock;
  // The callback is bound without a move because later reports need it again.
  task->reply_runner_->PostTask(FROM_HERE, base::BindOnce(task->progress_, now, total));
  return 0;
}

// libcurl's times all count from the start of the transfer, so each phase is the difference of two
// of them. The values live in the easy handle, so this has to run before the task is destroyed.
void CurlHttpTask::CollectStatistics(CURLcode result, HttpSessionStatistics* statistics) const {
  curl_off_t name_lookup = 0;
  curl_off_t connect = 0;
  curl_off_t app_connect = 0;
  curl_off_t pre_transfer = 0;
  curl_off_t start_transfer = 0;
  curl_off_t total = 0;
  char* remote_ip = nullptr;
  long remote_port = 0;
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_NAMELOOKUP_TIME_T, &name_lookup);
  curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connect);
  curl_easy_getinfo(easy_, CURLINFO_APPCONNECT_TIME_T, &app_connect);
  curl_easy_getinfo(easy_, CURLINFO_PRETRANSFER_TIME_T, &pre_transfer);
  curl_easy_getinfo(easy_, CURLINFO_STARTTRANSFER_TIME_T, &start_transfer);
  curl_easy_getinfo(easy_, CURLINFO_TOTAL_TIME_T, &total);
  curl_easy_getinfo(easy_, CURLINFO_PRIMARY_IP, &remote_ip);
  curl_easy_getinfo(easy_, CURLINFO_PRIMARY_PORT, &remote_port);
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  bool has_peer = remote_ip != nullptr && remote_ip[0] != '\0';
  statistics->dns_success = result != CURLE_COULDNT_RESOLVE_HOST && has_peer;
  statistics->dns_ms = MicrosToMillis(name_lookup);
  // A reused connection may show no connect time of its own; an answer with a status proves that
  // there was a connection.
  statistics->connect_success = has_peer && (connect > 0 || status != 0);
  // The later of TCP and TLS completion counts; without TLS the second is 0. With lookup done at
  // 20000, TCP at 50000 and TLS at 120000 microseconds, this gives 100 ms.
  statistics->connect_ms = MicrosToMillis(std::max<curl_off_t>(app_connect, connect) - name_lookup);
  // With the request ready to go at 120000, the first byte at 200000 and the end at 350000
  // microseconds, this is 230 ms and the first byte 80 ms.
  statistics->request_response_ms = MicrosToMillis(total - pre_transfer);
  statistics->first_byte_ms = MicrosToMillis(start_transfer - pre_transfer);
  statistics->remote_address = has_peer ? remote_ip : "";
  statistics->remote_port = static_cast<uint16_t>(remote_port);
  statistics->http_status = static_cast<int32_t>(status);
}

// Called once by the session, since it moves done_ and the collected answer away. It also serves a
// task that never ran, when the multi handle did not accept it.
void CurlHttpTask::Finish(CURLcode result) {
  HttpSessionResult outcome;
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  // An answer such as 404 is no error here: the error field tells only whether an answer arrived,
  // and the status says the rest. A clean end without any status is treated as a failed transfer
  // below.
  if (result == CURLE_OK && status != 0) {
    outcome.status = static_cast<int32_t>(status);
    outcome.headers = std::move(answer_headers_);
    outcome.body = std::move(answer_body_);
  } else {
    // The flags come first because they know the cause more exactly than the result code does.
    outcome.error = answer_too_large_ ? HttpSessionResult::Error::kAnswerTooLarge
                    : (upload_read_failed_ || download_write_failed_) ? HttpSessionResult::Error::kLocalFile
                    : result == CURLE_OK ? HttpSessionResult::Error::kTransferFailed
                                         : MapCurlError(result);
    // The buffer holds libcurl's detailed text when there is one; otherwise the general text for
    // the code is used.
    outcome.error_message = error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(result);
  }
  if (download_fd_ >= 0) {
    // Closed before the rename, because a delayed write error may surface only here, and an
    // incomplete file must not replace the target.
    bool closed = ::close(download_fd_) == 0;
    download_fd_ = -1;
    if (outcome.error == HttpSessionResult::Error::kNone && outcome.status >= 200 && outcome.status <= 299) {
      if (!closed || ::rename(download_temp_path_.c_str(), request_.download_path.c_str()) != 0) {
        outcome.error = HttpSessionResult::Error::kLocalFile;
        outcome.error_message = std::string("move downloaded file failed: ") + std::strerror(errno);
        // The server did answer, but the file is not in place, so the status must not look like
        // success.
        outcome.status = 0;
      } else {
        // The file now has its final name, so the destructor has nothing to remove.
        download_temp_path_.clear();
      }
    }
  }
  if (request_.collect_statistics) CollectStatistics(result, &outcome.statistics);
  // The outcome travels by value, so the session may destroy the task as soon as this returns.
  reply_runner_->PostTask(FROM_HERE, base::BindOnce(std::move(done_), std::move(outcome)));
}

}  // namespace platform
