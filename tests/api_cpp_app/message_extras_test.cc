// More of the message manager against the local test service, as an app
// sees it: local and cloud search, extensions and reactions, and the element
// operations (the URLs and downloads of uploaded sounds, files and videos,
// byte progress, speech to text, and the messages of a merger message).
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

// Sends messages as alice and then works on what was sent: searching it, attaching extensions and
// reactions, and fetching uploaded media back. Send returns the message as the send callback
// reported it, and the later calls use that one, since sending fills in what they need, such as
// the timestamp and the URLs. The upload tests write a file of known bytes, send it, download it
// to another path and compare, so a truncated or mixed-up transfer shows. Succeeded waits for a
// report on the main queue. The URL getters are checked without it because they report before they
// return, on the calling thread.
bool Succeeded(const ReportLog& callback) {
  if (!callback.Wait()) return false;
  EXPECT_EQ(callback.calls(), 1);
  EXPECT_EQ(callback.code(), 0) << callback.desc();
  EXPECT_TRUE(callback.all_on_main_queue());
  return callback.code() == 0;
}

std::string FirstText(const V2KEVMessage& message) {
  // The cast below is only valid for a text element, so an empty message or another kind of
  // element gives "-", which matches none of the texts sent here.
  if (message.elemList.Empty() || message.elemList[0]->elemType != V2KEV_ELEM_TYPE_TEXT) return "-";
  return Text(static_cast<const V2KEVTextElem*>(message.elemList[0])->text);
}

class MessageExtrasTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
  }

  // Callers leave either user or group empty to choose between a group message and a one-to-one
  // message. A failed send is recorded but the message is still returned, which is why the upload
  // tests assert on the element list before they index it.
  V2KEVMessage Send(V2KEVMessage message, const std::string& user, const std::string& group = "") {
    RecordingSendCallback sent;
    messages_->SendMessage(message, user.c_str(), group.c_str(), V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(),
                           &sent);
    EXPECT_TRUE(Succeeded(sent));
    return sent.message();
  }

  V2KEVMessage SendText(const char* text, const std::string& user, const std::string& group = "") {
    return Send(messages_->CreateTextMessage(text), user, group);
  }

  // "<conversation>:<count>" per item, sorted, and every message's text.
  static std::pair<std::vector<std::string>, std::vector<std::string>> Items(const V2KEVMessageSearchResult& result) {
    std::vector<std::string> items;
    std::vector<std::string> texts;
    for (size_t i = 0; i < result.messageSearchResultItems.Size(); ++i) {
      const V2KEVMessageSearchResultItem& item = result.messageSearchResultItems[i];
      // The count comes from the result and not from the size of messageList, because the two can
      // differ: a cloud search may report two matches and return no message for them.
      items.push_back(Text(item.conversationID) + ":" + std::to_string(item.messageCount));
      for (size_t j = 0; j < item.messageList.Size(); ++j) texts.push_back(FirstText(item.messageList[j]));
    }
    // Sorting makes the comparison independent of the order in which conversations are returned.
    // "c2c_bob:2" sorts before "group_...:1", so the expected lists are written that way round.
    std::sort(items.begin(), items.end());
    std::sort(texts.begin(), texts.end());
    return {items, texts};
  }
};

