// The send size bound never exceeds what the encoders write, for the
// smallest form of every kind of element and of a relayed message (else
// the sender would refuse a message that fits in one request).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/message/codec/message_relay_codec.h"
#include "core/message/codec/message_sender_codec.h"
#include "core/message/send/send_size_bound.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "tests/message/wire_test_util.h"

namespace {

constexpr size_t kLimit = 1024 * 1024;

std::unique_ptr<im::Message> Bare(int32_t type) {
  auto message = std::make_unique<im::Message>();
  message->message_type = type;
  return message;
}

std::unique_ptr<im::Message> WithElements(std::vector<std::unique_ptr<im::MessageBaseElement>> elements) {
  auto message = Bare(1);
  for (auto& element : elements) message->message_elements.push_back(std::move(element));
  return message;
}

std::vector<std::unique_ptr<im::MessageBaseElement>> EveryEmptyElement() {
  std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
  elements.push_back(std::make_unique<im::TextElement>());
  elements.push_back(std::make_unique<im::CustomElement>());
  elements.push_back(std::make_unique<im::ImageElement>());
  elements.push_back(std::make_unique<im::SoundElement>());
  elements.push_back(std::make_unique<im::SoundElement>());
  elements.push_back(std::make_unique<im::VideoElement>());
  elements.push_back(std::make_unique<im::LocationElement>());
  elements.push_back(std::make_unique<im::FaceElement>());
  elements.push_back(std::make_unique<im::RelayElement>());
  return elements;
}

size_t BodySize(im::Message& message) {
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      MessageSenderCodec(wire_test::NewEncoder()).Encode(message);
  return body != nullptr ? body->size() : 0;
}

TEST(SendSizeBoundTest, NeverAboveTheEncodedSize) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<im::Message>()> make;
  };
  const std::vector<Case> cases = {
      {"no element", [] { return Bare(2); }},
      {"every kind, empty", [] { return WithElements(EveryEmptyElement()); }},
      {"1000 empty texts",
       [] {
         auto message = Bare(1);
         for (int i = 0; i < 1000; ++i) message->message_elements.push_back(std::make_unique<im::TextElement>());
         return message;
       }},
      {"strings in every travelling field",
       [] {
         auto custom = std::make_unique<im::CustomElement>();
         custom->data = "d";
         custom->description = "ds";
         custom->extension = "ext";
         custom->extra_text = "extra";
         auto relay = std::make_unique<im::RelayElement>();
         relay->title = "t";
         relay->compatible_text = "c";
         relay->abstract_list = {"a", "bb"};
         relay->relay_buffer = std::string(300, 'r');
         relay->relay_pb_key = "pb";
         auto face = std::make_unique<im::FaceElement>();
         face->data = "face";
         auto location = std::make_unique<im::LocationElement>();
         location->description = "here";
         std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
         elements.push_back(std::move(custom));
         elements.push_back(std::move(relay));
         elements.push_back(std::move(face));
         elements.push_back(std::move(location));
         auto message = WithElements(std::move(elements));
         message->cloud_custom_data = "cloud";
         return message;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<im::Message> message = c.make();
    const size_t bound = SendSizeBound::Compute(*message, kLimit);
    EXPECT_LE(bound, BodySize(*message));
  }
}

// Many elements of one kind, each in its smallest form: the bound counts
// every byte the encoder always writes for them (so a message of many tiny
// elements is measured nearly whole before anything is built), and never
// more, sent alone or relayed in a merged list.
TEST(SendSizeBoundTest, EachKindCountsItsWholeFramingAndNoMore) {
  constexpr size_t kCount = 1000;
  for (size_t kind = 0; kind < EveryEmptyElement().size(); ++kind) {
    auto message = Bare(1);
    for (size_t i = 0; i < kCount; ++i) message->message_elements.push_back(std::move(EveryEmptyElement()[kind]));
    const int32_t type = message->message_elements[0]->element_type;
    SCOPED_TRACE(type);
    const size_t bound = SendSizeBound::Compute(*message, kLimit);
    const size_t body = BodySize(*message);
    EXPECT_LE(bound, body);
    // Sound travels once, whatever its count; the others are counted
    // whole but for the message's own fields and a default number above
    // 127 here and there (a varint of more than one byte).
    if (type != im::kElementTypeSound) {
      EXPECT_GE(bound + 200 + 2 * kCount, body);
    }

    auto relay = std::make_unique<im::RelayElement>();
    relay->message_list.push_back(std::move(message));
    std::unique_ptr<im::basic::NQCopyOnWriteBuffer> list = MessageRelayCodec().EncodeMessageList(relay->message_list);
    ASSERT_NE(list, nullptr);
    std::vector<std::unique_ptr<im::MessageBaseElement>> holder;
    holder.push_back(std::move(relay));
    auto forward = WithElements(std::move(holder));
    forward->is_forward = true;
    EXPECT_LE(SendSizeBound::Compute(*forward, kLimit), std::max(list->size(), BodySize(*forward)));
  }

  // 100,000 custom elements of one byte each take more than a request:
  // refused by the bound alone.
  auto custom = Bare(1);
  for (int i = 0; i < 100000; ++i) {
    auto element = std::make_unique<im::CustomElement>();
    element->data = "c";
    custom->message_elements.push_back(std::move(element));
  }
  EXPECT_GT(SendSizeBound::Compute(*custom, kLimit), kLimit);
}

TEST(SendSizeBoundTest, AForwardedListCountsByItsRelayedEncoding) {
  // Bare relayed messages of either type, one holding every kind of element
  // and one a merged element of its own (whose list does not travel).
  auto relay = std::make_unique<im::RelayElement>();
  for (int i = 0; i < 50; ++i) relay->message_list.push_back(Bare(1 + i % 2));
  relay->message_list.push_back(WithElements(EveryEmptyElement()));
  auto nested = std::make_unique<im::RelayElement>();
  for (int i = 0; i < 50; ++i) nested->message_list.push_back(Bare(1));
  std::vector<std::unique_ptr<im::MessageBaseElement>> holder;
  holder.push_back(std::move(nested));
  relay->message_list.push_back(WithElements(std::move(holder)));
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> list = MessageRelayCodec().EncodeMessageList(relay->message_list);
  ASSERT_NE(list, nullptr);
  const size_t list_size = list->size();
  std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
  elements.push_back(std::move(relay));
  auto forward = WithElements(std::move(elements));
  forward->is_forward = true;

  const size_t bound = SendSizeBound::Compute(*forward, kLimit);
  EXPECT_GE(bound, 52 * SendSizeBound::kMinRelayedMessageBytes);
  EXPECT_LE(bound, std::max(list_size, BodySize(*forward)));
}

TEST(SendSizeBoundTest, CountingStopsPastTheLimit) {
  // More elements than one request could hold answer at once, whatever
  // their kind; so do more relayed messages.
  auto many = Bare(1);
  for (size_t i = 0; i <= kLimit / SendSizeBound::kMinEntryBytes; ++i) {
    many->message_elements.push_back(std::make_unique<im::SoundElement>());
  }
  EXPECT_GT(SendSizeBound::Compute(*many, kLimit), kLimit);

  auto relay = std::make_unique<im::RelayElement>();
  for (size_t i = 0; i <= kLimit / SendSizeBound::kMinRelayedMessageBytes; ++i) {
    relay->message_list.push_back(Bare(1));
  }
  std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
  elements.push_back(std::move(relay));
  auto forward = WithElements(std::move(elements));
  forward->is_forward = true;
  EXPECT_GT(SendSizeBound::Compute(*forward, kLimit), kLimit);
  // Not a forward: its list does not travel.
  forward->is_forward = false;
  EXPECT_LE(SendSizeBound::Compute(*forward, kLimit), kLimit);

  auto text = std::make_unique<im::TextElement>();
  text->content = std::string(kLimit, 't');
  std::vector<std::unique_ptr<im::MessageBaseElement>> one;
  one.push_back(std::move(text));
  EXPECT_GT(SendSizeBound::Compute(*WithElements(std::move(one)), kLimit), kLimit);
}

}  // namespace
