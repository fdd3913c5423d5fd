// QormSignatureHandlers: the object-storage signature commands of the local
// test service, over its TestObjectStore:
//  - "im_qorm_msg.simple_sigv2": an upload URL and a download URL on the
//    store for the object name asked for (host settable, so a test can tell
//    a retry through the recommended IP), "already exists" when the store
//    holds the name, the recommended IP, and for images three versions;
//  - "im_qorm_msg.get_pre_sigv2": the URL signed again, its
//    "im-time-expired" moved a lifetime ahead;
//  - "im_qorm_msg.get_final_ipv2": the recommended IP;
//  - "im_qorm_msg.get_imageinfov2": thumbnail, large and origin versions.
// Each command's answer code can be set to fail it. Handlers run on the
// service's thread; the settings may be changed from any thread.
#ifndef NEROVA_TESTING_SERVER_QORM_SIGNATURE_HANDLERS_H_
#define NEROVA_TESTING_SERVER_QORM_SIGNATURE_HANDLERS_H_

#include <cstdint>
#include <mutex>
#include <string>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class TestObjectStore;
class TestService;

class QormSignatureHandlers {
 public:
  struct Settings {
    // The host written into the URLs handed out.
    std::string url_host = "localhost";
    // Answered as the recommended IP by the upload signature and the
    // recommended-IP command ("" answers none).
    std::string recommend_ip = "127.0.0.1";
    // Seconds from now to the "im-time-expired" of signed URLs.
    uint64_t lifetime_seconds = 3600;
    // Added to every download URL when set.
    bool report_marked = false;
    // Answer codes of the four commands (0: success).
    int32_t upload_code = 0;
    int32_t download_code = 0;
    int32_t recommend_ip_code = 0;
    int32_t image_info_code = 0;
    // Size of the origin image version (beyond 16 bits on purpose).
    uint32_t origin_width = 70000;
    uint32_t origin_height = 300;
  };

  explicit QormSignatureHandlers(TestObjectStore* store);

  // Registers the four commands on |service|; this object and the store
  // must outlive the service's threads.
  void Register(TestService* service);

  Settings settings() const;
  void set_settings(const Settings& settings);

  static constexpr char kUploadSignatureCommand[] = "im_qorm_msg.simple_sigv2";
  static constexpr char kDownloadSignatureCommand[] = "im_qorm_msg.get_pre_sigv2";
  static constexpr char kRecommendIPCommand[] = "im_qorm_msg.get_final_ipv2";
  static constexpr char kImageInfoCommand[] = "im_qorm_msg.get_imageinfov2";

 private:
  SsoAnswer OnUploadSignature(const SsoRequest& request) const;
  SsoAnswer OnDownloadSignature(const SsoRequest& request) const;
  SsoAnswer OnRecommendIP(const SsoRequest& request) const;
  SsoAnswer OnImageInfo(const SsoRequest& request) const;
  std::string SignedQuery(const Settings& settings) const;

  TestObjectStore* const store_;
  mutable std::mutex mutex_;
  Settings settings_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_QORM_SIGNATURE_HANDLERS_H_