TEST_F(MessageExtrasTest, LocalAndCloudSearches) {
  // Kept for its timestamp, from which the cloud search window is worked out.
  const V2KEVMessage salsa = SendText("mango-salsa", "bob");
  // The capital M matters: bob's conversation reaches a count of 2 only if the search for "mango"
  // ignores case.
  SendText("Mango-pie", "bob");
  SendText("mango-juice", "", kGroup);
  const std::string group_id = std::string("group_") + kGroup;

  V2KEVMessageSearchParam local;
  // With no conversation named, the search covers all of them, so bob's conversation and the group
  // both answer.
  local.keywordList = List({"mango"});
  RecordingValueCallback<V2KEVMessageSearchResult> everywhere;
  messages_->SearchLocalMessages(local, &everywhere);
  ASSERT_TRUE(Succeeded(everywhere));
  EXPECT_EQ(Items(everywhere.value()).first, (std::vector<std::string>{"c2c_bob:2", group_id + ":1"}));
  EXPECT_TRUE(everywhere.value().searchCursor.Empty());

  // Every keyword in one conversation.
  V2KEVMessageSearchParam both = local;
  both.keywordList = List({"mango", "pie"});
  // All three messages contain "mango" but only one has "pie" as well. Matching either keyword
  // would also return "mango-salsa".
  both.keywordListMatchType = V2KEV_KEYWORD_LIST_MATCH_TYPE_AND;
  both.conversationID = "c2c_bob";
  RecordingValueCallback<V2KEVMessageSearchResult> pie;
  messages_->SearchLocalMessages(both, &pie);
  ASSERT_TRUE(Succeeded(pie));
  EXPECT_EQ(Items(pie.value()).second, (std::vector<std::string>{"Mango-pie"}));

  // The server's search; "c2c" alone searches every conversation there. The
  // window ends a minute after the messages were stamped.
  V2KEVMessageSearchParam cloud;
  cloud.keywordList = List({"mango"});
  cloud.conversationID = "c2c";
  cloud.searchCount = 10;
  // The salsa message was sent first, so the other two must be stamped within 60 seconds of it to
  // fall inside the window.
  cloud.searchTimePosition = static_cast<uint32_t>(salsa.timestamp + 60);
  RecordingValueCallback<V2KEVMessageSearchResult> server;
  messages_->SearchCloudMessages(cloud, &server);
  ASSERT_TRUE(Succeeded(server));
  // One entry per conversation; its message only when it is the one match.
  EXPECT_EQ(Items(server.value()).first, (std::vector<std::string>{"c2c_bob:2", group_id + ":1"}));
  EXPECT_EQ(Items(server.value()).second, (std::vector<std::string>{"mango-juice"}));
  // Only the conversation changes. The keyword, the count and the time window carry over from the
  // search above, so bob's two matches must now drop out.
  cloud.conversationID = group_id.c_str();
  RecordingValueCallback<V2KEVMessageSearchResult> in_group;
  messages_->SearchCloudMessages(cloud, &in_group);
  ASSERT_TRUE(Succeeded(in_group));
  EXPECT_EQ(Items(in_group.value()).first, (std::vector<std::string>{group_id + ":1"}));
}

