// MessageRelay: stores the message list of a large merged message on the
// server ("im_long_msg.save_relay_pb_msg") and hands back the relay keys the
// merged element then carries instead of the list; and fetches such a list
// back by its key ("im_long_msg.get_relay_pb_msg").
//
// Owned by the message sender (uploads) and by the message center
// (downloads); logic thread only. The callback runs exactly
// once, on the logic thread, unless the relay is destroyed first.
#ifndef NEROVA_CORE_MESSAGE_RELAY_MESSAGE_RELAY_H_
#define NEROVA_CORE_MESSAGE_RELAY_MESSAGE_RELAY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/message/message.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class LongConnection;

class MessageRelay {
 public:
  static constexpr char kUploadCommand[] = "im_long_msg.save_relay_pb_msg";
  static constexpr char kDownloadCommand[] = "im_long_msg.get_relay_pb_msg";
  static constexpr int32_t kInvalidParameterCode = 6017;

  // (code, text, protobuf key, JSON key).
  using UploadCallback = base::OnceCallback<void(int32_t code, const std::string& message, const std::string& pb_key,
                                                 const std::string& json_key)>;
  // (code, text, the relay buffer as downloaded).
  using DownloadCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::string& buffer)>;

  // |connection| null: the process-wide long connection.
  explicit MessageRelay(LongConnection* connection = nullptr);
  MessageRelay(const MessageRelay&) = delete;
  MessageRelay& operator=(const MessageRelay&) = delete;
  virtual ~MessageRelay();

  // Uploads |messages| as one relay buffer. An empty or unencodable list
  // answers 6017 at once; a success that names no protobuf key answers 6001.
  virtual void UploadMessageList(const std::vector<std::unique_ptr<im::Message>>& messages, UploadCallback callback);
  // Fetches the relay buffer stored under |key|; the caller decodes it
  // (MessageRelayCodec::DecodeMessageList). An empty key answers 6017 at
  // once.
  virtual void DownloadMessageList(const std::string& key, DownloadCallback callback);

 private:
  void OnUploadResponse(UploadCallback callback, int32_t code, const std::string& message,
                        im::basic::NQCopyOnWriteBuffer body);
  void OnDownloadResponse(DownloadCallback callback, int32_t code, const std::string& message,
                          im::basic::NQCopyOnWriteBuffer body);

  LongConnection* const connection_;
  base::WeakPtrFactory<MessageRelay> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_RELAY_MESSAGE_RELAY_H_
