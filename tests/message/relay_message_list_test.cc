// Opening a merged message: the answers of RelayMessageList for each way a
// list can be held, and the download bodies of the relay codec against bytes
// written from their layout. (The fetch from the server runs end to end in
// the engine's e2e message tests.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/message/codec/message_relay_codec.h"
#include "core/message/relay/relay_message_list.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "platform/base/bind.h"

namespace {

// The text element is the only element, at index 0, which is where Open looks for it when it
// collects the contents.
std::unique_ptr<im::Message> NewTextMessage(const std::string& content) {
  auto message = std::make_unique<im::Message>();
  message->message_type = 1;
  message->sender_user_id = "bob";
  message->receiver_user_id = "alice";
  message->client_time = 1000;
  auto text = std::make_unique<im::TextElement>();
  text->content = content;
  message->message_elements.push_back(std::move(text));
  return message;
}

// The code starts at -1 so that a callback that never ran cannot pass for success, and runs tells
// one answer from several.
struct RelayAnswer {
  int runs = 0;
  int32_t code = -1;
  std::string text;
  std::vector<std::string> contents;
};

// Both the list and the answer live on this stack frame and no task loop is run, so this helper
// suits only messages answered inside Get. A callback run after the return would write through a
// dangling pointer.
RelayAnswer Open(const im::Message& message) {
  RelayAnswer answer;
  RelayMessageList list;
  list.Get(message, base::BindOnce(
                        [](RelayAnswer* a, int32_t code, const std::string& text,
                           std::vector<std::unique_ptr<im::Message>> messages) {
                          ++a->runs;
                          a->code = code;
                          a->text = text;
                          for (const auto& m : messages) {
                            // The cast is unchecked: every message in a list opened here must have
                            // a text element first, as those from NewTextMessage do.
                            a->contents.push_back(static_cast<im::TextElement*>(m->message_elements[0].get())->content);
                          }
                        },
                        &answer));
  return answer;
}

TEST(RelayMessageListTest, EachWayAListIsHeldAnswersAtOnce) {
  RelayAnswer none = Open(*NewTextMessage("not merged"));
  EXPECT_EQ(none.runs, 1);
  EXPECT_EQ(none.code, 6017);
  EXPECT_EQ(none.text, "no relay element exist");

  // The text element is removed first, leaving the relay element as the only one.
  auto merged = [](std::unique_ptr<im::RelayElement> relay) {
    auto message = NewTextMessage("");
    message->message_elements.clear();
    message->message_elements.push_back(std::move(relay));
    return message;
  };
  auto over = std::make_unique<im::RelayElement>();
  // The element also holds a message, so 8005 shows that the layer limit is checked before the
  // held list is used.
  over->layer_over_limit = true;
  over->message_list.push_back(NewTextMessage("deep"));
  EXPECT_EQ(Open(*merged(std::move(over))).code, 8005);

  auto held = std::make_unique<im::RelayElement>();
  held->message_list.push_back(NewTextMessage("one"));
  held->message_list.push_back(NewTextMessage("two"));
  RelayAnswer copies = Open(*merged(std::move(held)));
  EXPECT_EQ(copies.code, 0);
  EXPECT_EQ(copies.contents, (std::vector<std::string>{"one", "two"}));

  // The inline buffer is the relay buffer of the list.
  std::vector<std::unique_ptr<im::Message>> inner;
  inner.push_back(NewTextMessage("first"));
  inner.push_back(NewTextMessage("second"));
  inner.push_back(NewTextMessage("third"));
  // The inner messages go through the relay codec's own encoder, so this case is a round trip:
  // three messages in, the same three texts out in the same order. The buffer is then copied with
  // its explicit size because encoded bytes may contain zeros.
  auto buffer = MessageRelayCodec().EncodeMessageList(inner);
  ASSERT_NE(buffer, nullptr);
  auto inline_list = std::make_unique<im::RelayElement>();
  inline_list->relay_buffer.assign(reinterpret_cast<const char*>(buffer->cdata()), buffer->size());
  RelayAnswer decoded = Open(*merged(std::move(inline_list)));
  EXPECT_EQ(decoded.code, 0);
  EXPECT_EQ(decoded.contents, (std::vector<std::string>{"first", "second", "third"}));

  // Nothing is set in this element: no limit flag, no messages and no buffer. What remains is a
  // download by key, and without a key the callback gets 7012 at once, exactly one time.
  RelayAnswer no_key = Open(*merged(std::make_unique<im::RelayElement>()));
  EXPECT_EQ(no_key.runs, 1);
  EXPECT_EQ(no_key.code, 7012);
  EXPECT_EQ(no_key.text, "invalid relay key");
}

TEST(MessageRelayCodecTest, DownloadRequestAndAnswerBytes) {
  MessageRelayCodec codec;
  auto request = codec.EncodeMessageDownloadRequest("k1");
  ASSERT_NE(request, nullptr);
  // Field 1 with length 2, then the key. An empty key gives no buffer at all rather than a request
  // with an empty field, so callers have to check for null.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->cdata()), request->size()), std::string("\x0a\x02k1", 4));
  EXPECT_EQ(codec.EncodeMessageDownloadRequest(""), nullptr);

  // 1: 0, 3: "xyz"; without field 2 its text is empty, not missing.
  const std::string answer("\x08\x00\x1a\x03xyz", 7);
  // The answer was built with an explicit length of 7 because its second byte is zero and would
  // end a C string.
  base::Value dict = codec.DecodeMessageDownloadResponse(im::basic::NQCopyOnWriteBuffer(answer.data(), answer.size()));
  // The fallback 99 makes a missing code fail the test, since the expected value is 0; the broken
  // answer below uses 0 against 6001 for the same reason.
  EXPECT_EQ(dict.FindUint32Key("uint32_code").value_or(99), 0u);
  ASSERT_NE(dict.FindStringKey("bytes_err_msg"), nullptr);
  EXPECT_EQ(*dict.FindStringKey("bytes_err_msg"), "");
  ASSERT_NE(dict.FindStringKey("bytes_msg_list"), nullptr);
  EXPECT_EQ(*dict.FindStringKey("bytes_msg_list"), "xyz");

  const std::string broken("\x1a\x09xy", 4);
  // Field 3 claims nine bytes and two follow. The dictionary then carries 6001 and no list key at
  // all, so the partial "xy" cannot be taken for a list.
  base::Value failed = codec.DecodeMessageDownloadResponse(im::basic::NQCopyOnWriteBuffer(broken.data(), broken.size()));
  EXPECT_EQ(failed.FindUint32Key("uint32_code").value_or(0), 6001u);
  EXPECT_EQ(failed.FindStringKey("bytes_msg_list"), nullptr);
}

}  // namespace
