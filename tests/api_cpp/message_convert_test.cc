// A message between the engine and the interface: who revoked it, the
// mention list, the image entries, element kinds the interface does not know,
// and the read marks that IsRead and IsPeerRead answer from the message's
// status, its engine record and the engine.
#include <gtest/gtest.h>
#include <nerova/V2KEVMessage.h>

#include <memory>
#include <string>
#include <vector>

#include "api/cpp/convert/message_convert.h"
#include "core/model/media_element/image_element.h"
#include "core/model/message/message.h"

namespace {

std::string ConvertText(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }

// A one-to-one message of bob to alice, received by alice.
std::unique_ptr<im::Message> Received() {
  auto message = std::make_unique<im::Message>();
  message->message_type = 1;
  message->is_message_sender = false;
  message->sender_user_id = "bob";
  message->receiver_user_id = "alice";
  message->server_time = 1700000000;
  message->sequence = 7;
  message->random = 99;
  message->message_status = 2;
  return message;
}

TEST(MessageConvertTest, RevokerAndMentionsReachTheInterface) {
  std::unique_ptr<im::Message> engine = Received();
  engine->message_status = 6;
  engine->revoker_info.user_id = "carol";
  engine->revoker_info.nick_name = "Carol";
  engine->revoker_info.face_url = "https://face/carol";
  engine->revoke_reason = "spam";
  for (const char* id : {"bob", "", "carol"}) {
    im::MessageGroupAtInfo at;
    at.user_id = id;
    engine->group_at_info_list.push_back(at);
  }
  im::MessageGroupAtInfo all;
  all.is_at_all = true;
  engine->group_at_info_list.push_back(all);

  const V2KEVMessage message = ConvertToV2KEVMessage(engine.get());
  EXPECT_EQ(ConvertText(message.revokerInfo.userID), "carol");
  EXPECT_EQ(ConvertText(message.revokerInfo.nickName), "Carol");
  EXPECT_EQ(ConvertText(message.revokerInfo.faceURL), "https://face/carol");
  EXPECT_EQ(ConvertText(message.revokeReason), "spam");
  // A record that names nobody is not listed.
  ASSERT_EQ(message.groupAtUserList.Size(), 3u);
  EXPECT_EQ(ConvertText(message.groupAtUserList[0]), "bob");
  EXPECT_EQ(ConvertText(message.groupAtUserList[1]), "carol");
  EXPECT_EQ(ConvertText(message.groupAtUserList[2]), kNerova_MesssageAtALL);
  // Copies carry the revoker too.
  const V2KEVMessage copy = message;
  EXPECT_EQ(ConvertText(copy.revokerInfo.userID), "carol");
}

TEST(MessageConvertTest, ImageEntriesAreMadeForTheSizesWithAnAddress) {
  struct {
    const char* what;
    const char* origin_uuid;
    const char* origin_url;
    const char* thumb_uuid;
    const char* thumb_url;
    const char* large_url;
    std::vector<int32_t> types;
  } cases[] = {
      {"all three", "o", "https://o", "t", "https://t", "https://l", {1, 2, 4}},
      {"no thumbnail address", "o", "https://o", "t", "", "https://l", {1, 4}},
      {"uploaded but not addressed", "o", "", "t", "", "", {}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<im::Message> engine = Received();
    auto image = std::make_unique<im::ImageElement>();
    image->origin_image_uuid = c.origin_uuid;
    image->origin_image_url = c.origin_url;
    image->origin_image_width = 640;
    image->thumb_image_uuid = c.thumb_uuid;
    image->thumb_image_url = c.thumb_url;
    image->large_image_url = c.large_url;
    image->large_image_height = 480;
    engine->message_elements.push_back(std::move(image));
    const V2KEVMessage message = ConvertToV2KEVMessage(engine.get());
    ASSERT_EQ(message.elemList.Size(), 1u) << c.what;
    const auto& list = static_cast<const V2KEVImageElem*>(message.elemList[0])->imageList;
    std::vector<int32_t> types;
    for (size_t i = 0; i < list.Size(); ++i) types.push_back(list[i].type);
    EXPECT_EQ(types, c.types) << c.what;
    if (!types.empty()) {
      EXPECT_EQ(list[0].width, 640u) << c.what;
      EXPECT_EQ(list[list.Size() - 1].height, 480u) << c.what;
    }
  }
}

TEST(MessageConvertTest, AnImageTypeOtherThanOriginOrThumbnailFillsTheLargeImage) {
  struct {
    int32_t type;
    const char* origin;
    const char* thumb;
    const char* large;
  } cases[] = {
      {1, "u", "", ""}, {2, "", "u", ""}, {4, "", "", "u"}, {3, "", "", "u"}, {0, "", "", "u"}, {-1, "", "", "u"},
  };
  for (const auto& c : cases) {
    V2KEVMessage message;
    auto* elem = new V2KEVImageElem();
    V2KEVImage image;
    image.type = c.type;
    image.url = "u";
    image.width = 5;
    elem->imageList.PushBack(image);
    message.elemList.PushBack(elem);
    const std::unique_ptr<im::Message> engine = ConvertToIMMessage(message);
    ASSERT_EQ(engine->message_elements.size(), 1u);
    const auto& out = static_cast<const im::ImageElement&>(*engine->message_elements[0]);
    EXPECT_EQ(out.origin_image_url, c.origin) << c.type;
    EXPECT_EQ(out.thumb_image_url, c.thumb) << c.type;
    EXPECT_EQ(out.large_image_url, c.large) << c.type;
    EXPECT_EQ(out.origin_image_width + out.thumb_image_width + out.large_image_width, 5u) << c.type;
  }
}

TEST(MessageConvertTest, AnElementKindTheInterfaceDoesNotKnowBecomesNoElement) {
  std::unique_ptr<im::Message> engine = Received();
  auto unknown = std::make_unique<im::MessageBaseElement>();
  unknown->element_type = 42;
  engine->message_elements.push_back(std::move(unknown));
  const V2KEVMessage message = ConvertToV2KEVMessage(engine.get());
  ASSERT_EQ(message.elemList.Size(), 1u);
  EXPECT_EQ(message.elemList[0]->elemType, V2KEV_ELEM_TYPE_NONE);
}

TEST(MessageConvertTest, ReadMarksFollowTheStatusTheRecordAndTheEngine) {
  // A message the app built has no record: only the status answers.
  struct {
    int32_t status;
    bool read;
    bool peer_read;
  } built[] = {{1, true, false}, {2, false, false}, {3, false, false}, {5, true, false}, {6, false, false}};
  for (const auto& c : built) {
    V2KEVMessage message;
    message.status = c.status;
    EXPECT_EQ(message.IsRead(), c.read) << c.status;
    EXPECT_EQ(message.IsPeerRead(), c.peer_read) << c.status;
  }

  // Marks carried by the record answer without the engine; the status rules
  // come first.
  std::unique_ptr<im::Message> marked = Received();
  marked->is_self_read = true;
  marked->is_peer_read = true;
  V2KEVMessage message = ConvertToV2KEVMessage(marked.get());
  EXPECT_TRUE(message.IsRead());
  EXPECT_TRUE(message.IsPeerRead());
  message.status = V2KEV_MSG_STATUS_SEND_FAIL;
  EXPECT_FALSE(message.IsPeerRead());
  message.status = V2KEV_MSG_STATUS_SEND_SUCC;
  const std::unique_ptr<im::Message> back = ConvertToIMMessage(message);
  EXPECT_TRUE(back->is_self_read);
  EXPECT_TRUE(back->is_peer_read);

  // Without marks the engine is asked: it counts what the user sent as read
  // by the user, and knows of no read mark for alice's conversation with bob.
  std::unique_ptr<im::Message> sent = Received();
  sent->is_message_sender = true;
  sent->sender_user_id = "alice";
  sent->receiver_user_id = "bob";
  const V2KEVMessage own = ConvertToV2KEVMessage(sent.get());
  EXPECT_TRUE(own.IsRead());
  EXPECT_FALSE(own.IsPeerRead());
  // The engine's answer is kept with the record, so it travels back.
  EXPECT_TRUE(ConvertToIMMessage(own)->is_self_read);
  EXPECT_FALSE(ConvertToIMMessage(own)->is_peer_read);
  const V2KEVMessage unread = ConvertToV2KEVMessage(Received().get());
  EXPECT_FALSE(unread.IsRead());
}

}  // namespace
