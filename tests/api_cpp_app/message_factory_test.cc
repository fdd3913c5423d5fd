// The message factories of the message manager, through the public headers:
// each of the fourteen kinds, the refused arguments, and what the kept engine
// record carries from one factory to the next.
#include <gtest/gtest.h>

#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>

#include <string>

#include "tests/api_cpp_app/app_wait.h"

namespace {

// The manager is looked up again on each call and belongs to the library, so callers here never
// delete it.
V2KEVMessageManager* Messages() { return V2KEVManager::GetInstance()->GetMessageManager(); }

using app_test::List;

// Three bytes with a NUL in the middle. The length is passed explicitly because a strlen-style
// count would stop at 1, and the size checks below rely on seeing 3.
const V2KEVBuffer kBytes(reinterpret_cast<const unsigned char*>("x\0y"), 3);

// Builds a table with one message per factory, then runs the same checks on each row: a single
// element of the expected type, an engine record, and a copy that owns its own element. A few rows
// are then looked at more closely by index.
TEST(MessageFactoryTest, EachKindBuildsOneElementOfItsType) {
  // A factory's message has status 0 until it is sent; only sent ones merge.
  V2KEVMessage sent = Messages()->CreateTextMessage("to forward");
  EXPECT_EQ(sent.status, 0);
  // Nothing is really sent here, so the status is set by hand. The merger, forward, targeted and
  // at-signed rows all start from this message.
  sent.status = V2KEV_MSG_STATUS_SEND_SUCC;
  struct Case {
    const char* name;
    V2KEVMessage message;
    int type;
  } cases[] = {
      {"text", Messages()->CreateTextMessage("hi"), V2KEV_ELEM_TYPE_TEXT},
      {"text at", Messages()->CreateTextAtMessage("hi", List({"bob"})), V2KEV_ELEM_TYPE_TEXT},
      {"custom", Messages()->CreateCustomMessage(kBytes), V2KEV_ELEM_TYPE_CUSTOM},
      {"custom with texts", Messages()->CreateCustomMessage(kBytes, "d", "e"), V2KEV_ELEM_TYPE_CUSTOM},
      {"image", Messages()->CreateImageMessage("/no/such/image.png"), V2KEV_ELEM_TYPE_IMAGE},
      {"sound", Messages()->CreateSoundMessage("/a.m4a", 7), V2KEV_ELEM_TYPE_SOUND},
      {"video", Messages()->CreateVideoMessage("/v.mp4", "mp4", 9, "/s.jpg"), V2KEV_ELEM_TYPE_VIDEO},
      {"file", Messages()->CreateFileMessage("/f.pdf", "f.pdf"), V2KEV_ELEM_TYPE_FILE},
      {"location", Messages()->CreateLocationMessage("", 1.5, -2.5), V2KEV_ELEM_TYPE_LOCATION},
      {"face", Messages()->CreateFaceMessage(3, V2KEVBuffer()), V2KEV_ELEM_TYPE_FACE},
      {"merger", Messages()->CreateMergerMessage([&] { NQV2KEVMessageVector v; v.PushBack(sent); return v; }(),
                                                 "t", List({"a"}), "compatible"),
       V2KEV_ELEM_TYPE_MERGER},
      {"forward", Messages()->CreateForwardMessage(sent), V2KEV_ELEM_TYPE_TEXT},
      {"targeted", Messages()->CreateTargetedGroupMessage(sent, List({"bob"})), V2KEV_ELEM_TYPE_TEXT},
      {"at signed", Messages()->CreateAtSignedGroupMessage(sent, List({"bob"})), V2KEV_ELEM_TYPE_TEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This has to be an ASSERT, since the next line reads element 0 and would index an empty list
    // if the factory had refused its arguments.
    ASSERT_EQ(c.message.elemList.Size(), 1u);
    EXPECT_EQ(c.message.elemList[0]->elemType, c.type);
    EXPECT_NE(c.message.obj_ptr, nullptr);
    // A copy is deep and keeps the element kind.
    V2KEVMessage copy(c.message);
    ASSERT_EQ(copy.elemList.Size(), 1u);
    // The list holds pointers, so a shallow copy would show the same address in both messages.
    // Different addresses mean the element itself was duplicated.
    EXPECT_NE(copy.elemList[0], c.message.elemList[0]);
    EXPECT_EQ(copy.elemList[0]->elemType, c.type);
  }
  // These casts are unchecked and depend on row order: 2 is "custom", 5 is "sound" and 8 is
  // "location". Inserting or moving a row means updating these indexes as well.
  const auto& custom = static_cast<const V2KEVCustomElem&>(*cases[2].message.elemList[0]);
  EXPECT_EQ(custom.data.Size(), 3u);
  const auto& sound = static_cast<const V2KEVSoundElem&>(*cases[5].message.elemList[0]);
  EXPECT_EQ(sound.duration, 7u);
  EXPECT_NE(sound.obj_ptr, nullptr);
  const auto& location = static_cast<const V2KEVLocationElem&>(*cases[8].message.elemList[0]);
  // The location row passes 1.5 and then -2.5, so this pins latitude as the last number; swapped
  // coordinates would give 1.5 here.
  EXPECT_EQ(location.latitude, -2.5);
}

// A refusal carries no error code: it shows as a message with no elements and a null engine
// record. Each row breaks a rule of its factory and must come back in that form.
TEST(MessageFactoryTest, RefusedArgumentsGiveAnEmptyMessage) {
  V2KEVMessage failed = Messages()->CreateTextMessage("x");
  failed.status = V2KEV_MSG_STATUS_SEND_FAIL;
  V2KEVMessage tips;
  tips.elemList.PushBack(new V2KEVElem());
  // A group tips message is put together by hand from a base element whose type is overwritten, to
  // show that forwarding refuses this kind.
  tips.elemList[0]->elemType = V2KEV_ELEM_TYPE_GROUP_TIPS;
  NQV2KEVMessageVector none;
  NQV2KEVMessageVector too_many;
  V2KEVMessage ok = Messages()->CreateTextMessage("x");
  ok.status = V2KEV_MSG_STATUS_SEND_SUCC;
  // One more than the accepted maximum of 300. The messages all have the sent status, so the
  // length is the reason for the refusal.
  for (int i = 0; i < 301; ++i) too_many.PushBack(ok);
  NQV2KEVMessageVector with_failed;
  with_failed.PushBack(failed);
  // This message already carries a mention, which is why the targeted factory refuses it. Being
  // unsent is not the reason: the next test gives that factory an unsent plain text and gets a
  // usable message.
  V2KEVMessage with_mention = Messages()->CreateTextAtMessage("hi", List({"bob"}));

  const V2KEVMessage refused[] = {
      Messages()->CreateTextMessage(""),
      Messages()->CreateTextAtMessage("hi", NQV2KEVStringVector()),
      Messages()->CreateCustomMessage(V2KEVBuffer()),
      Messages()->CreateImageMessage(""),
      Messages()->CreateSoundMessage("", 1),
      Messages()->CreateVideoMessage("/v", "", 1, "/s"),
      Messages()->CreateVideoMessage("/v", "mp4", 1, ""),
      Messages()->CreateFileMessage("/f", ""),
      Messages()->CreateMergerMessage(none, "", NQV2KEVStringVector(), "c"),
      Messages()->CreateMergerMessage(too_many, "", NQV2KEVStringVector(), "c"),
      Messages()->CreateMergerMessage(with_failed, "", NQV2KEVStringVector(), "c"),
      Messages()->CreateForwardMessage(failed),
      Messages()->CreateForwardMessage(tips),
      Messages()->CreateTargetedGroupMessage(ok, NQV2KEVStringVector()),
      Messages()->CreateTargetedGroupMessage(with_mention, List({"bob"})),
      Messages()->CreateAtSignedGroupMessage(ok, NQV2KEVStringVector()),
  };
  // The rows have no names, so the trace prints the index; index 12, for example, is the forward
  // of the group tips message.
  for (size_t i = 0; i < sizeof(refused) / sizeof(refused[0]); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(refused[i].elemList.Empty());
    EXPECT_EQ(refused[i].obj_ptr, nullptr);
  }
  // 300 is the largest accepted list; an empty compatible text is refused.
  too_many.PopBack();
  EXPECT_EQ(Messages()->CreateMergerMessage(too_many, "", NQV2KEVStringVector(), "c").elemList.Size(), 1u);
  // The list is the one just accepted and a title of "t" is accepted in the first test, which
  // leaves the empty compatible text as the cause.
  EXPECT_TRUE(Messages()->CreateMergerMessage(too_many, "t", NQV2KEVStringVector(), "").elemList.Empty());
}

TEST(MessageFactoryTest, MentionsAbstractsAndTextsAreShapedAsDocumented) {
  // Three entries go in and two come out: the empty one is dropped, the others keep their order,
  // and the at-all constant is stored like an ordinary user ID.
  V2KEVMessage at = Messages()->CreateTextAtMessage("hi", List({kNerova_MesssageAtALL, "", "bob"}));
  ASSERT_EQ(at.groupAtUserList.Size(), 2u);
  EXPECT_EQ(at.groupAtUserList[0], V2KEVString(kNerova_MesssageAtALL));
  EXPECT_EQ(at.groupAtUserList[1], V2KEVString("bob"));
  // A targeted message may still get mentions afterwards.
  V2KEVMessage targeted = Messages()->CreateTargetedGroupMessage(Messages()->CreateTextMessage("x"), List({"b"}));
  EXPECT_EQ(Messages()->CreateAtSignedGroupMessage(targeted, List({"c"})).groupAtUserList.Size(), 1u);

  NQV2KEVMessageVector list;
  list.PushBack(Messages()->CreateTextMessage("x"));
  list[0].status = V2KEV_MSG_STATUS_SEND_SUCC;
  const std::string exact(100, 'a');
  const std::string longer(101, 'b');
  // Seven abstracts go in, and the first two sit at and just over the 100-byte limit. The merger
  // keeps five of them; finding "5" at index 4 shows that the first five stay, not the last five.
  NQV2KEVStringVector abstracts = List({exact.c_str(), longer.c_str(), "3", "4", "5", "6", "7"});
  V2KEVMessage merger = Messages()->CreateMergerMessage(list, "", abstracts, "c");
  const auto& element = static_cast<const V2KEVMergerElem&>(*merger.elemList[0]);
  EXPECT_TRUE(element.title.Empty());
  ASSERT_EQ(element.abstractList.Size(), 5u);
  EXPECT_EQ(element.abstractList[0].Size(), 100u);
  // The 101-byte abstract is shortened to 100 rather than dropped or refused.
  EXPECT_EQ(element.abstractList[1].Size(), 100u);
  EXPECT_EQ(element.abstractList[4], V2KEVString("5"));

  // Descriptions stop at their first NUL; data keeps every byte.
  V2KEVMessage custom = Messages()->CreateCustomMessage(kBytes, V2KEVString("d\0e", 3), "x");
  const auto& custom_element = static_cast<const V2KEVCustomElem&>(*custom.elemList[0]);
  EXPECT_EQ(custom_element.desc, V2KEVString("d"));
  EXPECT_EQ(custom_element.data.Size(), 3u);
}

// The 100-byte limit must not split a UTF-8 sequence: a character that would cross it is left out
// whole, so the kept text can be shorter than 100 bytes.
TEST(MessageFactoryTest, LongAbstractsAreCutBeforeACharacterNotInsideIt) {
  NQV2KEVMessageVector list;
  list.PushBack(Messages()->CreateTextMessage("x"));
  list[0].status = V2KEV_MSG_STATUS_SEND_SUCC;
  const std::string e_acute = "\xC3\xA9";          // 2 bytes
  const std::string euro = "\xE2\x82\xAC";        // 3 bytes
  const std::string smile = "\xF0\x9F\x98\x80";  // 4 bytes
  auto repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    std::string abstract;
    std::string kept;
  };
  // In the first row 99 + 2 = 101 bytes, so the two-byte character goes and 99 remain. In the last
  // row 33 + 23 * 3 = 102, so one three-byte character goes and 33 + 22 * 3 = 99 remain. Where a
  // character ends exactly at 100, as in 96 + 4, it stays and just the "z" is cut.
  const Case cases[] = {
      {std::string(99, 'a') + e_acute, std::string(99, 'a')},
      {std::string(98, 'a') + e_acute, std::string(98, 'a') + e_acute},  // exactly 100 bytes
      {std::string(98, 'a') + euro, std::string(98, 'a')},
      {std::string(97, 'a') + smile + "z", std::string(97, 'a')},
      {std::string(96, 'a') + smile + "z", std::string(96, 'a') + smile},
      {std::string(33, 'a') + repeat(euro, 23), std::string(33, 'a') + repeat(euro, 22)},
  };
  for (const Case& c : cases) {
    NQV2KEVStringVector abstracts;
    abstracts.PushBack(V2KEVString(c.abstract.data(), c.abstract.size()));
    V2KEVMessage merger = Messages()->CreateMergerMessage(list, "", abstracts, "c");
    const auto& element = static_cast<const V2KEVMergerElem&>(*merger.elemList[0]);
    ASSERT_EQ(element.abstractList.Size(), 1u);
    EXPECT_EQ(std::string(element.abstractList[0].CString(), element.abstractList[0].Size()), c.kept)
        << "abstract of " << c.abstract.size() << " bytes";
  }
}

TEST(MessageFactoryTest, DefaultsAndCopiesOfUnknownElements) {
  V2KEVMessage message;
  // A default-constructed message starts with status 2, unlike a factory's message, which starts
  // with 0.
  EXPECT_EQ(message.status, 2);
  EXPECT_EQ(message.priority, 2);
  EXPECT_TRUE(message.isSelf);
  message.elemList.PushBack(new V2KEVTextElem());
  message.elemList.PushBack(new V2KEVElem());
  message.elemList[1]->elemType = 42;
  V2KEVMessage copy;
  // This goes through the assignment operator, while the first test covers the copy constructor;
  // both have to duplicate the elements.
  copy = message;
  ASSERT_EQ(copy.elemList.Size(), 2u);
  EXPECT_EQ(copy.elemList[0]->elemType, V2KEV_ELEM_TYPE_TEXT);
  // An element whose type number has no class of its own must survive the copy with its number
  // intact, not be dropped or reset.
  EXPECT_EQ(copy.elemList[1]->elemType, 42);
  EXPECT_EQ(V2KEVImage().type, 1);
  EXPECT_EQ(V2KEVOfflinePushInfo().AndroidVIVOClassification, 1);
}

}  // namespace
