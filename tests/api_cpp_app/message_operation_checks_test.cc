// The message manager's operations on existing messages and the element
// operations, before any login: each argument error answers 6017 with its
// text at once on the calling thread (and nothing without a callback);
// every call that passes its checks reaches the engine, whose refusal
// arrives once on the main queue, never inside the call (search,
// extensions and reactions included, whose engine side may still answer
// 7012).
#include <functional>
#include <thread>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

// One recorder of every callback kind the operations take; a case calls one
// operation with the recorder of its kind (or with null) and returns it.
struct MessageOperationRecorders {
  RecordingCallback plain;
  RecordingValueCallback<NQV2KEVReceiveMessageOptInfoVector> options;
  RecordingValueCallback<V2KEVReceiveMessageOptInfo> all_option;
  RecordingValueCallback<NQV2KEVMessageVector> messages;
  // Modifying a message reports through a complete callback, so this recorder has a different type
  // from the value recorders around it.
  RecordingCompleteCallback<V2KEVMessage> modified;
  RecordingValueCallback<V2KEVMessage> stored;
  RecordingValueCallback<V2KEVMessageSearchResult> search;
  RecordingValueCallback<NQV2KEVMessageReceiptVector> receipts;
  RecordingValueCallback<V2KEVGroupMessageReadMemberList> members;
  RecordingValueCallback<NQV2KEVMessageExtensionResultVector> extension_results;
  RecordingValueCallback<NQV2KEVMessageExtensionVector> extensions;
  RecordingValueCallback<NQV2KEVMessageReactionResultVector> reactions;
  RecordingValueCallback<V2KEVMessageReactionUserResult> reaction_users;
  RecordingValueCallback<NQV2KEVStringToV2KEVStringMap> translations;
  RecordingValueCallback<V2KEVString> text;
  RecordingDownloadCallback download;

  // Adds up the calls of all recorders. A total of 1 together with one call on the expected
  // recorder proves that no other callback was used.
  int calls() const {
    int total = 0;
    for (const ReportLog* log : All()) total += log->calls();
    return total;
  }
  // A new recorder field must be added here too, or its calls would go uncounted and a stray
  // answer would pass unnoticed. The pointers lead into this object, so they are good only while
  // it stays alive and in place.
  std::vector<const ReportLog*> All() const {
    return {&plain,   &options,           &all_option, &messages,  &modified,       &stored,       &search, &receipts,
            &members, &extension_results, &extensions, &reactions, &reaction_users, &translations, &text,   &download};
  }
};

// Calls an operation; |r| is null for a call without a callback.
using MessageOperationCall = std::function<const ReportLog*(MessageOperationRecorders* r)>;

// Takes the message by value, so the caller's message, usually the shared text_, keeps its own
// status.
V2KEVMessage WithStatus(V2KEVMessage message, int32_t status) {
  message.status = status;
  return message;
}

// Initialises the library but never logs in. The tests depend on that state: it lets calls get
// past the interface checks and then makes the engine refuse them.
class MessageOperationChecksTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no operation runs on a library
    // that failed to initialise.
    ASSERT_TRUE(Init());
  }

  NQV2KEVMessageVector Messages(std::initializer_list<V2KEVMessage> list) {
    NQV2KEVMessageVector out;
    for (const V2KEVMessage& message : list) out.PushBack(message);
    return out;
  }

  // Member initialisers run during construction, before SetUp and therefore before Init. The
  // factory is thus used on an uninitialised library, and messages_ must already be set once the
  // AppTest base is constructed.
  V2KEVMessage text_ = messages_->CreateTextMessage("x");
};

