/*
 * Carries out one HTTP request on a libcurl easy handle, with the answer kept in memory. Prepare
 * turns options_ into handle settings; while the handle is performed, libcurl calls OnHeader,
 * OnBody and OnProgress, which collect the answer in the object; Finish turns libcurl's result
 * into an HttpTransferResult and posts it to reply_runner_. The handle holds raw pointers to the
 * object, its error buffer, its body and its header lists, so the object must stay alive and in
 * place until the handle is cleaned up. Finish moves the answer and done_ out, so it can run only
 * once.
 */
#include "core/services/http/http_transfer.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "core/foundation/util/common_util.h"
#include "core/services/http/http_error_code.h"
#include "core/services/http/http_url.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"

namespace {

std::atomic<uint64_t> g_next_transfer_id{1};

// Rounds down, so 1999 gives 1. Negative input gives 0, which matters for differences: after a
// failed connect the connect time can be 0 and the lookup time 3000, a difference of -3000.
uint32_t MicrosToMillis(curl_off_t micros) {
  if (micros <= 0) return 0;
  return static_cast<uint32_t>(std::min<curl_off_t>(micros / 1000, UINT32_MAX));
}

int32_t MapCurlError(CURLcode result, bool answer_too_large) {
  // Tested first because OnBody stops an oversized answer with a short return, which libcurl
  // reports as a write error; the switch would turn that into kHttpErrorTransferFailed.
  if (answer_too_large) return kHttpErrorAnswerTooLarge;
  switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
      return kHttpErrorTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kHttpErrorResolveFailed;
    case CURLE_COULDNT_CONNECT:
      return kHttpErrorConnectFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return kHttpErrorTlsFailed;
    // libcurl's own size limit ended the transfer, for instance because the announced length was
    // too large, so OnBody may never have set its flag.
    case CURLE_FILESIZE_EXCEEDED:
      return kHttpErrorAnswerTooLarge;
    default:
      return kHttpErrorTransferFailed;
  }
}

}  // namespace

HttpTransfer::HttpTransfer(Options options, scoped_refptr<base::SingleThreadTaskRunner> reply_runner,
                           DoneCallback done, ProgressCallback progress)
    : id_(g_next_transfer_id.fetch_add(1)),
      options_(std::move(options)),
      reply_runner_(std::move(reply_runner)),
      done_(std::move(done)),
      progress_(std::move(progress)) {}

HttpTransfer::~HttpTransfer() {
  // The handle goes first, as it still refers to both lists. Freeing a null list does nothing, so
  // this also works after a Prepare that stopped early.
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  curl_slist_free_all(header_list_);
  curl_slist_free_all(connect_to_list_);
}

// Turns a URL with an IP host plus a Host header into a URL with the name, and a CONNECT_TO entry
// that leads back to the IP. With port 8443 the entry reads name:8443:ip:8443. If a step fails,
// the URL, the entry and the headers stay as they were.
void HttpTransfer::ApplyDirectIPMode(std::string* url, std::string* connect_to) {
  HttpUrl parsed(*url);
  std::string host = options_.headers.GetHeader("Host");
  if (!parsed.IsHostIPLiteral() || host.empty()) return;
  // The Host value may carry a port; the name alone goes into the URL.
  std::string name = host;
  size_t colon = name.rfind(':');
  // "name:8443" becomes "name". A value with a ']' is left whole, since its last colon may be part
  // of an IPv6 address.
  if (colon != std::string::npos && name.find(']') == std::string::npos) name = name.substr(0, colon);
  CURLU* handle = curl_url();
  if (handle == nullptr) return;
  char* rebuilt = nullptr;
  if (curl_url_set(handle, CURLUPART_URL, url->c_str(), 0) == CURLUE_OK &&
      curl_url_set(handle, CURLUPART_HOST, name.c_str(), 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_URL, &rebuilt, 0) == CURLUE_OK && rebuilt != nullptr) {
    // libcurl connects to the IP but sends the name (Host and TLS SNI) and
    // verifies the certificate against it.
    std::string ip = CommonUtil::ParseIPAddress(parsed.GetHost()).IsIPv6() ? "[" + parsed.GetHost() + "]"
                                                                            : parsed.GetHost();
    std::string port = std::to_string(parsed.GetPort());
    *connect_to = name + ":" + port + ":" + ip + ":" + port;
    *url = rebuilt;
    // The rebuilt URL now supplies the Host value. A header left in the list would override the
    // one libcurl derives from the URL.
    options_.headers.RemoveHeader("Host");
  }
  // *url holds its own copy by now. curl_free accepts null, so the failed cases end here too.
  curl_free(rebuilt);
  curl_url_cleanup(handle);
}