TEST_F(MessageExtrasTest, ExtensionsAndReactionsOfASentMessage) {
  V2KEVMessage message = messages_->CreateTextMessage("hello");
  // Has to be set before sending, as the extension calls below work on the message as it was sent.
  message.supportMessageExtension = true;
  const V2KEVMessage sent = Send(message, "bob");

  NQV2KEVMessageExtensionVector extensions;
  V2KEVMessageExtension color;
  color.extensionKey = "color";
  color.extensionValue = "red";
  extensions.PushBack(color);
  RecordingValueCallback<NQV2KEVMessageExtensionResultVector> set;
  messages_->SetMessageExtensions(sent, extensions, &set);
  ASSERT_TRUE(Succeeded(set));
  // The call's own success is not enough, since each extension also carries its own result code.
  ASSERT_EQ(set.value().Size(), 1u);
  EXPECT_EQ(set.value()[0].resultCode, 0);
  EXPECT_EQ(Text(set.value()[0].extension.extensionKey), "color");
  EXPECT_EQ(Text(set.value()[0].extension.extensionValue), "red");
  RecordingValueCallback<NQV2KEVMessageExtensionVector> got;
  messages_->GetMessageExtensions(sent, &got);
  ASSERT_TRUE(Succeeded(got));
  ASSERT_EQ(got.value().Size(), 1u);
  EXPECT_EQ(Text(got.value()[0].extensionValue), "red");
  RecordingValueCallback<NQV2KEVMessageExtensionResultVector> deleted;
  messages_->DeleteMessageExtensions(sent, List({"color"}), &deleted);
  ASSERT_TRUE(Succeeded(deleted));
  ASSERT_EQ(deleted.value().Size(), 1u);
  EXPECT_EQ(deleted.value()[0].resultCode, 0);
  RecordingValueCallback<NQV2KEVMessageExtensionVector> none;
  // Reads the extensions again, so the deletion is confirmed by what is left and not only by its
  // own answer.
  messages_->GetMessageExtensions(sent, &none);
  ASSERT_TRUE(Succeeded(none));
  EXPECT_TRUE(none.value().Empty());

  RecordingCallback added;
  messages_->AddMessageReaction(sent, "like", &added);
  ASSERT_TRUE(Succeeded(added));
  NQV2KEVMessageVector list;
  list.PushBack(sent);
  RecordingValueCallback<NQV2KEVMessageReactionResultVector> reactions;
  messages_->GetMessageReactions(list, 5, &reactions);
  ASSERT_TRUE(Succeeded(reactions));
  const NQV2KEVMessageReactionResultVector results = reactions.value();
  ASSERT_EQ(results.Size(), 1u);
  const V2KEVMessageReactionResult& result = results[0];
  EXPECT_EQ(result.resultCode, 0);
  // Ties the entry to the message that was asked about.
  EXPECT_EQ(Text(result.msgID), Text(sent.msgID));
  ASSERT_EQ(result.reactionList.Size(), 1u);
  EXPECT_EQ(Text(result.reactionList[0].reactionID), "like");
  // The one user is alice herself, who added the reaction.
  EXPECT_EQ(result.reactionList[0].totalUserCount, 1u);
  RecordingValueCallback<V2KEVMessageReactionUserResult> users;
  messages_->GetAllUserListOfMessageReaction(sent, "like", 0, 10, &users);
  ASSERT_TRUE(Succeeded(users));
  // One user fits into a page of 10, so the first page is also the last.
  EXPECT_TRUE(users.value().isFinished);
  RecordingCallback removed;
  messages_->RemoveMessageReaction(sent, "like", &removed);
  ASSERT_TRUE(Succeeded(removed));
  RecordingValueCallback<NQV2KEVMessageReactionResultVector> after;
  messages_->GetMessageReactions(list, 5, &after);
  ASSERT_TRUE(Succeeded(after));
  ASSERT_EQ(after.value().Size(), 1u);
  // The message keeps its entry in the results once the reaction is gone. Only the list inside it
  // is empty.
  EXPECT_TRUE(after.value()[0].reactionList.Empty());
}

