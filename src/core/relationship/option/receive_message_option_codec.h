// ReceiveMessageOptionCodec: the bodies of the receive-option commands
// (per-peer options "im_open_msg.get_peer_mute_notifications" and
// "im_open_msg.set_peer_mute_notifications", the global option
// "im_msg_db_logic.set_do_not_disturb" and
// "im_msg_db_logic.get_do_not_disturb") and the stored per-peer list of the
// user configuration. Decoders answer "uint32_code" and "bytes_err_msg":
// 6001 "decode response failed" for a body that does not parse, the
// server's code and text for an error, else 0 "OK".
//
// Stateless; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_OPTION_RECEIVE_MESSAGE_OPTION_CODEC_H_
#define NEROVA_CORE_RELATIONSHIP_OPTION_RECEIVE_MESSAGE_OPTION_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/model/enums/message_receive_option.h"

class ReceiveMessageOptionCodec {
 public:
  static constexpr char kGetCommand[] = "im_open_msg.get_peer_mute_notifications";
  static constexpr char kSetCommand[] = "im_open_msg.set_peer_mute_notifications";
  static constexpr char kSetAllCommand[] = "im_msg_db_logic.set_do_not_disturb";
  static constexpr char kGetAllCommand[] = "im_msg_db_logic.get_do_not_disturb";
  static constexpr size_t kMaxStoredSize = 10240;

  // The global option as the server writes it.
  struct AllOption {
    uint32_t start_time = 0;
    uint32_t end_time = 0;
    bool is_repeated = false;
    int32_t receive_option = 1;
  };

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetMessageReceiveOptionRequest(uint64_t self_tiny_id,
                                                                                               uint64_t sequence);
  // |tiny_ids| in ascending order; |option| as im::MessageReceiveOption.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetUserReceiveMessageOptionRequest(
      uint64_t self_tiny_id, const std::set<uint64_t>& tiny_ids, int32_t option);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetAllReceiveMessageOptionRequest(
      const AllOption& option);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetAllReceiveMessageOptionRequest(
      uint64_t self_tiny_id);

  // Fills |sequence| and |options| (tiny ID -> option, first entry wins).
  static base::Value DecodeGetMessageReceiveOptionResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                           uint32_t* sequence,
                                                           std::map<uint64_t, int32_t>* options);
  static base::Value DecodeSetUserReceiveMessageOptionResponse(const im::basic::NQCopyOnWriteBuffer& body);
  static base::Value DecodeSetAllReceiveMessageOptionResponse(const im::basic::NQCopyOnWriteBuffer& body);
  static base::Value DecodeGetAllReceiveMessageOptionResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                              AllOption* option);

  // The stored list: empty for an empty map or one that encodes outside
  // 1 to kMaxStoredSize bytes.
  static std::string EncodeMessageReceiveOption(const std::map<std::string, im::MessageReceiveOption>& options);
  // Unparsable text gives an empty map; a repeated user keeps its first option.
  static std::map<std::string, im::MessageReceiveOption> DecodeMessageReceiveOption(const std::string& text);
};

#endif  // NEROVA_CORE_RELATIONSHIP_OPTION_RECEIVE_MESSAGE_OPTION_CODEC_H_