// On false, whatever was already allocated stays in the members for the destructor to free.
bool HttpTransfer::Prepare(std::string* error_message) {
  easy_ = curl_easy_init();
  if (easy_ == nullptr) {
    *error_message = "curl_easy_init failed";
    return false;
  }
  effective_url_ = options_.url;
  std::string connect_to;
  // Has to come before the header loop, because it may remove the Host header that the loop would
  // otherwise copy.
  if (options_.direct_ip_mode) ApplyDirectIPMode(&effective_url_, &connect_to);

  bool has_content_type = false;
  for (const auto& [name, value] : options_.headers.GetHeaders()) {
    // Header names are case-insensitive, so "content-type" counts as well.
    if (strcasecmp(name.c_str(), "Content-Type") == 0) has_content_type = true;
    header_list_ = curl_slist_append(header_list_, (name + ": " + value).c_str());
  }
  // Without this, libcurl would label a POST body as application/x-www-form-urlencoded.
  if (options_.is_post && !has_content_type) {
    header_list_ = curl_slist_append(header_list_, "Content-Type: application/octet-stream");
  }
  // No "Expect: 100-continue" round trip before large bodies.
  header_list_ = curl_slist_append(header_list_, "Expect:");
  if (!connect_to.empty()) connect_to_list_ = curl_slist_append(nullptr, connect_to.c_str());

  CURLcode rc = CURLE_OK;
  // Keeps the first failure: later options are still set, but cannot overwrite rc, so the error
  // text belongs to the earliest one that failed. Connecting gets the same limit as the whole
  // transfer and may use all of it.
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
  set(curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout_ms)));
  set(curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.timeout_ms)));
  set(curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.max_answer_bytes)));
  set(curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody));
  set(curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader));
  set(curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this));
  set(curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_));
  if (connect_to_list_ != nullptr) set(curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connect_to_list_));
  if (options_.is_post) {
    // The body stays in options_ until the transfer is destroyed, so
    // libcurl reads it in place, unchanged.
    static const char kEmpty[] = "";
    // A null CURLOPT_POSTFIELDS would make libcurl ask its read callback for the body, so an empty
    // body gets a non-null pointer together with size 0.
    const void* data = options_.body.empty() ? static_cast<const void*>(kEmpty) : options_.body.cdata();
    set(curl_easy_setopt(easy_, CURLOPT_POST, 1L));
    set(curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options_.body.size())));
    set(curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, data));
  }
  // libcurl reports no progress by default. It is switched on only for a non-null progress_, which
  // is why OnProgress posts it unchecked.
  if (progress_) {
    set(curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L));
    set(curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnProgress));
    set(curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this));
  }
  if (rc != CURLE_OK) {
    *error_message = curl_easy_strerror(rc);
    return false;
  }
  return true;
}

size_t HttpTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  size_t bytes = size * count;
  // Tested before appending, so answer_body_ never exceeds the limit. With a limit of 1000 and 900
  // bytes held, 100 more are accepted and 101 end the transfer. Counting received bytes also
  // covers answers that announce no length.
  if (transfer->answer_body_.size() + bytes > transfer->options_.max_answer_bytes) {
    // Returning less than given makes libcurl end the transfer.
    transfer->answer_too_large_ = true;
    return 0;
  }
  transfer->answer_body_.append(data, bytes);
  return bytes;
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  size_t bytes = size * count;
  std::string line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after a 1xx answer, for one): its headers replace
    // the ones seen so far.
    transfer->answer_headers_.Clear();
    transfer->answer_header_bytes_ = 0;
    return bytes;
  }
  size_t colon = line.find(':');
  // Skips the blank line that ends the headers and lines without a name. |bytes| is still
  // returned, because any other count would make libcurl abort.
  if (colon == std::string::npos || colon == 0) return bytes;
  // Headers beyond either limit are left out and the transfer goes on. A line that is too long is
  // not counted, so a shorter one after it may still fit.
  if (transfer->answer_headers_.size() >= kMaxAnswerHeaderCount ||
      transfer->answer_header_bytes_ + line.size() > kMaxAnswerHeaderBytes) {
    return bytes;
  }
  transfer->answer_header_bytes_ += line.size();
  // Split at the first colon only, so a value that contains colons stays whole.
  transfer->answer_headers_.AddHeader(line.substr(0, colon), CommonUtil::TrimString(line.substr(colon + 1)));
  return bytes;
}

