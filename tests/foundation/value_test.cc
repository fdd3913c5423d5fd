/*
 * Pins down the behaviour of Value, a tagged holder for scalars, strings, blobs, dictionaries and
 * lists, and of its dictionary and list forms. The tests go from tags and construction through
 * number reading and lookups to copying, moving and misuse. Two styles of access run through them:
 * direct getters trap on a tag they do not accept, while the Find functions answer a missing key
 * or unsuitable type with null or no value. Containers own their children, so pointers from
 * lookups refer to stored entries, and Clone is what gives an independent tree.
 */
#include "core/foundation/value/value.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/value/dictionary_value.h"
#include "core/foundation/value/list_value.h"

namespace base {
namespace {

using Type = Value::Type;

// The enum numbers are part of the contract: inserting or reordering a tag changes them and fails
// here.
TEST(ValueTest, TagNumbersAreFixed) {
  const std::pair<Type, int> tags[] = {
      {Type::NONE, 0},   {Type::BOOLEAN, 1}, {Type::INT32, 2},   {Type::UINT32, 3},
      {Type::INT64, 4},  {Type::UINT64, 5},  {Type::FLOAT, 6},   {Type::DOUBLE, 7},
      {Type::STRING, 8}, {Type::BINARY, 9},  {Type::DICTIONARY, 10}, {Type::LIST, 11},
      {Type::DEAD, 12},
  };
  for (const auto& [type, number] : tags) EXPECT_EQ(static_cast<int>(type), number);
}

TEST(ValueTest, EmptyValueOfEveryTag) {
  // Stops before DEAD, number 12, because constructing a Value with that tag traps. NONE falls to
  // the default branch, having no payload to read.
  for (int t = 0; t < 12; ++t) {
    Value v(static_cast<Type>(t));
    EXPECT_EQ(v.type(), static_cast<Type>(t));
    switch (v.type()) {
      case Type::BOOLEAN: EXPECT_FALSE(v.GetBool()); break;
      case Type::INT32:
      case Type::UINT32:
      case Type::INT64:
      // GetUint64 accepts all four integer tags, so one read covers them.
      case Type::UINT64: EXPECT_EQ(v.GetUint64(), 0u); break;
      case Type::FLOAT: EXPECT_EQ(v.GetFloat(), 0.0f); break;
      case Type::DOUBLE: EXPECT_EQ(v.GetDouble(), 0.0); break;
      case Type::STRING: EXPECT_TRUE(v.GetString().empty()); break;
      case Type::BINARY: EXPECT_TRUE(v.GetBlob().empty()); break;
      case Type::DICTIONARY: EXPECT_TRUE(v.DictEmpty()); break;
      case Type::LIST: EXPECT_TRUE(v.GetList().empty()); break;
      default: break;
    }
  }
}

TEST(ValueTest, ConstructorsPickTheirTag) {
  const uint8_t bytes[] = {1, 2, 3};
  std::string text = "lvalue";
  // A string literal could also convert to bool, and the integer types to one another, so these
  // cases fix which constructor wins. The dictionary and list cases become plain Values and must
  // keep their tags.
  struct Case {
    Value value;
    Type type;
  } cases[] = {
      {Value(true), Type::BOOLEAN},
      {Value(int32_t{-5}), Type::INT32},
      {Value(uint32_t{5}), Type::UINT32},
      {Value(uint64_t{5}), Type::UINT64},
      {Value(1.5), Type::DOUBLE},
      {Value("c string"), Type::STRING},
      {Value(StringPiece("piece")), Type::STRING},
      {Value(std::string("moved")), Type::STRING},
      {Value(text), Type::STRING},
      {Value(std::span<const uint8_t>(bytes)), Type::BINARY},
      {Value(Value::BlobStorage{9, 8}), Type::BINARY},
      {DictionaryValue(), Type::DICTIONARY},
      {ListValue(), Type::LIST},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.type(), c.type) << Value::GetTypeName(c.type);
  // Index 9 is the span case; a case added above it shifts the index.
  EXPECT_EQ(cases[9].value.GetBlob(), (Value::BlobStorage{1, 2, 3}));
}

TEST(ValueTest, NonFiniteDoublesBecomeZero) {
  for (double d : {std::nan(""), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    // NaN equals nothing, itself included, so comparing with 0.0 also proves that it was replaced.
    // The rule holds both on construction and through SetDoubleKey.
    EXPECT_EQ(Value(d).GetDouble(), 0.0);
    DictionaryValue dict;
    dict.SetDoubleKey("d", d);
    EXPECT_EQ(dict.FindKey("d")->GetDouble(), 0.0);
    EXPECT_EQ(Value(d).Clone().GetDouble(), 0.0);
  }
}

// Stored integers are read through GetInt64/GetUint64 with sign extension of
// the 32-bit slot, UINT32 included.
TEST(ValueTest, IntegerReadingRules) {
  // The slot with all 32 bits set reads as -1, and widening copies the sign bit, which gives 2^64
  // - 1 instead of 4294967295. GetUint32 does not widen, so it returns the original number.
  Value u32max(std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(u32max.GetUint64(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(u32max.GetInt64(), -1);
  EXPECT_EQ(u32max.GetUint32(), std::numeric_limits<uint32_t>::max());

  Value minus_one(int32_t{-1});
  EXPECT_EQ(minus_one.GetUint64(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(minus_one.GetUint32(), std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(minus_one.GetDouble(), -1.0);

  // 2^40 does not fit in 32 bits, so a correct read shows that this tag keeps its full width and
  // that GetInt64 accepts it.
  Value big(uint64_t{1} << 40);
  EXPECT_EQ(big.GetInt64(), int64_t{1} << 40);

  Value i64(Type::INT64);
  EXPECT_EQ(i64.GetInt64(), 0);
}

TEST(ValueTest, DictionaryKeysSortBytewise) {
  DictionaryValue dict;
  // The 0xFF key must sort last, so bytes compare as unsigned; as a signed char it would be -1 and
  // come before the letters. B (0x42) precedes a (0x61), and a prefix precedes the longer key.
  for (const char* key : {"b", "a", "c", "ab", "B", "", "\xff"}) dict.SetIntKey(key, 1);
  std::vector<std::string> keys;
  for (const auto& entry : dict.GetDict()) keys.push_back(entry.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b", "c", "\xff"}));
}

TEST(ValueTest, SetKeyReplacesAndKeepsPointersStable) {
  DictionaryValue dict;
  Value* a = dict.SetStringKey("a", "first");
  // A hundred inserts would expose a container that moves its values as it grows; callers may hold
  // a Value pointer across such inserts.
  for (int i = 0; i < 100; ++i) dict.SetIntKey("k" + std::to_string(i), i);
  EXPECT_EQ(a, dict.FindKey("a"));
  EXPECT_EQ(a->GetString(), "first");
  size_t size = dict.DictSize();
  // The key exists, so the entry is replaced, tag included, and the size stays at 101. Later reads
  // use the returned pointer, not the earlier one.
  Value* replaced = dict.SetKey("a", Value(uint32_t{7}));
  EXPECT_EQ(dict.DictSize(), size);
  EXPECT_EQ(replaced->type(), Type::UINT32);
  EXPECT_TRUE(dict.HasKey("a"));
  EXPECT_TRUE(dict.RemoveKey("a"));
  EXPECT_FALSE(dict.HasKey("a"));
  EXPECT_FALSE(dict.RemoveKey("a"));
}

TEST(ValueTest, TypedLookups) {
  DictionaryValue dict;
  dict.SetBoolKey("bool_x", true);
  dict.SetIntKey("i32", -1);
  dict.SetUint32Key("uint32_x", 4000000000u);
  dict.SetUint64Key("uint64_x", 1);
  dict.SetStringKey("string_x", std::string("s"));
  dict.SetKey("blob", Value(Value::BlobStorage{1}));
  dict.SetKey("dict", DictionaryValue());
  dict.SetKey("list", ListValue());

  EXPECT_EQ(dict.FindBoolKey("bool_x"), true);
  EXPECT_EQ(dict.FindIntKey("i32"), -1);
  // The 32-bit lookups want the exact tag and report a mismatch as no value, where GetInt would
  // trap.
  EXPECT_FALSE(dict.FindIntKey("uint32_x").has_value());
  EXPECT_EQ(dict.FindUint32Key("uint32_x"), 4000000000u);
  EXPECT_FALSE(dict.FindUint32Key("i32").has_value());
  // The 64-bit lookups also take 32-bit entries and widen them.
  EXPECT_EQ(dict.FindInt64Key("i32"), -1);
  EXPECT_EQ(dict.FindUint64Key("uint64_x"), 1u);
  // 4000000000 is 0xEE6B2800 with its top bit set, so sign extension fills the upper half with
  // ones.
  EXPECT_EQ(dict.FindUint64Key("uint32_x"), uint64_t{0xFFFFFFFFEE6B2800});
  EXPECT_FALSE(dict.FindInt64Key("string_x").has_value());
  EXPECT_EQ(*dict.FindStringKey("string_x"), "s");
  EXPECT_EQ(dict.FindStringKey("i32"), nullptr);
  EXPECT_NE(dict.FindBlobKey("blob"), nullptr);
  EXPECT_NE(dict.FindDictKey("dict"), nullptr);
  EXPECT_EQ(dict.FindDictKey("list"), nullptr);
  EXPECT_NE(dict.FindListKey("list"), nullptr);
  EXPECT_EQ(dict.FindKeyOfType("i32", Type::UINT32), nullptr);
  EXPECT_NE(dict.FindKeyOfType("i32", Type::INT32), nullptr);
  EXPECT_EQ(dict.FindKey("missing"), nullptr);
  EXPECT_FALSE(dict.FindBoolKey("missing").has_value());
}

TEST(ValueTest, FindPath) {
  DictionaryValue dict;
  // Inner dictionaries are filled before they move into their parent, because a moved-from one is
  // left empty.
  DictionaryValue a;
  a.SetIntKey("b", 1);
  DictionaryValue empty_key;
  empty_key.SetStringKey("x", "under empty");
  a.SetKey("", std::move(empty_key));
  dict.SetKey("a", std::move(a));
  dict.SetIntKey("n", 3);

  // A path is followed one dot-separated key at a time. A trailing dot adds no step, so "a.b."
  // ends at the same entry as "a.b", but two dots in a row name an empty key. ".a" fails because
  // the outer dictionary has no empty key to start from. "n.b" meets an integer halfway and gives
  // null, although FindKey called directly on a non-dictionary traps.
  struct Case {
    const char* path;
    const Value* expected;
  } cases[] = {
      {"a.b", dict.FindKey("a")->FindKey("b")},
      {"a.b.", dict.FindKey("a")->FindKey("b")},
      {"", &dict},
      {"a", dict.FindKey("a")},
      {"a..x", dict.FindKey("a")->FindKey("")->FindKey("x")},
      {"n.b", nullptr},
      {"a.c", nullptr},
      {".a", nullptr},
  };
  // This compares addresses, so FindPath must return the stored entry itself and not a copy.
  for (const Case& c : cases) EXPECT_EQ(dict.FindPath(c.path), c.expected) << c.path;
  EXPECT_EQ(*dict.FindStringPath("a..x"), "under empty");
  EXPECT_EQ(dict.FindStringPath("a.b"), nullptr);
}

TEST(ValueTest, ListGetDictionary) {
  ListValue list;
  list.Append(DictionaryValue());
  list.Append(int32_t{1});
  list.Append(uint32_t{2});
  list.Append(uint64_t{3});
  list.Append(std::string("s"));
  ASSERT_EQ(list.GetList().size(), 5u);
  EXPECT_EQ(list.GetList()[2].type(), Type::UINT32);
  // No element has the list's own address, so it reveals whether a failed call wrote to out.
  const Value* sentinel = &list;
  const Value* out = sentinel;
  // With five elements, 5 is the first index past the end, while index 1 exists but holds an
  // integer. Both fail and leave out as it was.
  EXPECT_FALSE(list.GetDictionary(5, &out));
  EXPECT_EQ(out, sentinel);
  EXPECT_FALSE(list.GetDictionary(1, &out));
  EXPECT_EQ(out, sentinel);
  EXPECT_TRUE(list.GetDictionary(0, &out));
  EXPECT_EQ(out, &list.GetList()[0]);
  // A null out is allowed when the caller just wants to know whether the element is a dictionary.
  EXPECT_TRUE(list.GetDictionary(0, static_cast<const Value**>(nullptr)));
}

TEST(ValueTest, CloneIsDeep) {
  DictionaryValue source;
  ListValue items;
  DictionaryValue item;
  item.SetStringKey("name", "x");
  items.Append(std::move(item));
  source.SetKey("rpt_items", std::move(items));
  source.SetKey("blob", Value(Value::BlobStorage{1, 2}));

  Value copy = source.Clone();
  EXPECT_EQ(copy, source);
  // Edits a string two containers deep and a blob through the copy; storage shared at either place
  // would show up in source.
  copy.FindListKey("rpt_items")->GetList()[0].SetStringKey("name", "changed");
  copy.FindKey("blob")->GetBlob().push_back(3);
  EXPECT_EQ(*source.FindListKey("rpt_items")->GetList()[0].FindStringKey("name"), "x");
  EXPECT_EQ(source.FindBlobKey("blob")->size(), 2u);
  EXPECT_FALSE(copy == source);

  // Storage-based constructors clone as well.
  DictionaryValue from_storage(source.GetDict());
  EXPECT_EQ(from_storage, source);
  ListValue from_items(source.FindListKey("rpt_items")->GetList());
  EXPECT_EQ(from_items.GetList().size(), 1u);
}

TEST(ValueTest, MovedFromKeepsTagWithEmptyPayload) {
  Value text("hello");
  Value taken(std::move(text));
  // A moved-from std::string is in general left with unspecified contents. Value promises more:
  // the old tag with an empty payload, so it can still be read.
  EXPECT_EQ(text.type(), Type::STRING);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(text.GetString(), "");
  EXPECT_EQ(taken.GetString(), "hello");

  DictionaryValue dict;
  dict.SetIntKey("a", 1);
  Value other;
  other = std::move(dict);
  EXPECT_TRUE(dict.DictEmpty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(other.FindIntKey("a"), 1);

  ListValue list;
  list.Append(int32_t{1});
  // Starting as a blob makes the assignment drop one kind of payload and take on another.
  Value list_target(Value::BlobStorage{1});
  list_target = std::move(list);
  EXPECT_TRUE(list.GetList().empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(list_target.GetList().size(), 1u);
}

TEST(ValueTest, AssigningAChildIntoItsParent) {
  DictionaryValue dict;
  DictionaryValue inner;
  inner.SetIntKey("x", 1);
  dict.SetKey("inner", std::move(inner));
  Value* child = dict.FindKey("inner");
  Value& parent = dict;
  // The child is owned by the dictionary being overwritten, so its payload must be taken out
  // before the old entries are destroyed, or the move would read freed memory. The child pointer
  // must not be used afterwards.
  parent = std::move(*child);
  EXPECT_EQ(dict.FindIntKey("x"), 1);
}

TEST(ValueDeathTest, WrongTagTraps) {
  Value text("x");
  Value number(int32_t{1});
  // Each statement runs in a child process, so a trap does not end the test and both values stay
  // usable.
  EXPECT_DEATH(text.GetInt(), "");
  EXPECT_DEATH(number.GetString(), "");
  EXPECT_DEATH(text.FindKey("a"), "");
  EXPECT_DEATH(text.Append(int32_t{1}), "");
  // The check is one-sided: GetInt traps on UINT32, although GetUint32 reads an INT32.
  EXPECT_DEATH(Value(uint32_t{1}).GetInt(), "");
  // GetDouble converts an INT32 but refuses FLOAT, which has its own getter.
  EXPECT_DEATH(Value(Type::FLOAT).GetDouble(), "");
  EXPECT_DEATH({ Value dead(Type::DEAD); }, "");
}

}  // namespace
}  // namespace base
