// Sending: every kind of message the factories make, one-to-one and to the
// group, with its progress and result on the main queue, as the peer
// receives it; a server refusal; the manager's short sends; a callback
// destroyed before its answer.
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

class SendTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
    ASSERT_TRUE(StartPeer("bob"));
  }

  // A file of |size| bytes of |fill|: other content is uploaded anew.
  std::string File(const std::string& name, size_t size, char fill) {
    const std::string path = dir_.Child(std::string(1, fill) + "-" + name);
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
    return path;
  }

  // Sends |message| and waits for its one report.
  void Send(V2KEVMessage& message, const char* receiver, const char* group, RecordingSendCallback* callback) {
    // With the main queue held, a report given inside the call would show.
    MainQueueHold hold;
    const V2KEVString id = messages_->SendMessage(message, receiver, group, V2KEV_PRIORITY_NORMAL, false,
                                                  V2KEVOfflinePushInfo(), callback);
    EXPECT_EQ(callback->calls(), 0);
    EXPECT_TRUE(callback->progress().empty());
    hold.Release();
    EXPECT_EQ(id, message.msgID);
    EXPECT_FALSE(id.Empty());
    EXPECT_EQ(message.status, V2KEV_MSG_STATUS_SENDING);
    EXPECT_TRUE(message.IsRead());
    EXPECT_EQ(Text(message.sender), "alice");
    ASSERT_TRUE(callback->Wait());
  }
};

TEST_F(SendTest, EveryKindGoesOneToOneAndToTheGroupWithItsResultOnTheMainQueue) {
  // A sent message for the merger, forward and targeted factories, which
  // take only sent ones.
  RecordingSendCallback first;
  V2KEVMessage seed = messages_->CreateTextMessage("seed");
  Send(seed, "bob", "", &first);
  ASSERT_EQ(first.code(), 0) << first.desc();
  ASSERT_TRUE(PeerSaw("^recv from=alice with=alice kinds=1$"));
  const V2KEVMessage sent = first.message();
  NQV2KEVMessageVector merged;
  merged.PushBack(sent);

  struct Case {
    const char* name;
    V2KEVMessage message;
    int type;
    bool media;
    bool group_only;
  };
  auto cases = [&](char fill) {
    return std::vector<Case>{
        {"text", messages_->CreateTextMessage("hi"), V2KEV_ELEM_TYPE_TEXT, false, false},
        {"text at", messages_->CreateTextAtMessage("hi", List({"bob"})), V2KEV_ELEM_TYPE_TEXT, false, false},
        {"custom", messages_->CreateCustomMessage(Buffer(std::string("a\0b", 3))), V2KEV_ELEM_TYPE_CUSTOM, false,
         false},
        {"custom with texts", messages_->CreateCustomMessage(Buffer("c"), "d", "e"), V2KEV_ELEM_TYPE_CUSTOM, false,
         false},
        {"image", messages_->CreateImageMessage(File("photo.png", 30000, fill).c_str()), V2KEV_ELEM_TYPE_IMAGE, true,
         false},
        {"sound", messages_->CreateSoundMessage(File("voice.m4a", 9000, fill).c_str(), 7), V2KEV_ELEM_TYPE_SOUND,
         true, false},
        {"video",
         messages_->CreateVideoMessage(File("movie.mp4", 40000, fill).c_str(), "mp4", 9,
                                       File("still.jpg", 3000, fill).c_str()),
         V2KEV_ELEM_TYPE_VIDEO, true, false},
        {"file", messages_->CreateFileMessage(File("paper.pdf", 12000, fill).c_str(), "paper.pdf"),
         V2KEV_ELEM_TYPE_FILE, true, false},
        {"location", messages_->CreateLocationMessage("harbour", 1.5, -2.5), V2KEV_ELEM_TYPE_LOCATION, false, false},
        {"face", messages_->CreateFaceMessage(3, Buffer("smile")), V2KEV_ELEM_TYPE_FACE, false, false},
        {"merger", messages_->CreateMergerMessage(merged, "chat", List({"a: seed"}), "[chat]"),
         V2KEV_ELEM_TYPE_MERGER, false, false},
        {"forward", messages_->CreateForwardMessage(sent), V2KEV_ELEM_TYPE_TEXT, false, false},
        {"targeted", messages_->CreateTargetedGroupMessage(sent, List({"bob"})), V2KEV_ELEM_TYPE_TEXT, false, true},
        {"at signed",
         messages_->CreateAtSignedGroupMessage(messages_->CreateTargetedGroupMessage(sent, List({"bob"})),
                                               List({"bob"})),
         V2KEV_ELEM_TYPE_TEXT, false, true},
    };
  };

  for (const bool to_group : {false, true}) {
    std::vector<Case> list = cases(to_group ? 'g' : 'c');
    ASSERT_EQ(list.size(), 14u);
    for (Case& c : list) {
      SCOPED_TRACE(std::string(c.name) + (to_group ? " to the group" : " one-to-one"));
      ASSERT_EQ(c.message.elemList.Size(), 1u);
      RecordingSendCallback callback;
      Send(c.message, to_group ? "" : "bob", to_group ? kGroup : "", &callback);
      ASSERT_EQ(callback.code(), 0) << callback.desc();
      EXPECT_EQ(callback.calls(), 1);
      EXPECT_TRUE(callback.all_on_main_queue());
      EXPECT_FALSE(callback.progress_off_main_queue());
      const V2KEVMessage result = callback.message();
      EXPECT_EQ(result.msgID, c.message.msgID);
      EXPECT_EQ(result.status, V2KEV_MSG_STATUS_SEND_SUCC);
      EXPECT_EQ(Text(result.sender), "alice");
      ASSERT_EQ(result.elemList.Size(), 1u);
      EXPECT_EQ(result.elemList[0]->elemType, c.type);
      // The app's own value keeps its first stamps.
      EXPECT_EQ(c.message.status, V2KEV_MSG_STATUS_SENDING);
      if (c.media) {
        const std::vector<uint32_t> progress = callback.progress();
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_LE(progress.back(), 100u);
      }
      if (to_group) {
        EXPECT_GT(result.seq, 0u);
        EXPECT_EQ(Text(result.groupID), kGroup);
      } else {
        EXPECT_EQ(Text(result.userID), "bob");
      }
      // The peer receives it as the kind it was sent as (a targeted group
      // message goes to the members named, bob among them).
      const std::string to = to_group ? kGroup : "alice";
      EXPECT_TRUE(PeerSaw("^recv from=alice with=" + to + " kinds=" + std::to_string(c.type) + "$"));
    }
  }
}

