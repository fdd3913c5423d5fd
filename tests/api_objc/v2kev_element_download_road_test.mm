// Element downloads, speech to text, merged messages, and the operations
// that pass the engine's answer through (extensions, reactions, receive
// options), through the interface against the local test service: a sent
// image downloads to the app's path (an old file there removed first) with
// byte progress before the success, URLs answer on the main queue, a sound
// URL is recognised, a merged message gives back its messages, and the
// pass-through operations answer exactly once on the main queue with the
// engine's success.
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/holder/KEVImage.h"
#include "api/objc/holder/KEVMergerElem.h"
#include "api/objc/holder/KEVSoundElem.h"
#include "api/objc/value/V2KEVImage.h"
#include "api/objc/value/V2KEVImageElem.h"
#include "api/objc/value/V2KEVMergerElem.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVSoundElem.h"
#include "tests/api_objc/message_operation_road_fixture.h"

namespace objc_road {
namespace {

using nerova::testing::DrainMainQueueUntil;
using Texts = std::vector<std::string>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class V2KEVElementDownloadRoadTest : public MessageOperationRoadTest {};

TEST_F(V2KEVElementDownloadRoadTest, ASentImageDownloadsToTheAppsPath) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  const std::string source = home_.Child("photo.png");
  const std::string bytes(30000, 'q');
  WriteFile(source, bytes);
  V2KEVMessage* image = [manager_ createImageMessage:[NSString stringWithUTF8String:source.c_str()]];
  auto sent = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ sendMessage:image receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
                 progress:nil succ:succ fail:fail];
  });
  ASSERT_EQ(sent->code, 0) << sent->text;
  ASSERT_GE([[[image imageElem] imageList] count], 1u);
  V2KEVImage* original = [[[image imageElem] imageList] objectAtIndex:0];

  const std::string target = home_.Child("copy.png");
  WriteFile(target, "an older copy");
  auto progress = std::make_shared<std::vector<std::pair<uint32_t, uint32_t>>>();
  auto off_main = std::make_shared<bool>(false);
  auto answer = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [original downloadImage:[NSString stringWithUTF8String:target.c_str()]
                   progress:^(uint32_t done, uint32_t total) {
                     progress->emplace_back(done, total);
                     if (!platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread()) *off_main = true;
                   }
                       succ:succ
                       fail:fail];
  });
  ASSERT_EQ(answer->code, 0) << answer->text;
  EXPECT_TRUE(answer->on_main_queue);
  EXPECT_EQ(ReadFile(target), bytes);
  ASSERT_FALSE(progress->empty());  // every report ran before the success
  EXPECT_EQ(progress->back().first, progress->back().second);
  EXPECT_FALSE(*off_main);

  // No URL: the download service's refusal on the main queue, after the
  // old file is gone.
  WriteFile(target, "old");
  V2KEVImage* empty = [[[V2KEVImage alloc] init] autorelease];
  auto refused = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [empty downloadImage:[NSString stringWithUTF8String:target.c_str()] progress:nil succ:succ fail:fail];
  });
  EXPECT_EQ(refused->code, 6017);
  EXPECT_EQ(refused->text, "url or path is empty");
  EXPECT_TRUE(refused->on_main_queue);
  EXPECT_FALSE(std::ifstream(target).good());

  // A folder at the path is never removed: the download fails and what the
  // folder holds stays.
  const std::string folder = home_.Child("keep");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  WriteFile(folder + "/inside", "kept");
  auto into_folder = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [original downloadImage:[NSString stringWithUTF8String:folder.c_str()] progress:nil succ:succ fail:fail];
  });
  EXPECT_NE(into_folder->code, 0);
  EXPECT_EQ(ReadFile(folder + "/inside"), "kept");
}

TEST_F(V2KEVElementDownloadRoadTest, SoundURLAndSpeechToText) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  KEVSoundElem* holder = [[[KEVSoundElem alloc] init] autorelease];
  [holder setUrl:@"http://127.0.0.1/sound.amr"];
  V2KEVSoundElem* sound = [[[V2KEVSoundElem alloc] initWithElement:holder] autorelease];
  translations_->SetRecognition("http://127.0.0.1/later.amr", "hello there");

  // The URL as it is when the block runs, on the main queue.
  auto url = std::make_shared<std::string>("unset");
  auto url_on_main = std::make_shared<bool>(false);
  [sound getUrl:^(NSString* value) {
    *url = value != nil ? [value UTF8String] : "nil";
    *url_on_main = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
  }];
  EXPECT_EQ(*url, "unset");
  [holder setUrl:@"http://127.0.0.1/later.amr"];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return *url != "unset"; }));
  EXPECT_EQ(*url, "http://127.0.0.1/later.amr");
  EXPECT_TRUE(*url_on_main);

  auto recognised = std::make_shared<std::string>();
  auto code = std::make_shared<int>(-1);
  [sound convertVoiceToText:@"en"
                 completion:^(int answer_code, NSString*, NSString* result) {
                   *code = answer_code;
                   *recognised = result != nil ? [result UTF8String] : "";
                 }];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return *code != -1; }));
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(*recognised, "hello there");
}

