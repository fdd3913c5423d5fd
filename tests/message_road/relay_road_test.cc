// Opening a merged message whose list is kept on the server, through the
// real engine and the local test service: the fetched list is kept in the
// stored message, so that the message read again from the store opens
// without another fetch; a fetched list that does not decode is refused and
// not kept.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/message/codec/message_relay_codec.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

// Drives the engine's opening of merged messages against a test service that holds the list bytes.
// Each test registers bytes under a relay key, builds a merged message naming that key, and puts a
// clone in the local store before opening it. Opening goes through the engine, while reading the
// row back goes straight to storage on the logic thread. Both are asynchronous, so the helpers
// block on the shared waiter until a flag set by the callback turns true. What reached the store
// is judged from the stored relay bytes, and in two tests from the number of download requests
// too.
class RelayRoadTest : public MessageRoadTest {
 protected:
  struct Opened {
    // Stays -1 until the callback runs, so a wait that times out cannot pass for success (0) or a
    // refusal (6001).
    int32_t code = -1;
    std::vector<std::string> texts;
  };

  // The content is what the tests compare after opening, so it differs for each message of a list.
  std::unique_ptr<im::Message> Text(const std::string& content, uint32_t random) const {
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->sender_user_id = "bob";
    message->receiver_user_id = "carol";
    message->client_time = now_ - 100;
    message->random = random;
    auto text = std::make_unique<im::TextElement>();
    text->content = content;
    message->message_elements.push_back(std::move(text));
    return message;
  }

  // A merged message from bob whose list is kept under |relay_key|.
  std::unique_ptr<im::Message> Merged(const std::string& relay_key, uint32_t random) const {
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->sender_user_id = "bob";
    message->receiver_user_id = "alice";
    message->client_time = now_;
    message->server_time = now_;
    message->random = random;
    message->message_status = 2;
    auto relay = std::make_unique<im::RelayElement>();
    relay->title = "chat";
    // Only the key is set and relay_buffer is left alone, so the list has to come from the service
    // on the first open.
    relay->relay_pb_key = relay_key;
    message->message_elements.push_back(std::move(relay));
    return message;
  }

  // ASSERT_EQ leaves only this helper on failure; the calling test goes on.
  void Store(std::unique_ptr<im::Message> message) { ASSERT_EQ(InsertLocal(std::move(message)), 0); }

  // Blocks until the read has answered. The callback fills the result before it sets the flag, so
  // the waiting thread sees a complete pointer.
  std::shared_ptr<im::Message> Stored(const im::MessageKey& key) {
    std::shared_ptr<im::Message> stored;
    std::atomic<bool> read{false};
    OnLogicThread([&] {
      center_->storage()->GetMessage(key, base::BindOnce(
                                              [](std::shared_ptr<im::Message>* out, std::atomic<bool>* read, int,
                                                 const std::string&, std::shared_ptr<im::Message> m) {
                                                *out = std::move(m);
                                                *read = true;
                                                Waiters().Changed();
                                              },
                                              &stored, &read));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return read.load(); }));
    return stored;
  }

  Opened Open(std::unique_ptr<im::Message> message) {
    // The result and the flag are shared with the callback, so an answer arriving after a
    // timed-out wait still writes to live memory.
    auto opened = std::make_shared<Opened>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    engine_->DownloadRelayMessageList(
        std::move(message),
        [opened, done](int32_t code, const std::string&, std::vector<std::unique_ptr<im::Message>> messages) {
          opened->code = code;
          for (const auto& m : messages) {
            // The unchecked cast holds because the lists kept here are built by Text(), which puts
            // a single text element in each message.
            opened->texts.push_back(static_cast<const im::TextElement&>(*m->message_elements[0]).content);
          }
          *done = true;
          Waiters().Changed();
        });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return done->load(); }));
    return *opened;
  }

  // An empty result means either no merger element or one without list bytes.
  static std::string RelayBufferOf(const im::Message& message) {
    for (const auto& element : message.message_elements) {
      if (element->element_type == im::kElementTypeMerger) {
        return static_cast<const im::RelayElement&>(*element).relay_buffer;
      }
    }
    return std::string();
  }

  // A running total for the test, counting downloads whose list is then refused as well.
  size_t Fetches() const { return service_->requests_for(nerova::testing::MessageService::kRelayDownloadCommand); }
};

TEST_F(RelayRoadTest, AFetchedListIsKeptSoTheStoredMessageOpensWithoutAnotherFetch) {
  Login("alice");
  std::vector<std::unique_ptr<im::Message>> list;
  list.push_back(Text("first", 1));
  list.push_back(Text("second", 2));
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> buffer = MessageRelayCodec().EncodeMessageList(list);
  ASSERT_NE(buffer, nullptr);
  // Built with an explicit length, since encoded bytes may contain zeros that would end a C string
  // early.
  const std::string bytes(reinterpret_cast<const char*>(buffer->cdata()), buffer->size());
  messages_->KeepRelayBuffer("kept-1", bytes);
  std::unique_ptr<im::Message> merged = Merged("kept-1", 7);
  const im::MessageKey key = merged->GetMessageKey();
  // Storing and opening each take ownership, so both get clones and the original stays without
  // list bytes.
  Store(merged->Clone());

  const Opened first = Open(merged->Clone());
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.texts, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Fetches(), 1u);

  std::shared_ptr<im::Message> stored = Stored(key);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(RelayBufferOf(*stored), bytes);
  // This clone comes from the row, now holding the bytes, so the request total stays at 1.
  const Opened again = Open(stored->Clone());
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.texts, first.texts);
  EXPECT_EQ(Fetches(), 1u) << "the stored message opens from its own copy of the list";
}

TEST_F(RelayRoadTest, AFetchedListThatDoesNotDecodeIsRefusedAndNotKept) {
  Login("alice");
  messages_->KeepRelayBuffer("kept-2", std::string("\x0a\x7f", 2));
  std::unique_ptr<im::Message> merged = Merged("kept-2", 8);
  const im::MessageKey key = merged->GetMessageKey();
  Store(merged->Clone());

  EXPECT_EQ(Open(merged->Clone()).code, 6001);
  std::shared_ptr<im::Message> stored = Stored(key);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(RelayBufferOf(*stored).empty());
  // The row kept nothing, so opening its copy asks the service again: one request for each open, 2
  // in all.
  EXPECT_EQ(Open(stored->Clone()).code, 6001);
  EXPECT_EQ(Fetches(), 2u);
}

TEST_F(RelayRoadTest, AnEmptyFetchedListIsAnEmptySuccessAndIsNotKept) {
  Login("alice");
  messages_->KeepRelayBuffer("kept-3", std::string());
  std::unique_ptr<im::Message> merged = Merged("kept-3", 9);
  const im::MessageKey key = merged->GetMessageKey();
  Store(merged->Clone());

  const Opened opened = Open(merged->Clone());
  // With no texts to compare, code 0 is what tells an answered open from the initial -1.
  EXPECT_EQ(opened.code, 0);
  EXPECT_TRUE(opened.texts.empty());
  std::shared_ptr<im::Message> stored = Stored(key);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(RelayBufferOf(*stored).empty());
}

}  // namespace
}  // namespace road_test