int HttpTransfer::OnProgress(void* self, curl_off_t download_total, curl_off_t download_now,
                             curl_off_t upload_total, curl_off_t upload_now) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  // A POST reports its upload until the whole body is out, then the download. With a 100-byte
  // body, 40 sent gives (40, 100); from 100 sent on, the received bytes are reported.
  bool upload = transfer->options_.is_post && upload_now < upload_total;
  uint64_t now = static_cast<uint64_t>(upload ? upload_now : download_now);
  uint64_t total = static_cast<uint64_t>(upload ? upload_total : download_total);
  // libcurl also calls this when nothing has moved; repeated figures and zero are not posted.
  if (now != transfer->last_progress_ && now != 0) {
    transfer->last_progress_ = now;
    transfer->reply_runner_->PostTask(FROM_HERE, base::BindOnce(transfer->progress_, now, total));
  }
  // Any other value could make libcurl abort the transfer.
  return 0;
}

void HttpTransfer::CollectStatistics(CURLcode result, HttpStatisticsInfo* statistics) const {
  curl_off_t name_lookup = 0;
  curl_off_t connect = 0;
  curl_off_t total = 0;
  // Points into memory owned by the handle, so it is not freed here; set_remote copies the text.
  char* remote_ip = nullptr;
  long remote_port = 0;
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_NAMELOOKUP_TIME_T, &name_lookup);
  curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connect);
  curl_easy_getinfo(easy_, CURLINFO_TOTAL_TIME_T, &total);
  curl_easy_getinfo(easy_, CURLINFO_PRIMARY_IP, &remote_ip);
  curl_easy_getinfo(easy_, CURLINFO_PRIMARY_PORT, &remote_port);
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  bool dns_ok = result != CURLE_COULDNT_RESOLVE_HOST && (remote_ip != nullptr && remote_ip[0] != '\0');
  // A received status proves that there was a connection, even where the connect time is 0.
  bool connect_ok = connect > 0 || status != 0;
  statistics->set_dns(dns_ok, MicrosToMillis(name_lookup));
  // libcurl's times all count from the start of the transfer, so each phase is a difference.
  // Lookup 20000, connect 50000 and total 200000 microseconds give 20, 30 and 150 ms.
  statistics->set_connect(connect_ok, MicrosToMillis(connect - name_lookup));
  statistics->set_request_response_cost_time(MicrosToMillis(total - connect));
  statistics->set_remote(remote_ip != nullptr ? remote_ip : "", static_cast<uint16_t>(remote_port));
  statistics->set_http_status(static_cast<int32_t>(status));
}

void HttpTransfer::Finish(CURLcode result) {
  HttpTransferResult outcome;
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  // Both conditions are needed for an answer. A transfer that breaks off after a 200 status line
  // reports the error, not 200, and its partial body is not passed on.
  if (result == CURLE_OK && status != 0) {
    outcome.code = static_cast<int32_t>(status);
    outcome.headers = std::move(answer_headers_);
    outcome.body = im::basic::NQCopyOnWriteBuffer(answer_body_.data(), answer_body_.size());
  } else {
    outcome.code = result == CURLE_OK ? kHttpErrorTransferFailed : MapCurlError(result, answer_too_large_);
    // The error buffer holds the more specific text; libcurl's general text for the code is used
    // when it is empty.
    outcome.error_message = error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(result);
  }
  // Filled in for failed transfers as well, before the result is moved into the posted task.
  if (options_.collect_statistics) CollectStatistics(result, &outcome.statistics);
  reply_runner_->PostTask(FROM_HERE, base::BindOnce(std::move(done_), std::move(outcome)));
}
