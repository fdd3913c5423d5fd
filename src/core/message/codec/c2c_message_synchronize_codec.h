// C2CMessageSynchronizeCodec: the body of "im_open_msg.msg_sync" and its
// answer, page by page, keeping the paging state of one synchronisation
// run (the mode, the read-report switch, the flag and the cookie of the
// last page).
//
//   request: 1 cookie, 2 int32 flag, 4 mode (1 incremental, 0 full),
//            5 read-report switch, 8 always 3
//   answer:  1 {1 code, 2 message}, 2 cookie, 3 int32 flag, 4 peers
//            {1 read timestamp, 2 uint64 tiny ID, 3 whole messages,
//            5 {1 server time, 2 sequence, 3 random}, 6 abstract count,
//            7 unread count}
//
// Made for one run by the C2C synchroniser and used on the logic thread.
#ifndef NEROVA_CORE_MESSAGE_CODEC_C2C_MESSAGE_SYNCHRONIZE_CODEC_H_
#define NEROVA_CORE_MESSAGE_CODEC_C2C_MESSAGE_SYNCHRONIZE_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/codec/c2c_sync_response.h"
#include "core/message/wire/message_encoder.h"

class C2CMessageSynchronizeCodec {
 public:
  // The previous page said the paging is over.
  static constexpr int32_t kFlagFinished = 2;
  C2CMessageSynchronizeCodec();
  // Decodes the messages with |encoder| (a test names the user through it).
  explicit C2CMessageSynchronizeCodec(std::unique_ptr<MessageEncoder> encoder);
  C2CMessageSynchronizeCodec(const C2CMessageSynchronizeCodec&) = delete;
  C2CMessageSynchronizeCodec& operator=(const C2CMessageSynchronizeCodec&) = delete;
  ~C2CMessageSynchronizeCodec();

  void SetState(uint8_t mode, uint8_t read_report, int32_t flag, const std::string& cookie);

  // The request of the next page from the state; null only when the writer
  // fails.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode() const;

  // One page; null when the body does not parse ("prase response failed").
  // A non-zero result gives the result with no peers and leaves the state.
  // After a page that carried flag 2 the result is complete with the saved
  // cookie and nothing else is read; otherwise the state takes the page's
  // flag and cookie. Every peer and message of the page is taken: the
  // cookie moves past all of them, so none may be left behind (the packet
  // size limit bounds the page).
  std::unique_ptr<C2CSyncResponse> Decode(const im::basic::NQCopyOnWriteBuffer& body);

  // With |defer| the pages' messages are kept as their bytes in each peer's
  // encoded_messages and its messages stay empty: a run of thousands then
  // holds a few hundred bytes a message until it decodes them, a peer at a
  // time.
  void set_defer_messages(bool defer) { defer_messages_ = defer; }
  // Decodes |encoded| as Decode does the page's messages (in order; bytes
  // that do not parse are left out).
  std::vector<std::shared_ptr<im::Message>> DecodeMessages(const std::vector<std::string>& encoded);

  int32_t flag() const { return flag_; }
  const std::string& cookie() const { return cookie_; }

 private:
  // Appends the message that |bytes| carry to |out|; nothing when they do
  // not parse.
  void DecodeMessage(const std::string& bytes, std::vector<std::shared_ptr<im::Message>>* out);

  std::unique_ptr<MessageEncoder> encoder_;
  uint8_t mode_ = 0;
  uint8_t read_report_ = 0;
  int32_t flag_ = 0;
  std::string cookie_;
  bool defer_messages_ = false;
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_C2C_MESSAGE_SYNCHRONIZE_CODEC_H_