// A table pairs each expected error text with a call that should produce it. The loop at the end
// runs every call twice: once with recorders on a thread of its own, and once with null in place
// of the callback.
TEST_F(MessageOperationChecksTest, ArgumentErrorsAnswer6017AtOnceAndNothingWithoutACallback) {
  V2KEVMessageListGetOption no_conversation;
  no_conversation.getType = 9;  // the conversation is tested first
  V2KEVMessageListGetOption both;
  both.userID = "bob";
  both.groupID = kGroup;
  V2KEVMessageListGetOption type0;
  type0.userID = "bob";
  type0.getType = 0;
  // Copied from type0 so that it keeps the peer "bob"; the conversation check passes and the type
  // alone is at fault.
  V2KEVMessageListGetOption type5 = type0;
  type5.getType = 5;
  // Builds a search parameter in which only the conversation ID is set, so the cases differ in
  // nothing else.
  auto search = [](const char* conversation) {
    V2KEVMessageSearchParam param;
    param.conversationID = conversation;
    return param;
  };
  V2KEVMessage peer_message = text_;
  peer_message.userID = "bob";
  // The peer selects the one-to-one receipt path, and the failed status makes the message unusable
  // there.
  peer_message.status = V2KEV_MSG_STATUS_SEND_FAIL;
  V2KEVMessage sound = messages_->CreateSoundMessage("/a.m4a", 3);
  V2KEVMessage video = messages_->CreateVideoMessage("/v.mp4", "mp4", 9, "/s.jpg");
  V2KEVMessage file = messages_->CreateFileMessage("/f.txt", "f.txt");
  // The cast holds because the sound factory puts a sound element at index 0. The pointer leads
  // into the local message, which outlives the table's calls.
  auto sound_elem = [&] { return static_cast<V2KEVSoundElem*>(sound.elemList[0]); };
  // These four elements are constructed directly, not by a factory, so they have no engine element
  // and their operations fail on obj_ptr before anything else.
  V2KEVSoundElem bare_sound;
  V2KEVVideoElem bare_video;
  V2KEVFileElem bare_file;
  V2KEVMergerElem bare_merger;

  struct Case {
    // Serves both as the trace label and as the exact text the callback must deliver, so the small
    // wording differences between the rows matter.
    const char* text;
    MessageOperationCall call;
  };
  // The lambdas capture locals by reference and so may run only inside this test. MemberOrNull
  // yields the chosen recorder, or null when r is null, which lets one lambda serve both runs; the
  // returned pointer tells the loop where the answer should have landed.
  const std::vector<Case> cases = {
      {"userIDList is invalid",
       [&](MessageOperationRecorders* r) {
         messages_->SetC2CReceiveMessageOpt({}, V2KEV_RECEIVE_MESSAGE, MemberOrNull(r, &MessageOperationRecorders::plain));
         return MemberOrNull(r, &MessageOperationRecorders::plain);
       }},
      {"userIDList is invalid",
       [&](MessageOperationRecorders* r) {
         messages_->GetC2CReceiveMessageOpt({}, MemberOrNull(r, &MessageOperationRecorders::options));
         return MemberOrNull(r, &MessageOperationRecorders::options);
       }},
      {"invalid groupID",
       [&](MessageOperationRecorders* r) {
         messages_->SetGroupReceiveMessageOpt("", V2KEV_NOT_RECEIVE_MESSAGE, MemberOrNull(r, &MessageOperationRecorders::plain));
         return MemberOrNull(r, &MessageOperationRecorders::plain);
       }},
      {"groupID and userID cannot be nil at the same time",
       [&](MessageOperationRecorders* r) {
         // This option also holds the bad type 9, yet the conversation error is the one reported;
         // the order of the two checks is part of what is tested.
         messages_->GetHistoryMessageList(no_conversation, MemberOrNull(r, &MessageOperationRecorders::messages));
         return MemberOrNull(r, &MessageOperationRecorders::messages);
       }},
      {"userID and groupID cannot set at the same time",
       [&](MessageOperationRecorders* r) {
         messages_->GetHistoryMessageList(both, MemberOrNull(r, &MessageOperationRecorders::messages));
         return MemberOrNull(r, &MessageOperationRecorders::messages);
       }},
      {"getType is invalid",
       [&](MessageOperationRecorders* r) {
         messages_->GetHistoryMessageList(type0, MemberOrNull(r, &MessageOperationRecorders::messages));
         return MemberOrNull(r, &MessageOperationRecorders::messages);
       }},
      {"getType is invalid",
       [&](MessageOperationRecorders* r) {
         messages_->GetHistoryMessageList(type5, MemberOrNull(r, &MessageOperationRecorders::messages));
         return MemberOrNull(r, &MessageOperationRecorders::messages);
       }},
      {"msg status must be V2KEV_MSG_STATUS_SEND_SUCC",
       [&](MessageOperationRecorders* r) {
         // Two unsent states are tried, sending here and failed in the next case, because either
         // must be turned down before the engine is asked.
         messages_->RevokeMessage(WithStatus(text_, V2KEV_MSG_STATUS_SENDING), MemberOrNull(r, &MessageOperationRecorders::plain));
         return MemberOrNull(r, &MessageOperationRecorders::plain);
       }},
      {"msg status must be V2KEV_MSG_STATUS_SEND_SUCC",
       [&](MessageOperationRecorders* r) {
         messages_->RevokeMessage(WithStatus(text_, V2KEV_MSG_STATUS_SEND_FAIL), MemberOrNull(r, &MessageOperationRecorders::plain));
         return MemberOrNull(r, &MessageOperationRecorders::plain);
       }},
      {"messages is empty",
       [&](MessageOperationRecorders* r) {
         messages_->DeleteMessages({}, MemberOrNull(r, &MessageOperationRecorders::plain));
         return MemberOrNull(r, &MessageOperationRecorders::plain);
       }},
      {"userID is empty",
       [&](MessageOperationRecorders* r) {
         messages_->ClearC2CHistoryMessage("", MemberOrNull(r, &MessageOperationRecorders::plain));
         return MemberOrNull(r, &MessageOperationRecorders::plain);
       }},
      {"groupID is empty",
       [&](MessageOperationRecorders* r) {
         messages_->ClearGroupHistoryMessage("", MemberOrNull(r, &MessageOperationRecorders::plain));
         return MemberOrNull(r, &MessageOperationRecorders::plain);
       }},
      // The conversation before the sender; a refused insert returns no ID
      // and leaves the message as it was.
      {"groupID is empty",
       [&](MessageOperationRecorders* r) {
         // The insert gets a local copy because it may write to the message it is given. text_ is
         // shared by other cases, and this lambda itself runs twice.
         V2KEVMessage message = text_;
         EXPECT_TRUE(messages_->InsertGroupMessageToLocalStorage(message, "", "", MemberOrNull(r, &MessageOperationRecorders::stored)).Empty());
         EXPECT_EQ(message.status, text_.status);
         return MemberOrNull(r, &MessageOperationRecorders::stored);
       }},
      {"sender is empty",
       [&](MessageOperationRecorders* r) {
         V2KEVMessage message = text_;
         EXPECT_TRUE(
             messages_->InsertGroupMessageToLocalStorage(message, kGroup, "", MemberOrNull(r, &MessageOperationRecorders::stored)).Empty());
         return MemberOrNull(r, &MessageOperationRecorders::stored);
       }},
      {"userID is empty",
       [&](MessageOperationRecorders* r) {
         V2KEVMessage message = text_;
         EXPECT_TRUE(messages_->InsertC2CMessageToLocalStorage(message, "", "", MemberOrNull(r, &MessageOperationRecorders::stored)).Empty());
         return MemberOrNull(r, &MessageOperationRecorders::stored);
       }},
      {"sender is empty",
       [&](MessageOperationRecorders* r) {
         V2KEVMessage message = text_;
         EXPECT_TRUE(messages_->InsertC2CMessageToLocalStorage(message, "bob", "", MemberOrNull(r, &MessageOperationRecorders::stored)).Empty());
         return MemberOrNull(r, &MessageOperationRecorders::stored);
       }},
      {"messageIDList is empty",
       [&](MessageOperationRecorders* r) {
         messages_->FindMessages({}, MemberOrNull(r, &MessageOperationRecorders::messages));
         return MemberOrNull(r, &MessageOperationRecorders::messages);
       }},
      // A local search needs a conversation ID; neither search takes a text
      // that names no conversation kind.
      {"invalid conversationID",
       [&](MessageOperationRecorders* r) {
         // The three local searches fail in different ways: "c2c_" has a prefix with no ID after
         // it, "group" names a kind alone, and "bob" names no kind at all.
         messages_->SearchLocalMessages(search("c2c_"), MemberOrNull(r, &MessageOperationRecorders::search));
         return MemberOrNull(r, &MessageOperationRecorders::search);
       }},
      {"invalid conversationID",
       [&](MessageOperationRecorders* r) {
         messages_->SearchLocalMessages(search("group"), MemberOrNull(r, &MessageOperationRecorders::search));
         return MemberOrNull(r, &MessageOperationRecorders::search);
       }},
      {"invalid conversationID",
       [&](MessageOperationRecorders* r) {
         messages_->SearchLocalMessages(search("bob"), MemberOrNull(r, &MessageOperationRecorders::search));
         return MemberOrNull(r, &MessageOperationRecorders::search);
       }},
      {"invalid conversationID",
       [&](MessageOperationRecorders* r) {
         // The cloud search is tried with "bob" only. A bare kind such as "c2c" is accepted there,
         // as the next test shows.
         messages_->SearchCloudMessages(search("bob"), MemberOrNull(r, &MessageOperationRecorders::search));
         return MemberOrNull(r, &MessageOperationRecorders::search);
       }},
      {"messageList is empty",
       [&](MessageOperationRecorders* r) {
         messages_->SendMessageReadReceipts({}, MemberOrNull(r, &MessageOperationRecorders::plain));
         return MemberOrNull(r, &MessageOperationRecorders::plain);
       }},
      {"messageList is empty",
       [&](MessageOperationRecorders* r) {
         messages_->GetMessageReadReceipts({}, MemberOrNull(r, &MessageOperationRecorders::receipts));
         return MemberOrNull(r, &MessageOperationRecorders::receipts);
       }},
      // One-to-one path (the first message has a peer): none was sent.
      {"invalid messageList",
       [&](MessageOperationRecorders* r) {
         messages_->GetMessageReadReceipts(Messages({peer_message}), MemberOrNull(r, &MessageOperationRecorders::receipts));
         return MemberOrNull(r, &MessageOperationRecorders::receipts);
       }},
      // Group path: an unsent message is no group message of the user's.
      {"invalid messageList",
       [&](MessageOperationRecorders* r) {
         // The first message picks the path: text_ has no peer, so the list is treated as a group
         // one even though peer_message follows. Swapping the two would test the one-to-one path
         // instead.
         messages_->GetMessageReadReceipts(Messages({text_, peer_message}), MemberOrNull(r, &MessageOperationRecorders::receipts));
         return MemberOrNull(r, &MessageOperationRecorders::receipts);
       }},
      {"invalid count, support up to 100.",
       [&](MessageOperationRecorders* r) {
         // text_ would be refused here as well, as the next case shows, so getting the count error
         // proves that the count is checked before the message.
         messages_->GetGroupMessageReadMemberList(text_, V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ, 0, 101,
                                                  MemberOrNull(r, &MessageOperationRecorders::members));
         return MemberOrNull(r, &MessageOperationRecorders::members);
       }},
      {"invalid message",
       [&](MessageOperationRecorders* r) {
         // With 100 the count passes, and the check moves on to the message, which was never sent
         // to a group.
         messages_->GetGroupMessageReadMemberList(text_, V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ, 0, 100,
                                                  MemberOrNull(r, &MessageOperationRecorders::members));
         return MemberOrNull(r, &MessageOperationRecorders::members);
       }},
      // The source list is reported first.
      {"sourceTextList is empty",
       [&](MessageOperationRecorders* r) {
         messages_->TranslateText({}, "", "", MemberOrNull(r, &MessageOperationRecorders::translations));
         return MemberOrNull(r, &MessageOperationRecorders::translations);
       }},
      {"targetLanguage is empty",
       [&](MessageOperationRecorders* r) {
         // The source text and source language are both given, leaving the missing target as the
         // only error.
         messages_->TranslateText(List({"hello"}), "en", "", MemberOrNull(r, &MessageOperationRecorders::translations));
         return MemberOrNull(r, &MessageOperationRecorders::translations);
       }},
      // Elements: one never converted by the library has no engine element;
      // one built by a factory has it, without URLs yet.
      {"obj_ptr is null",
       [&](MessageOperationRecorders* r) {
         // The sound element says "null" where the video, file and merger elements say "empty".
         // The text is compared exactly, so the two wordings cannot be merged.
         bare_sound.GetUrl(MemberOrNull(r, &MessageOperationRecorders::text));
         return MemberOrNull(r, &MessageOperationRecorders::text);
       }},
      {"url size is 0",
       [&](MessageOperationRecorders* r) {
         sound_elem()->GetUrl(MemberOrNull(r, &MessageOperationRecorders::text));
         return MemberOrNull(r, &MessageOperationRecorders::text);
       }},
      {"sound url is empty",
       [&](MessageOperationRecorders* r) {
         // The same factory-built sound as in the case above, but the conversion reports its
         // missing URL with a text of its own.
         sound_elem()->ConvertVoiceToText("en", MemberOrNull(r, &MessageOperationRecorders::text));
         return MemberOrNull(r, &MessageOperationRecorders::text);
       }},
      {"obj_ptr is empty",
       [&](MessageOperationRecorders* r) {
         bare_video.GetVideoUrl(MemberOrNull(r, &MessageOperationRecorders::text));
         return MemberOrNull(r, &MessageOperationRecorders::text);
       }},
      {"obj_ptr is empty",
       [&](MessageOperationRecorders* r) {
         bare_video.GetSnapshotUrl(MemberOrNull(r, &MessageOperationRecorders::text));
         return MemberOrNull(r, &MessageOperationRecorders::text);
       }},
      {"urls size is 0",
       [&](MessageOperationRecorders* r) {
         // The snapshot getter says "urls", while the sound and file getters say "url".
         static_cast<V2KEVVideoElem*>(video.elemList[0])->GetSnapshotUrl(MemberOrNull(r, &MessageOperationRecorders::text));
         return MemberOrNull(r, &MessageOperationRecorders::text);
       }},
      {"obj_ptr is empty",
       [&](MessageOperationRecorders* r) {
         bare_file.GetUrl(MemberOrNull(r, &MessageOperationRecorders::text));
         return MemberOrNull(r, &MessageOperationRecorders::text);
       }},
      {"url size is 0",
       [&](MessageOperationRecorders* r) {
         static_cast<V2KEVFileElem*>(file.elemList[0])->GetUrl(MemberOrNull(r, &MessageOperationRecorders::text));
         return MemberOrNull(r, &MessageOperationRecorders::text);
       }},
      {"obj_ptr is empty",
       [&](MessageOperationRecorders* r) {
         // A path is supplied in the download cases, so the missing engine element is what stops
         // them.
         bare_video.DownloadVideo("/tmp/x", MemberOrNull(r, &MessageOperationRecorders::download));
         return MemberOrNull(r, &MessageOperationRecorders::download);
       }},
      {"obj_ptr is empty",
       [&](MessageOperationRecorders* r) {
         bare_video.DownloadSnapshot("/tmp/x", MemberOrNull(r, &MessageOperationRecorders::download));
         return MemberOrNull(r, &MessageOperationRecorders::download);
       }},
      {"obj_ptr is empty",
       [&](MessageOperationRecorders* r) {
         bare_file.DownloadFile("/tmp/x", MemberOrNull(r, &MessageOperationRecorders::download));
         return MemberOrNull(r, &MessageOperationRecorders::download);
       }},
      {"obj_ptr is empty",
       [&](MessageOperationRecorders* r) {
         bare_merger.DownloadMergerMessage(MemberOrNull(r, &MessageOperationRecorders::messages));
         return MemberOrNull(r, &MessageOperationRecorders::messages);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // New recorders for each case, so the counts start at zero and an answer from one case cannot
    // be taken for another's.
    MessageOperationRecorders recorders;
    const ReportLog* answered = nullptr;
    std::thread::id caller_id;
    // The call is made on a fresh thread that is neither the test's thread nor the main queue's.
    // An answer bearing this thread's ID must therefore have been given inside the call, not
    // handed over to another thread.
    std::thread caller([&] {
      caller_id = std::this_thread::get_id();
      answered = c.call(&recorders);
    });
    // Joining first makes caller_id and answered readable without a race, as both are written on
    // the other thread.
    caller.join();
    // The checks that follow read the recorded answer, so the test stops here if there is none.
    // The total is tested before the expected recorder to catch an answer sent to the wrong
    // callback.
    ASSERT_EQ(recorders.calls(), 1);
    ASSERT_EQ(answered->calls(), 1);
    EXPECT_EQ(answered->code(), 6017);
    EXPECT_EQ(answered->desc(), c.text);
    EXPECT_EQ(answered->last().thread, caller_id);
    // The second run passes no callback. The call must simply return, and the null result confirms
    // that the lambda did not use a recorder.
    EXPECT_EQ(c.call(nullptr), nullptr);
  }
  ASSERT_TRUE(DrainMainQueue());
}

// Makes all the calls while the main queue is held, then releases it and waits for the answers.
// Holding the queue separates an answer given inside a call from one delivered later.
TEST_F(MessageOperationChecksTest, AcceptedCallsReachTheEngineAndItsRefusalArrivesOnceOnTheMainQueue) {
  V2KEVMessageSearchParam everywhere;
  // No conversation ID is set. The local search accepts that as a search over all conversations,
  // whereas a malformed ID is refused in the test above.
  everywhere.keywordList = List({"x"});
  V2KEVMessageSearchParam cloud_all = everywhere;
  cloud_all.conversationID = "c2c";  // a cloud search over every conversation
  cloud_all.searchCount = 10;
  // A received message that asks for a receipt, and one the user sent.
  V2KEVMessage received = text_;
  // Messages count as the user's own by default. Without this line there would be no receipt to
  // send, and the call would answer at once with success, as the last test shows, instead of
  // reaching the engine.
  received.isSelf = false;
  received.needReadReceipt = true;
  received.userID = "bob";
  // One message prepared to pass the checks of many operations: the sent status for revoking, a
  // peer for the one-to-one receipt path, and the receipt and extension flags.
  V2KEVMessage sent = WithStatus(text_, V2KEV_MSG_STATUS_SEND_SUCC);
  sent.userID = "bob";
  sent.needReadReceipt = true;
  sent.supportMessageExtension = true;
  NQV2KEVMessageExtensionVector extensions;
  V2KEVMessageExtension extension;
  extension.extensionKey = "k";
  extension.extensionValue = "v";
  extensions.PushBack(extension);
  NQV2KEVMessageVector one;
  // Added after all fields of sent are set, so the list operations below see the finished message.
  one.PushBack(sent);

  // These calls always get real recorders, so the fields are addressed directly without
  // MemberOrNull.
  const std::vector<MessageOperationCall> calls = {
      [&](MessageOperationRecorders* r) {
        messages_->SetC2CReceiveMessageOpt(List({"bob"}), V2KEV_RECEIVE_MESSAGE, &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->GetC2CReceiveMessageOpt(List({"bob"}), &r->options);
        return &r->options;
      },
      [&](MessageOperationRecorders* r) {
        messages_->SetGroupReceiveMessageOpt(kGroup, V2KEV_RECEIVE_MESSAGE, &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->SetAllReceiveMessageOpt(V2KEV_NOT_RECEIVE_MESSAGE, 22, 0, 0, 3600, &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        // The other overload of the same operation, chosen by the number of arguments: two numbers
        // here against four in the call before.
        messages_->SetAllReceiveMessageOpt(V2KEV_NOT_RECEIVE_MESSAGE, 1000u, 3600u, &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->GetAllReceiveMessageOpt(&r->all_option);
        return &r->all_option;
      },
      [&](MessageOperationRecorders* r) {
        messages_->RevokeMessage(sent, &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->ModifyMessage(sent, &r->modified);
        return &r->modified;
      },
      [&](MessageOperationRecorders* r) {
        messages_->DeleteMessages(one, &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->ClearC2CHistoryMessage("bob", &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->ClearGroupHistoryMessage(kGroup, &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        // The ID need not belong to an existing message, because the interface checks just that
        // the list is not empty.
        messages_->FindMessages(List({"1-2-3"}), &r->messages);
        return &r->messages;
      },
      [&](MessageOperationRecorders* r) {
        messages_->SearchLocalMessages(everywhere, &r->search);
        return &r->search;
      },
      [&](MessageOperationRecorders* r) {
        messages_->SearchCloudMessages(cloud_all, &r->search);
        return &r->search;
      },
      [&](MessageOperationRecorders* r) {
        NQV2KEVMessageVector list;
        list.PushBack(received);
        messages_->SendMessageReadReceipts(list, &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->GetMessageReadReceipts(one, &r->receipts);
        return &r->receipts;
      },
      [&](MessageOperationRecorders* r) {
        messages_->SetMessageExtensions(sent, extensions, &r->extension_results);
        return &r->extension_results;
      },
      [&](MessageOperationRecorders* r) {
        messages_->GetMessageExtensions(sent, &r->extensions);
        return &r->extensions;
      },
      [&](MessageOperationRecorders* r) {
        messages_->DeleteMessageExtensions(sent, List({"k"}), &r->extension_results);
        return &r->extension_results;
      },
      [&](MessageOperationRecorders* r) {
        messages_->AddMessageReaction(sent, "like", &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->RemoveMessageReaction(sent, "like", &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->GetMessageReactions(one, 3, &r->reactions);
        return &r->reactions;
      },
      [&](MessageOperationRecorders* r) {
        messages_->GetAllUserListOfMessageReaction(sent, "like", 0, 10, &r->reaction_users);
        return &r->reaction_users;
      },
      [&](MessageOperationRecorders* r) {
        // No source language is fine.
        messages_->TranslateText(List({"hello"}), "", "fr", &r->translations);
        return &r->translations;
      },
      [&](MessageOperationRecorders* r) {
        messages_->MarkC2CMessageAsRead("bob", &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        // An empty group ID is let through here, although clearing a group's history refuses one.
        messages_->MarkGroupMessageAsRead("", &r->plain);
        return &r->plain;
      },
      [&](MessageOperationRecorders* r) {
        messages_->MarkAllMessageAsRead(&r->plain);
        return &r->plain;
      },
  };
  // The library keeps raw pointers to the recorders until it answers. Holding them by unique_ptr
  // keeps their addresses fixed while the vector grows, and declaring them outside the block lets
  // them outlive the hold.
  std::vector<std::unique_ptr<MessageOperationRecorders>> recorders;
  std::vector<const ReportLog*> answered;
  {
    // The block ends before the waiting starts. If the hold lasted longer, Wait would be waiting
    // for answers that the held queue could not deliver.
    MainQueueHold hold;
    for (const MessageOperationCall& call : calls) {
      recorders.push_back(std::make_unique<MessageOperationRecorders>());
      answered.push_back(call(recorders.back().get()));
      // The answer pointer has already been pushed, so size() - 1 is the index of the current
      // call, the same number the later loop traces.
      EXPECT_EQ(recorders.back()->calls(), 0) << "answered inside call " << answered.size() - 1;
    }
  }
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    // The code and thread checks below need a recorded answer, so a missing one ends the test
    // here.
    ASSERT_TRUE(answered[i]->Wait());
    // The engine's refusal (no login, no database, no connection): the
    // interface's own argument errors never come this way.
    EXPECT_NE(answered[i]->code(), 0) << answered[i]->desc();
    EXPECT_TRUE(answered[i]->all_on_main_queue());
  }
  ASSERT_TRUE(DrainMainQueue());
  // Counted again after the drain, over all recorders of each call, so that a second answer or one
  // on the wrong callback shows up even if it came after the first.
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(recorders[i]->calls(), 1) << i;
}

// Covers calls that have no work for the engine: they answer directly from inside the call, once
// with success and once with an error.
TEST_F(MessageOperationChecksTest, NothingToSendOrAskAnswersAtOnce) {
  // With the main queue held, only an answer given inside the call shows.
  auto hold = std::make_unique<MainQueueHold>();
  // Only messages the user sent: no receipt to send.
  NQV2KEVMessageVector own;
  own.PushBack(text_);
  RecordingCallback sent;
  messages_->SendMessageReadReceipts(own, &sent);
  // With the queue held, an answer sent through it could not have arrived yet, so a count of 1
  // means it came before the call returned.
  ASSERT_EQ(sent.calls(), 1);
  // Having nothing to send counts as success, not as an argument error; an empty list, by
  // contrast, answers 6017.
  EXPECT_EQ(sent.code(), 0);
  EXPECT_FALSE(sent.last().on_main_queue);
  // The URL getters answer at once with the first URL; the copy of an
  // element keeps its engine element.
  V2KEVMessage sound = messages_->CreateSoundMessage("/a.m4a", 3);
  // Uses the element's own copy constructor, separately from copying a whole message.
  V2KEVSoundElem copy(*static_cast<V2KEVSoundElem*>(sound.elemList[0]));
  RecordingValueCallback<V2KEVString> url;
  copy.GetUrl(&url);
  ASSERT_EQ(url.calls(), 1);
  // The text tells the two states apart: a copy that had lost its engine element would answer
  // "obj_ptr is null", as the bare sound element does in the first test.
  EXPECT_EQ(url.desc(), "url size is 0");
  // Released by hand while the recorders still exist. The hold was declared first and would
  // otherwise be destroyed last, letting queued work run after the recorders were gone.
  hold.reset();
}

}  // namespace
}  // namespace app_test