TEST_F(MessageExtrasTest, UploadedSoundUrlDownloadAndTextAndMergedMessages) {
  const std::string audio = dir_.Child("voice.m4a");
  const std::string bytes(3000, 'v');
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before the upload reads it.
  std::ofstream(audio, std::ios::binary) << bytes;
  const V2KEVMessage sent = Send(messages_->CreateSoundMessage(audio.c_str(), 3), "bob");
  ASSERT_EQ(sent.elemList.Size(), 1u);
  // The cast holds because the message was created as a sound message with this one element. The
  // pointer comes from sent, which has to stay alive while it is used.
  auto* sound = static_cast<V2KEVSoundElem*>(sent.elemList[0]);

  // The URL is answered at once, on this thread.
  RecordingValueCallback<V2KEVString> url;
  sound->GetUrl(&url);
  // No wait comes before this check, so a count of 1 shows that the report was made inside GetUrl.
  // Succeeded cannot be used here because it insists on the main queue.
  ASSERT_EQ(url.calls(), 1);
  ASSERT_EQ(url.code(), 0) << url.desc();
  EXPECT_FALSE(url.last().on_main_queue);
  const std::string sound_url = Text(url.value());
  EXPECT_FALSE(sound_url.empty());

  const std::string copy = dir_.Child("copy.m4a");
  RecordingDownloadCallback download;
  sound->DownloadSound(copy.c_str(), &download);
  ASSERT_TRUE(Succeeded(download));
  std::stringstream read;
  // Copies the whole file in binary. A missing or empty file leaves the text empty, and the
  // comparison then fails.
  read << std::ifstream(copy, std::ios::binary).rdbuf();
  EXPECT_EQ(read.str(), bytes);
  // Progress in bytes, never a percentage.
  const auto progress = download.progress();
  ASSERT_FALSE(progress.empty());
  // The last report has to reach 3000, the size of the file; a percentage would stop at 100.
  EXPECT_EQ(progress.back().second, bytes.size());

  // Tells the test service which text belongs to this URL. It must come before the conversion,
  // whose expected answer is exactly this text.
  ASSERT_TRUE(Server("speech_text " + sound_url + " hello-there", "speech_text ok"));
  RecordingValueCallback<V2KEVString> spoken;
  sound->ConvertVoiceToText("en", &spoken);
  ASSERT_TRUE(Succeeded(spoken));
  EXPECT_EQ(Text(spoken.value()), "hello-there");

  // A merger message built here answers its messages from itself, in order.
  NQV2KEVMessageVector merged;
  // The order of insertion is the order in which the messages are expected back.
  merged.PushBack(SendText("first", "bob"));
  merged.PushBack(SendText("second", "bob"));
  V2KEVMessage merger = messages_->CreateMergerMessage(merged, "chat", List({"a: first"}), "old client text");
  ASSERT_EQ(merger.elemList.Size(), 1u);
  RecordingValueCallback<NQV2KEVMessageVector> inner;
  static_cast<V2KEVMergerElem*>(merger.elemList[0])->DownloadMergerMessage(&inner);
  ASSERT_TRUE(Succeeded(inner));
  ASSERT_EQ(inner.value().Size(), 2u);
  EXPECT_EQ(FirstText(inner.value()[0]), "first");
  EXPECT_EQ(FirstText(inner.value()[1]), "second");
}

TEST_F(MessageExtrasTest, UploadedImageSizesDownloadByTheirOwnAddress) {
  const std::string photo = dir_.Child("photo.png");
  const std::string bytes(5000, 'p');
  std::ofstream(photo, std::ios::binary) << bytes;
  const V2KEVMessage sent = Send(messages_->CreateImageMessage(photo.c_str()), "bob");
  ASSERT_EQ(sent.elemList.Size(), 1u);
  const NQV2KEVImageVector& images = static_cast<const V2KEVImageElem*>(sent.elemList[0])->imageList;
  ASSERT_FALSE(images.Empty());
  EXPECT_EQ(images[0].type, 1);  // the origin image first
  for (size_t i = 0; i < images.Size(); ++i) {
    SCOPED_TRACE(i);
    // The list is const, so the download is made on a copy of the entry.
    V2KEVImage image = images[i];
    EXPECT_FALSE(image.url.Empty());
    // A path for each size, so that a file left by one download cannot pass for the result of
    // another.
    const std::string path = dir_.Child("image-" + std::to_string(i));
    RecordingDownloadCallback done;
    image.DownloadImage(path.c_str(), &done);
    ASSERT_TRUE(Succeeded(done));
    std::stringstream read;
    read << std::ifstream(path, std::ios::binary).rdbuf();
    // Only the origin image has to equal the upload byte for byte. The other sizes may differ, so
    // they are only required not to be empty.
    if (image.type == 1) {
      EXPECT_EQ(read.str(), bytes);
    }
    EXPECT_FALSE(read.str().empty());
    ASSERT_FALSE(done.progress().empty());
    // Compared with the file actually written and not with the 5000 bytes uploaded, because the
    // other sizes may have lengths of their own.
    EXPECT_EQ(done.progress().back().second, read.str().size());
  }
  // The address alone is enough: an entry the app made from it downloads too.
  V2KEVImage by_hand;
  // Only the address is filled in; the other fields keep their defaults. As it is the origin
  // image's address, the result must equal the uploaded bytes.
  by_hand.url = images[0].url;
  const std::string copy = dir_.Child("by-hand");
  RecordingDownloadCallback again;
  by_hand.DownloadImage(copy.c_str(), &again);
  ASSERT_TRUE(Succeeded(again));
  std::stringstream read;
  read << std::ifstream(copy, std::ios::binary).rdbuf();
  EXPECT_EQ(read.str(), bytes);
}