TEST_F(V2KEVElementDownloadRoadTest, AMergedMessageGivesBackItsMessages) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  V2KEVMessage* first = SendText(@"one", @"bob", nil);
  V2KEVMessage* second = SendText(@"two", @"bob", nil);
  V2KEVMessage* merged = [manager_ createMergerMessage:[NSArray arrayWithObjects:first, second, nil]
                                                 title:@"chat"
                                          abstractList:nil
                                        compatibleText:@"update to see"];
  auto sent = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ sendMessage:merged receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
                 progress:nil succ:succ fail:fail];
  });
  ASSERT_EQ(sent->code, 0) << sent->text;
  auto inner = AwaitList(^(void (^succ)(NSArray*), V2KEVFail fail) {
    [[merged mergerElem] downloadMergerMessage:succ fail:fail];
  });
  ASSERT_EQ(inner->code, 0) << inner->text;
  EXPECT_TRUE(inner->on_main_queue);
  EXPECT_EQ(TextsOf(inner->list), (Texts{"one", "two"}));

  // Only the element kept, its message gone: the download goes through a
  // message rebuilt from the element's key.
  KEVMergerElem* sent_element = (KEVMergerElem*)[[merged mergerElem] getElement];
  KEVMergerElem* alone = [[[KEVMergerElem alloc] init] autorelease];
  [alone setTitle:[sent_element title]];
  [alone setCompatibleText:[sent_element compatibleText]];
  [alone setAbstractList:[sent_element abstractList]];
  [alone setRelayPbKey:[sent_element relayPbKey]];
  [alone setRelayJsonKey:[sent_element relayJsonKey]];
  [alone setRelayBuffer:[sent_element relayBuffer]];
  [alone setMessageNumber:[sent_element messageNumber]];
  [alone setMessageKey:[sent_element messageKey]];
  ASSERT_EQ([alone message], nil);
  V2KEVMergerElem* kept = [[[V2KEVMergerElem alloc] initWithElement:alone] autorelease];
  auto again = AwaitList(^(void (^succ)(NSArray*), V2KEVFail fail) {
    [kept downloadMergerMessage:succ fail:fail];
  });
  ASSERT_EQ(again->code, 0) << again->text;
  EXPECT_EQ(TextsOf(again->list), (Texts{"one", "two"}));
}

// Each answers once, on the main queue, with the engine's success and its
// list.
TEST_F(V2KEVElementDownloadRoadTest, ExtensionReactionAndOptionCallsPassTheEnginesAnswer) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  V2KEVMessage* sent = [manager_ createTextMessage:@"react to me"];
  [sent setSupportMessageExtension:YES];
  auto sent_answer = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ sendMessage:sent receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
                 progress:nil succ:succ fail:fail];
  });
  ASSERT_EQ(sent_answer->code, 0) << sent_answer->text;
  V2KEVMessageExtension* extension = [[[V2KEVMessageExtension alloc] init] autorelease];
  [extension setExtensionKey:@"vote"];
  [extension setExtensionValue:@"yes"];
  struct {
    const char* what;
    void (^start)(void (^succ)(NSArray*), V2KEVFail fail);
  } cases[] = {
      {"set extensions",
       ^(void (^succ)(NSArray*), V2KEVFail fail) {
         [manager_ setMessageExtensions:sent extensions:[NSArray arrayWithObject:extension] succ:succ fail:fail];
       }},
      {"get extensions",
       ^(void (^succ)(NSArray*), V2KEVFail fail) {
         [manager_ getMessageExtensions:sent succ:succ fail:fail];
       }},
      {"reactions",
       ^(void (^succ)(NSArray*), V2KEVFail fail) {
         [manager_ getMessageReactions:[NSArray arrayWithObject:sent] maxUserCountPerReaction:3 succ:succ fail:fail];
       }},
      {"receive options",
       ^(void (^succ)(NSArray*), V2KEVFail fail) {
         [manager_ getC2CReceiveMessageOpt:[NSArray arrayWithObject:@"bob"] succ:succ fail:fail];
       }},
  };
  for (const auto& c : cases) {
    auto answer = AwaitList(c.start);
    EXPECT_EQ(answer->calls, 1) << c.what;
    EXPECT_TRUE(answer->on_main_queue) << c.what;
    EXPECT_EQ(answer->code, 0) << c.what << ": " << answer->text;
    EXPECT_NE(answer->list, nil) << c.what;
  }
  nerova::testing::DrainMainQueue();
}

}  // namespace
}  // namespace objc_road
