/*
 * Answers the signature commands by decoding the request body, building URLs from the object store
 * and the settings, and encoding a reply. Each handler works from one copy of the settings taken
 * under the mutex, so a change made meanwhile cannot mix two configurations in one answer. A
 * configured failure code is checked first and ends the command before the body is looked at.
 * Failures travel inside the encoded body, while the first member of SsoAnswer stays 0.
 */
#include "testing/server/qorm_signature_handlers.h"

#include <ctime>
#include <memory>
#include <optional>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "testing/server/test_object_store.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// Copies the encoded bytes out, because the buffer is freed on return. A null buffer becomes an
// empty body.
std::string Encode(const PbFieldWriter& writer) {
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = IPbCodec::Encode(&writer);
  if (!body) return std::string();
  return std::string(reinterpret_cast<const char*>(body->cdata()), body->size());
}

void AddImage(PbFieldWriter* parent, uint32_t field, uint32_t type, const std::string& url, uint32_t width,
              uint32_t height) {
  std::shared_ptr<PbFieldWriter> image = parent->AddMessage(field);
  image->AddUint32(1, type);
  image->AddString(2, url);
  image->AddUint32(3, width);
  image->AddUint32(4, height);
  image->AddString(5, "jpeg");
}

// Types 1 and 2 have fixed sizes; only type 3 takes its size from the settings. The suffix is
// joined with '&' and nothing here adds a '?', so the URL is expected to carry a query already.
void AddImages(PbFieldWriter* parent, uint32_t field, const std::string& download_url,
               const QormSignatureHandlers::Settings& settings) {
  AddImage(parent, field, 1, download_url + "&image=thumb", 198, 198);
  AddImage(parent, field, 2, download_url + "&image=large", 720, 720);
  AddImage(parent, field, 3, download_url + "&image=origin", settings.origin_width, settings.origin_height);
}

// A non-zero code answers with field 1 and 2 only.
std::optional<SsoAnswer> Failure(int32_t code) {
  // nullopt means "carry on". Dereferencing Failure(400) directly is fine because a non-zero code
  // yields a value.
  if (code == 0) return std::nullopt;
  PbFieldWriter writer;
  writer.AddInt32(1, code);
  writer.AddString(2, "qorm test failure");
  return SsoAnswer{0, "", Encode(writer)};
}

}  // namespace

QormSignatureHandlers::QormSignatureHandlers(TestObjectStore* store) : store_(store) {}

QormSignatureHandlers::Settings QormSignatureHandlers::settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

void QormSignatureHandlers::set_settings(const Settings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_ = settings;
}

void QormSignatureHandlers::Register(TestService* service) {
  // The optional is filled even when the command fails, since a failure is itself an answer with a
  // body.
  service->RegisterHandler(kUploadSignatureCommand,
                           [this](SsoRequest& request) { return std::optional(OnUploadSignature(request)); });
  service->RegisterHandler(kDownloadSignatureCommand,
                           [this](SsoRequest& request) { return std::optional(OnDownloadSignature(request)); });
  service->RegisterHandler(kRecommendIPCommand,
                           [this](SsoRequest& request) { return std::optional(OnRecommendIP(request)); });
  service->RegisterHandler(kImageInfoCommand,
                           [this](SsoRequest& request) { return std::optional(OnImageInfo(request)); });
}

// Returns the query without a leading '?', which callers add. At time 1700000000 with a lifetime
// of 3600 it starts with "im-time-expired=1700003600".
std::string QormSignatureHandlers::SignedQuery(const Settings& settings) const {
  std::string query = "im-time-expired=" + std::to_string(static_cast<uint64_t>(std::time(nullptr)) +
                                                          settings.lifetime_seconds) +
                      "&sign=test-signature";
  if (settings.report_marked) query += "&im-report-marked=1";
  return query;
}

SsoAnswer QormSignatureHandlers::OnUploadSignature(const SsoRequest& request) const {
  Settings settings = this->settings();
  if (auto failure = Failure(settings.upload_code)) return *failure;
  PbFieldReader reader;
  std::shared_ptr<PbFieldReader> file;
  // The order matters: field 8 is fetched only once the body has parsed. A null sub-message is
  // answered with 400, just like a body that does not parse.
  if (!reader.ParseFromArray(request.body.data(), request.body.size()) || !(file = reader.GetMessage(8))) {
    return *Failure(400);
  }
  std::string name = file->GetString(3);
  uint32_t kind = file->GetUint32(2);
  std::string object_url = store_->ObjectUrl(settings.url_host, name);
  std::string download_url = object_url + "?" + SignedQuery(settings);

  PbFieldWriter writer;
  writer.AddInt32(1, 0);
  writer.AddString(2, "");
  // An empty setting leaves field 3 out altogether instead of sending an empty string.
  if (!settings.recommend_ip.empty()) writer.AddString(3, settings.recommend_ip);
  std::shared_ptr<PbFieldWriter> info = writer.AddMessage(4);
  info->AddUint32(1, 1);
  // The store is asked at signing time. Both URLs are handed out whether or not the object exists.
  info->AddUint32(2, store_->HasObject(name) ? 1 : 0);
  info->AddString(3, object_url + "?sign=upload-signature");
  info->AddString(4, download_url);
  // Only kind 1 gets image versions, built on the signed download URL, so each version carries the
  // same signature and expiry.
  if (kind == 1) AddImages(info.get(), 5, download_url, settings);
  return SsoAnswer{0, "", Encode(writer)};
}

SsoAnswer QormSignatureHandlers::OnDownloadSignature(const SsoRequest& request) const {
  Settings settings = this->settings();
  if (auto failure = Failure(settings.download_code)) return *failure;
  PbFieldReader reader;
  if (!reader.ParseFromArray(request.body.data(), request.body.size())) return *Failure(400);
  std::string url = reader.GetString(7);
  // Drops the old query with its expiry and signature, so that signing again does not pile up
  // parameters. Without a '?', find gives npos and substr keeps the whole URL.
  std::string base = url.substr(0, url.find('?'));
  PbFieldWriter writer;
  // A report mark in the incoming URL survives the new signature. It is added here only when the
  // settings do not ask for it, because SignedQuery has then not written it. Success is answered
  // with field 3 alone, without a code field.
  writer.AddString(3, base + "?" + SignedQuery(settings) +
                          (url.find("im-report-marked") != std::string::npos && !settings.report_marked
                               ? "&im-report-marked=1"
                               : ""));
  return SsoAnswer{0, "", Encode(writer)};
}

SsoAnswer QormSignatureHandlers::OnRecommendIP(const SsoRequest& request) const {
  (void)request;
  Settings settings = this->settings();
  if (auto failure = Failure(settings.recommend_ip_code)) return *failure;
  PbFieldWriter writer;
  writer.AddInt32(1, 0);
  if (!settings.recommend_ip.empty()) writer.AddString(3, settings.recommend_ip);
  return SsoAnswer{0, "", Encode(writer)};
}

SsoAnswer QormSignatureHandlers::OnImageInfo(const SsoRequest& request) const {
  Settings settings = this->settings();
  if (auto failure = Failure(settings.image_info_code)) return *failure;
  PbFieldReader reader;
  if (!reader.ParseFromArray(request.body.data(), request.body.size())) return *Failure(400);
  PbFieldWriter writer;
  writer.AddInt32(1, 0);
  // The versions are built on the URL the client sent in field 1, not on one signed here.
  AddImages(&writer, 3, reader.GetString(1), settings);
  return SsoAnswer{0, "", Encode(writer)};
}

}  // namespace nerova::testing