TEST_F(MessageExtrasTest, UploadedFileAndVideoUrlsAndDownloads) {
  // Returns the path so that a call can stand directly inside the Create calls below.
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = dir_.Child(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  auto read = [](const std::string& path) {
    std::stringstream in;
    in << std::ifstream(path, std::ios::binary).rdbuf();
    return in.str();
  };
  // The three contents differ in both letter and length, so a download that fetched the wrong file
  // cannot compare equal.
  const std::string file_bytes(2500, 'f');
  const std::string video_bytes(4000, 'm');
  const std::string snapshot_bytes(1200, 's');
  // The path returned by write is a temporary that lives to the end of the whole statement, so its
  // c_str() stays valid through both the creation and the send.
  const V2KEVMessage file = Send(messages_->CreateFileMessage(write("doc.txt", file_bytes).c_str(), "doc.txt"), "bob");
  const V2KEVMessage video = Send(messages_->CreateVideoMessage(write("clip.mp4", video_bytes).c_str(), "mp4", 4,
                                                                write("shot.jpg", snapshot_bytes).c_str()),
                                  "bob");
  ASSERT_EQ(file.elemList.Size(), 1u);
  ASSERT_EQ(video.elemList.Size(), 1u);
  auto* file_elem = static_cast<V2KEVFileElem*>(file.elemList[0]);
  auto* video_elem = static_cast<V2KEVVideoElem*>(video.elemList[0]);

  // Each getter answers at once with a URL of its own.
  RecordingValueCallback<V2KEVString> file_url, video_url, snapshot_url;
  file_elem->GetUrl(&file_url);
  video_elem->GetVideoUrl(&video_url);
  video_elem->GetSnapshotUrl(&snapshot_url);
  for (const auto* url : {&file_url, &video_url, &snapshot_url}) {
    // Nothing waits here either, so the single report must already be in. Asserting it first keeps
    // the code and value below from being read without one.
    ASSERT_EQ(url->calls(), 1);
    EXPECT_EQ(url->code(), 0) << url->desc();
    EXPECT_FALSE(url->value().Empty());
  }
  // Both URLs come from the same element, so equal ones would mean that one getter answered for
  // the other.
  EXPECT_NE(Text(video_url.value()), Text(snapshot_url.value()));

  // Each download fetches its own file.
  struct Case {
    // Brings three differently named methods under one signature, so the same loop can run and
    // check them all.
    std::function<void(const char*, V2KEVDownloadCallback*)> download;
    // Points at the strings above, which outlive the list of cases.
    const std::string* bytes;
  };
  const std::vector<Case> cases = {
      {[&](const char* path, V2KEVDownloadCallback* cb) { file_elem->DownloadFile(path, cb); }, &file_bytes},
      {[&](const char* path, V2KEVDownloadCallback* cb) { video_elem->DownloadVideo(path, cb); }, &video_bytes},
      {[&](const char* path, V2KEVDownloadCallback* cb) { video_elem->DownloadSnapshot(path, cb); }, &snapshot_bytes},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Adds the index to a failure's output, which tells the file, the video and the snapshot
    // apart.
    SCOPED_TRACE(i);
    const std::string path = dir_.Child("download-" + std::to_string(i));
    RecordingDownloadCallback done;
    cases[i].download(path.c_str(), &done);
    ASSERT_TRUE(Succeeded(done));
    EXPECT_EQ(read(path), *cases[i].bytes);
  }
}

}  // namespace
}  // namespace app_test
