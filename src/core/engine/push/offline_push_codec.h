// OfflinePushCodec: the bodies of the offline-push commands and their
// answers. Every body is a protocol-buffer message written in ascending
// field order:
//
//   "im_open_status.stat_settoken": 1 string "" (always); 3 uint32 1 when
//     the device token is not empty, else 0; 6 uint32 SDK app ID; 12 uint32
//     business ID; 13 uint32 device brand; 14 bytes device token; 15 uint32
//     1 for token type 1; 16 uint32 1 for token type 2.
//   "im_open_status.stat_set_pushsound": 1 uint32 platform kind (when
//     there is one); 2 {1 uint32 open switch (when not 0), 2..4 string the
//     three texts (each when not empty)}.
//   "im_open_status.stat_get_pushsound": 1 uint64 the user's tiny ID (when
//     known); 2 uint32 platform kind (when there is one).
//   "im_open_status.stat_background": 1 uint32 unread count; 2 uint32
//     second unread count; 5 uint32 device brand.
//   "im_open_status.stat_foreground": 1 uint32 device brand.
//
// Platform kind: 2 for Android (platform 2), 1 for iOS (3) and iPad (13),
// none otherwise. Every answer has a head in field 1 {1 uint32 code, 2
// string text}; the configuration read also carries the configuration in
// field 3 {1 uint32 switch, 2..4 string texts}. An empty answer is an empty
// message (no head: success); one that does not parse gives 6001 "decode
// response failed"; a head whose code is not 0 gives that code and text.
// Both are logged at level 6.
//
// Stateless; any thread.
#ifndef NEROVA_CORE_ENGINE_PUSH_OFFLINE_PUSH_CODEC_H_
#define NEROVA_CORE_ENGINE_PUSH_OFFLINE_PUSH_CODEC_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/offline_push/enter_background_param.h"
#include "core/model/offline_push/enter_foreground_param.h"
#include "core/model/offline_push/offline_push_config.h"
#include "core/model/offline_push/offline_push_token.h"

// A decoded answer: (0, "OK") when it was good.
struct OfflinePushResult {
  int32_t code = 0;
  std::string message = "OK";
};

class OfflinePushCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;

  // The platform kind of |platform|; none for platforms other than
  // Android, iOS and iPad.
  static std::optional<uint32_t> PlatformKind(int32_t platform);

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetTokenRequest(const im::OfflinePushToken& token,
                                                                              uint32_t sdk_app_id);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetConfigRequest(const im::OfflinePushConfig& config,
                                                                               int32_t platform);
  // |tiny_id| 0: the field is left out.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetConfigRequest(uint64_t tiny_id, int32_t platform);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeEnterBackgroundRequest(
      const im::EnterBackgroundParam& param);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeEnterForegroundRequest(
      const im::EnterForegroundParam& param);

  // The token answer's decoder also reads the configuration write's answer.
  static OfflinePushResult DecodeSetTokenResponse(const im::basic::NQCopyOnWriteBuffer& body);
  // |config| is left at its defaults unless the answer is good and has
  // field 3.
  static OfflinePushResult DecodeGetConfigResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                   im::OfflinePushConfig* config);
  static OfflinePushResult DecodeEnterBackgroundResponse(const im::basic::NQCopyOnWriteBuffer& body);
  static OfflinePushResult DecodeEnterForegroundResponse(const im::basic::NQCopyOnWriteBuffer& body);
};

#endif  // NEROVA_CORE_ENGINE_PUSH_OFFLINE_PUSH_CODEC_H_
