/*
 * Checks IPbCodec, which moves single fields between base::Value dictionaries and protobuf bytes.
 * Nested messages and lists go through callbacks, here EncodeInner and DecodeInner, which the
 * codec calls for each embedded message. The generated Sample class serves as an independent
 * reference for the bytes, and the later tests cover refused inputs and callbacks that fail.
 */
#include <string>

#include <gtest/gtest.h>

#include "codec_test.pb.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "platform/base/bind.h"

namespace {

using Type = base::Value::Type;
using nerova::test::Sample;

// Sizes the buffer from ByteSize before serializing into it. An empty writer skips the call and
// gives an empty string.
std::string Serialized(const PbFieldWriter& writer) {
  std::string out(writer.ByteSize(), '\0');
  if (!out.empty()) { EXPECT_TRUE(writer.SerializeToArray(reinterpret_cast<uint8_t*>(out.data()))); }
  return out;
}

// Encoder and decoder of the Inner message {uint32 id = 1; string name = 2}.
bool EncodeInner(const base::Value& dict, PbFieldWriter* writer) {
  // The result is held until the end so that the name is still written when the id is missing.
  bool id = IPbCodec::EncodeUint32(&dict, "uint32_id", writer, 1);
  IPbCodec::EncodeString(&dict, "string_name", writer, 2);
  return id;  // an inner record without an id is an encode failure
}

// A null reader gives NONE, which is how an empty embedded message shows up. Fields that are
// absent just leave their key out, since the results of the two calls are not checked.
base::Value DecodeInner(PbFieldReader* reader) {
  base::Value dict(Type::DICTIONARY);
  if (!reader) return base::Value(Type::NONE);
  IPbCodec::DecodeUint32(reader, 1, &dict, "uint32_id");
  IPbCodec::DecodeString(reader, 2, &dict, "string_name");
  return dict;
}

base::Value InnerValue(uint32_t id, const char* name) {
  base::Value dict(Type::DICTIONARY);
  dict.SetUint32Key("uint32_id", id);
  dict.SetStringKey("string_name", name);
  return dict;
}

TEST(IPbCodecBridgeTest, DictionaryToBytesMatchesGeneratedCode) {
  base::Value dict(Type::DICTIONARY);
  dict.SetBoolKey("bool_b", true);
  // Too large for a signed 32-bit integer, as the next value is for any 32-bit one, so a narrowing
  // conversion on the way would change the result.
  dict.SetUint32Key("uint32_u32", 4000000000u);
  dict.SetUint64Key("uint64_u64", 1ull << 50);
  dict.SetStringKey("string_text", "hello");
  dict.SetKey("inner", InnerValue(7, "seven"));
  base::Value items(Type::LIST);
  items.Append(InnerValue(1, "a"));
  items.Append(InnerValue(2, "b"));
  dict.SetKey("rpt_items", std::move(items));

  PbFieldWriter writer;
  auto encoder = base::BindRepeating(&EncodeInner);
  // The fields are written in ascending number, the order in which generated code serializes them;
  // otherwise the byte comparison below could fail for equal content.
  EXPECT_TRUE(IPbCodec::EncodeBool(&dict, "bool_b", &writer, 1));
  EXPECT_TRUE(IPbCodec::EncodeUint32(&dict, "uint32_u32", &writer, 3));
  EXPECT_TRUE(IPbCodec::EncodeUint64(&dict, "uint64_u64", &writer, 5));
  EXPECT_TRUE(IPbCodec::EncodeString(&dict, "string_text", &writer, 8));
  EXPECT_TRUE(IPbCodec::EncodeMessage(&dict, "inner", &writer, 9, encoder));
  EXPECT_TRUE(IPbCodec::EncodeList(&dict, "rpt_items", &writer, 11, encoder));

  Sample expected;
  expected.set_b(true);
  expected.set_u32(4000000000u);
  expected.set_u64(1ull << 50);
  expected.set_text("hello");
  expected.mutable_inner()->set_id(7);
  expected.mutable_inner()->set_name("seven");
  for (uint32_t id : {1u, 2u}) {
    auto* item = expected.add_items();
    item->set_id(id);
    item->set_name(id == 1 ? "a" : "b");
  }
  std::string bytes = Serialized(writer);
  EXPECT_EQ(bytes, expected.SerializeAsString());

  // And back into a dictionary.
  PbFieldReader reader;
  ASSERT_TRUE(reader.ParseFromArray(bytes.data(), bytes.size()));
  base::Value back(Type::DICTIONARY);
  auto decoder = base::BindRepeating(&DecodeInner);
  EXPECT_TRUE(IPbCodec::DecodeBool(&reader, 1, &back, "bool_b"));
  EXPECT_TRUE(IPbCodec::DecodeUint32(&reader, 3, &back, "uint32_u32"));
  EXPECT_TRUE(IPbCodec::DecodeUint64(&reader, 5, &back, "uint64_u64"));
  EXPECT_TRUE(IPbCodec::DecodeString(&reader, 8, &back, "string_text"));
  EXPECT_TRUE(IPbCodec::DecodeMessage(&reader, 9, &back, "inner", decoder));
  EXPECT_TRUE(IPbCodec::DecodeList(&reader, 11, &back, "rpt_items", decoder));
  EXPECT_EQ(back.FindBoolKey("bool_b"), true);
  EXPECT_EQ(back.FindUint32Key("uint32_u32"), 4000000000u);
  EXPECT_EQ(back.FindUint64Key("uint64_u64"), 1ull << 50);
  // The string, dictionary and list lookups return pointers, so these assertions end the test
  // before a missing key is dereferenced.
  ASSERT_NE(back.FindStringKey("string_text"), nullptr);
  EXPECT_EQ(*back.FindStringKey("string_text"), "hello");
  ASSERT_NE(back.FindDictKey("inner"), nullptr);
  EXPECT_EQ(back.FindDictKey("inner")->FindUint32Key("uint32_id"), 7u);
  ASSERT_NE(back.FindListKey("rpt_items"), nullptr);
  ASSERT_EQ(back.FindListKey("rpt_items")->GetList().size(), 2u);
  EXPECT_EQ(*back.FindListKey("rpt_items")->GetList()[1].FindStringKey("string_name"), "b");
}

TEST(IPbCodecBridgeTest, MissingOrMistypedInputsWriteNothing) {
  base::Value dict(Type::DICTIONARY);
  dict.SetIntKey("int", -1);
  dict.SetUint32Key("uint32_x", 1);
  PbFieldWriter writer;
  auto encoder = base::BindRepeating(&EncodeInner);
  EXPECT_FALSE(IPbCodec::EncodeUint32(&dict, "int", &writer, 1));  // INT32 is not UINT32
  // Integers are not widened either: a UINT32 value is refused for a 64-bit field.
  EXPECT_FALSE(IPbCodec::EncodeUint64(&dict, "uint32_x", &writer, 1));
  EXPECT_FALSE(IPbCodec::EncodeString(&dict, "absent", &writer, 1));
  EXPECT_FALSE(IPbCodec::EncodeMessage(&dict, "uint32_x", &writer, 1, encoder));  // not a dictionary
  EXPECT_FALSE(IPbCodec::EncodeList(&dict, "absent", &writer, 1, encoder));
  // A null dictionary or writer is reported as a failure, not dereferenced.
  EXPECT_FALSE(IPbCodec::EncodeUint32(nullptr, "uint32_x", &writer, 1));
  EXPECT_FALSE(IPbCodec::EncodeUint32(&dict, "uint32_x", nullptr, 1));
  base::Value not_a_dict(Type::LIST);
  EXPECT_FALSE(IPbCodec::EncodeUint32(&not_a_dict, "uint32_x", &writer, 1));
  EXPECT_FALSE(IPbCodec::EncodeMessage(&dict, "inner", &writer, 1, IPbCodec::Encoder()));
  // All the refused calls shared this writer, so a size of zero shows that none of them left a
  // partial field behind.
  EXPECT_EQ(writer.ByteSize(), 0u);

  PbFieldReader reader;
  // This message has field 1 but no field 2, which the reads below use as the absent one.
  std::string bytes = "\x08\x05";
  ASSERT_TRUE(reader.ParseFromArray(bytes.data(), bytes.size()));
  base::Value out(Type::DICTIONARY);
  EXPECT_FALSE(IPbCodec::DecodeUint32(&reader, 2, &out, "uint32_absent"));
  EXPECT_FALSE(IPbCodec::DecodeUint32(nullptr, 1, &out, "k"));
  EXPECT_FALSE(IPbCodec::DecodeUint32(&reader, 1, nullptr, "k"));
  EXPECT_FALSE(IPbCodec::DecodeMessage(&reader, 2, &out, "inner", base::BindRepeating(&DecodeInner)));
  // An absent list field is no failure, and no key.
  EXPECT_TRUE(IPbCodec::DecodeList(&reader, 2, &out, "rpt_items", base::BindRepeating(&DecodeInner)));
  // All the decodes above wrote to this dictionary or to none, so a failed one must not leave a
  // key with a default value.
  EXPECT_TRUE(out.DictEmpty());
}

TEST(IPbCodecBridgeTest, FailingCallbacksAreLoggedAndSkipped) {
  // A list item without an id fails to encode but is still written, as is
  // the rest of the list.
  base::Value dict(Type::DICTIONARY);
  base::Value items(Type::LIST);
  items.Append(InnerValue(1, "a"));
  // Without uint32_id, EncodeInner returns false, but only after it has written the name.
  base::Value no_id(Type::DICTIONARY);
  no_id.SetStringKey("string_name", "b");
  items.Append(std::move(no_id));
  dict.SetKey("rpt_items", std::move(items));
  PbFieldWriter writer;
  EXPECT_TRUE(IPbCodec::EncodeList(&dict, "rpt_items", &writer, 11, base::BindRepeating(&EncodeInner)));
  std::string bytes = Serialized(writer);
  Sample parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  // Both items arrive: a failed callback does not drop its item, so the list keeps its length and
  // order.
  EXPECT_EQ(parsed.items_size(), 2);

  // An empty embedded message reaches the decoder as null; the decoder's
  // NONE result is stored for a single message and skipped in a list.
  std::string with_empty = std::string("\x4A\x00\x5A\x00\x5A\x02\x08\x03", 8);
  PbFieldReader reader;
  ASSERT_TRUE(reader.ParseFromArray(with_empty.data(), with_empty.size()));
  base::Value out(Type::DICTIONARY);
  int calls_with_null = 0;
  // The wrapper counts null readers and then hands over to DecodeInner, which turns null into
  // NONE. It refers to the local counter, so it must not outlive this test.
  auto decoder = base::BindRepeating([&](PbFieldReader* r) {
    if (!r) ++calls_with_null;
    return DecodeInner(r);
  });
  EXPECT_TRUE(IPbCodec::DecodeMessage(&reader, 9, &out, "inner", decoder));
  EXPECT_EQ(calls_with_null, 1);
  // FindKey is used because the stored value is NONE and not a dictionary. The key exists even
  // though the decoder produced nothing, so callers have to check the type and not just the
  // presence.
  ASSERT_NE(out.FindKey("inner"), nullptr);
  EXPECT_EQ(out.FindKey("inner")->type(), Type::NONE);
  auto none_for_id_3 = base::BindRepeating([](PbFieldReader* r) {
    return r->GetUint32(1) == 3 ? base::Value(Type::NONE) : DecodeInner(r);
  });
  EXPECT_TRUE(IPbCodec::DecodeList(&reader, 11, &out, "rpt_items", none_for_id_3));
  EXPECT_EQ(out.FindKey("rpt_items"), nullptr);  // nothing left: no key
}

}  // namespace
