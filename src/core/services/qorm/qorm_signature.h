// QormSignature: asks the IM server, over the long connection, for what an
// object-storage transfer needs: the upload signature
// ("im_qorm_msg.simple_sigv2"), a freshly signed download URL
// ("im_qorm_msg.get_pre_sigv2"), a recommended IP for a download domain
// ("im_qorm_msg.get_final_ipv2") and the versions of an uploaded image
// ("im_qorm_msg.get_imageinfov2"). It keeps nothing between request and
// answer: every uploader and downloader holds its own.
//
// Each request answers its callback exactly once, on the logic thread, with
// (code, message, value); a callback may be null. Logic thread only; the long
// connection must outlive the object.
#ifndef NEROVA_CORE_SERVICES_QORM_QORM_SIGNATURE_H_
#define NEROVA_CORE_SERVICES_QORM_QORM_SIGNATURE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/services/qorm/qorm_image_info.h"
#include "core/services/qorm/qorm_signature_info.h"
#include "platform/base/callback.h"

class LongConnection;

class QormSignature {
 public:
  using UploadSignatureCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const QormSignatureInfo& info)>;
  using DownloadSignatureCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::string& signed_url)>;
  using RecommendIPCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::string& ip)>;
  using ImageInfoCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<QormImageInfo>& images)>;

  static constexpr char kUploadSignatureCommand[] = "im_qorm_msg.simple_sigv2";
  static constexpr char kDownloadSignatureCommand[] = "im_qorm_msg.get_pre_sigv2";
  static constexpr char kRecommendIPCommand[] = "im_qorm_msg.get_final_ipv2";
  static constexpr char kImageInfoCommand[] = "im_qorm_msg.get_imageinfov2";
  static constexpr int32_t kErrorInvalidParameter = 6017;
  static constexpr int32_t kErrorInvalidRecommendIP = 60009;

  // |connection| null: LongConnection::GetInstance().
  explicit QormSignature(LongConnection* connection = nullptr);

  // Refused at once with 6017 "file_name can NOT null" for an empty file
  // name and "ticket is null" without a logged-in user (app id and user ID).
  void RequestUploadSignature(uint32_t file_kind, const std::string& file_name, const std::string& save_region,
                              uint32_t group_flag, UploadSignatureCallback callback);
  // Refused at once with 6017 "ticket is null" without a logged-in user.
  void RequestDownloadSignature(const std::string& url, DownloadSignatureCallback callback);
  // An answer with code 0 and no IP becomes 60009 "invalid recommend ip".
  void RequestDownloadRecommendIP(const std::string& domain, RecommendIPCallback callback);
  void RequestImageInfo(const std::string& download_url, ImageInfoCallback callback);

  // The domain extension of requests and signed URLs: with the app's own
  // server addresses and a long-connection domain list, the base64 of the
  // first address ("host:port", CR LF after every 76 characters); else "".
  static std::string GetDomainExtension();

 private:
  void Send(const std::string& command, const im::basic::NQCopyOnWriteBuffer* body,
            base::OnceCallback<void(int32_t, const std::string&, im::basic::NQCopyOnWriteBuffer)> handler);
  static void HandleUploadSignatureResponse(UploadSignatureCallback callback, int32_t code,
                                            const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  static void HandleDownloadSignatureResponse(DownloadSignatureCallback callback, int32_t code,
                                              const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  static void HandleDownloadRecommendIP(RecommendIPCallback callback, int32_t code, const std::string& message,
                                        im::basic::NQCopyOnWriteBuffer body);
  static void HandleImageInfoResponse(ImageInfoCallback callback, int32_t code, const std::string& message,
                                      im::basic::NQCopyOnWriteBuffer body);

  LongConnection* const connection_;
};

#endif  // NEROVA_CORE_SERVICES_QORM_QORM_SIGNATURE_H_