TEST_F(SendTest, ARefusalComesLaterOnTheMainQueueWithTheServersCode) {
  ASSERT_TRUE(Server("fail_send 20003 refused", "fail_send ok"));
  V2KEVMessage refused = messages_->CreateTextMessage("refused");
  RecordingSendCallback failure;
  EXPECT_FALSE(
      messages_->SendMessage(refused, "bob", "", V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(), &failure)
          .Empty());
  ASSERT_TRUE(failure.Wait());
  EXPECT_EQ(failure.code(), 20003);
  EXPECT_TRUE(failure.all_on_main_queue());
  ASSERT_TRUE(Server("fail_send 0", "fail_send ok"));

  // No callback: the message still goes; a send behind it is answered once
  // the server took both, and the peer gets both in order.
  V2KEVMessage quiet = messages_->CreateTextMessage("quiet");
  EXPECT_FALSE(
      messages_->SendMessage(quiet, "bob", "", V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(), nullptr).Empty());
  V2KEVMessage after = messages_->CreateTextMessage("after");
  RecordingSendCallback behind;
  Send(after, "bob", "", &behind);
  EXPECT_EQ(behind.code(), 0);
  EXPECT_TRUE(PeerSaw("^recv from=alice with=alice kinds=1$"));
  EXPECT_TRUE(PeerSaw("^recv from=alice with=alice kinds=1$"));
}

TEST_F(SendTest, TheManagersShortSendsBuildOneElement) {
  RecordingSendCallback text_sent;
  const V2KEVString text_id = manager_->SendC2CTextMessage(V2KEVString("hi\0there", 8), "bob", &text_sent);
  EXPECT_FALSE(text_id.Empty());
  ASSERT_TRUE(text_sent.Wait());
  ASSERT_EQ(text_sent.code(), 0) << text_sent.desc();
  const V2KEVMessage sent = text_sent.message();
  EXPECT_EQ(sent.msgID, text_id);
  EXPECT_EQ(Text(static_cast<const V2KEVTextElem*>(sent.elemList[0])->text), "hi");  // up to the NUL
  EXPECT_EQ(Text(sent.userID), "bob");
  EXPECT_TRUE(PeerSaw("^recv from=alice with=alice kinds=1$"));

  RecordingSendCallback custom_sent;
  const V2KEVString custom_id =
      manager_->SendGroupCustomMessage(Buffer(std::string("a\0b", 3)), kGroup, V2KEV_PRIORITY_LOW, &custom_sent);
  EXPECT_FALSE(custom_id.Empty());
  ASSERT_TRUE(custom_sent.Wait());
  ASSERT_EQ(custom_sent.code(), 0) << custom_sent.desc();
  const V2KEVMessage group_sent = custom_sent.message();
  ASSERT_EQ(group_sent.elemList.Size(), 1u);
  EXPECT_EQ(Bytes(static_cast<const V2KEVCustomElem*>(group_sent.elemList[0])->data), std::string("a\0b", 3));
  EXPECT_TRUE(PeerSaw(std::string("^recv from=alice with=") + kGroup + " kinds=2$"));
}

TEST_F(SendTest, ASendCallbackDestroyedBeforeItsAnswerIsNeverCalled) {
  // The main queue is held until the callback is gone and a new one may
  // have taken its address; the message itself still goes.
  auto doomed = std::make_unique<RecordingSendCallback>();
  MainQueueHold hold;
  V2KEVMessage message = messages_->CreateTextMessage("nobody listens");
  messages_->SendMessage(message, "bob", "", V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(), doomed.get());
  doomed.reset();
  RecordingSendCallback successor;
  hold.Release();
  EXPECT_TRUE(PeerSaw("^recv from=alice with=alice kinds=1$"));
  V2KEVMessage after = messages_->CreateTextMessage("after");
  RecordingSendCallback behind;
  Send(after, "bob", "", &behind);
  ASSERT_TRUE(DrainMainQueue());
  EXPECT_EQ(successor.calls(), 0);
  EXPECT_TRUE(successor.progress().empty());
}

}  // namespace
}  // namespace app_test
