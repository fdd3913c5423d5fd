/*
 * Pins how imjson values convert, compare, copy and give access to their members, and the exact
 * bytes the writer makes of them. A Value has a kind, but its getters can be called whatever that
 * kind is, so the tests also check what the getters of other kinds return. Object and array
 * contents can exist beside a kind that does not use them, and they must survive copies and moves.
 * The writer tests build documents with the Obj and Arr helpers and compare whole texts, because
 * an equality check on values would miss a change in escaping or number format.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/json/json_writer.h"
#include "core/foundation/json/value.h"

namespace imjson {
namespace {

// One number with the kind it must take and what each numeric getter must return for it.
struct NumberCase {
  const char* name;
  Value value;
  ValueType type;
  int i;
  float f;
  double d;
  long long i64;
  unsigned long long u64;
};

TEST(ImjsonValueTest, NumbersFillEveryRepresentation) {
  // Integers narrow by keeping their low bits: 2^32 + 5 reads as int 5, and the largest uint64
  // reads as -1. Floating values drop the fraction toward zero, so -2.75 gives -2, and as an
  // unsigned 64-bit number 2^64 - 2. An unsigned 32-bit argument is stored as the 64-bit unsigned
  // kind, even for a small value like 7.
  const NumberCase cases[] = {
      {"int -1", Value(-1), IntValue, -1, -1.0f, -1.0, -1, UINT64_MAX},
      {"int64 2^32+5", Value(4294967301LL), Int64Value, 5, 4294967301.0f, 4294967301.0, 4294967301LL,
       4294967301ULL},
      {"uint64 max", Value(UINT64_MAX), UInt64Value, -1, 18446744073709551615.0f, 18446744073709551615.0, -1,
       UINT64_MAX},
      {"float 2.75", Value(2.75f), FloatValue, 2, 2.75f, 2.75, 2, 2},
      {"float -2.75", Value(-2.75f), FloatValue, -2, -2.75f, -2.75, -2, static_cast<unsigned long long>(-2LL)},
      {"double -1500", Value(-1500.0), DoubleValue, -1500, -1500.0f, -1500.0, -1500,
       static_cast<unsigned long long>(-1500LL)},
      // Out of range conversions saturate instead of being undefined.
      {"double 1e30", Value(1e30), DoubleValue, INT32_MAX, 1e30f, 1e30, INT64_MAX, UINT64_MAX},
      {"double nan", Value(std::nan("")), DoubleValue, 0, std::nanf(""), std::nan(""), 0, 0},
      {"int64_t", Value(int64_t{-7}), Int64Value, -7, -7.0f, -7.0, -7, static_cast<unsigned long long>(-7LL)},
      {"uint32_t", Value(uint32_t{7}), UInt64Value, 7, 7.0f, 7.0, 7, 7},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.GetType(), c.type);
    EXPECT_EQ(c.value.ToInt(), c.i);
    // NaN is unequal even to itself, so EXPECT_EQ could never pass for that row.
    if (std::isnan(c.d)) {
      EXPECT_TRUE(std::isnan(c.value.ToDouble()));
    } else {
      EXPECT_EQ(c.value.ToFloat(), c.f);
      EXPECT_EQ(c.value.ToDouble(), c.d);
    }
    EXPECT_EQ(c.value.ToInt64(), c.i64);
    EXPECT_EQ(c.value.ToUInt64(), c.u64);
    // A number is not a truth value here: ToBool stays false even for nonzero numbers, and size()
    // counts a number as one.
    EXPECT_FALSE(c.value.ToBool());
    EXPECT_EQ(c.value.ToString(), "");
    EXPECT_EQ(c.value.size(), 1u);
  }
}

TEST(ImjsonValueTest, KindsKeepOtherRepresentationsEmpty) {
  // Text is not parsed on demand, so "12" reads as 0 and not as 12. Likewise a true value reads as
  // int 0, not 1.
  Value text("12");
  EXPECT_EQ(text.ToInt(), 0);
  EXPECT_EQ(Value(text).ToInt(), 0);
  EXPECT_FALSE(text.ToBool());
  EXPECT_TRUE(Value(true).ToBool());
  EXPECT_EQ(Value(true).ToInt(), 0);
  EXPECT_EQ(Value(ObjectValue).GetType(), ObjectValue);
  EXPECT_EQ(Value(ObjectValue).size(), 0u);

  Value number(42);
  // Clear resets the kind and the stored number together; a leftover 42 would show in ToInt.
  number.Clear();
  EXPECT_EQ(number.GetType(), NullValue);
  EXPECT_EQ(number.ToInt(), 0);
  text.Clear();
  EXPECT_EQ(text.ToString(), "");
}

TEST(ImjsonValueTest, ObjectAccess) {
  Value v(ObjectValue);
  v["b"] = 1;
  v[std::string("a")] = "x";
  EXPECT_EQ(v.size(), 2u);
  EXPECT_TRUE(v.HasKey("a"));
  EXPECT_FALSE(v.HasKey("z"));
  // HasKeys returns the index of the first key that is missing, or -1 when all are present. Here
  // "z" at index 1 is missing, so a result of 0 means the first key is absent, not success.
  EXPECT_EQ(v.HasKeys({"a", "z", "b"}), 1);
  EXPECT_EQ(v.HasKeys({"a", "b"}), -1);
  const char* keys[] = {"b", "q"};
  EXPECT_EQ(v.HasKeys(keys, 2), 1);
  // A negative count leaves no keys to look for, which gives the same -1 as finding them all.
  EXPECT_EQ(v.HasKeys(keys, -3), -1);

  const Value& cv = v;
  EXPECT_EQ(cv["missing"].GetType(), NullValue);  // no insertion, no crash
  EXPECT_EQ(v.size(), 2u);
  EXPECT_EQ(v["missing"].GetType(), NullValue);   // non-const inserts null
  EXPECT_EQ(v.size(), 3u);

  // Members on a non-object land in its object representation; the kind and
  // the key tests stay those of the kind.
  Value n(5);
  n["k"] = 1;
  EXPECT_EQ(n.GetType(), IntValue);
  EXPECT_FALSE(n.HasKey("k"));
  EXPECT_EQ(n.HasKeys({"k"}), 0);
  EXPECT_EQ(n.ToObject().size(), 1u);

  Object copy = v.ToObject();
  copy["a"] = 2;
  EXPECT_EQ(v["a"].ToString(), "x");  // deep copy
}

TEST(ImjsonValueTest, ArrayAccessAndFind) {
  Array a;
  a.push_back(Value(1.0));
  a.push_back(Value(int64_t{6}));
  // After both inserts the order is "s", 1.0, 6, true.
  a.insert(0, Value("s"));
  a.insert(99, Value(true));  // past the end appends
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0].ToString(), "s");
  EXPECT_TRUE(a[3].ToBool());
  // Reading past the end gives null without growing the array, even through a non-const one: the
  // copy made below still has four elements. An object differs, as its non-const lookup inserts
  // the key.
  EXPECT_EQ(a[10].GetType(), NullValue);
  const Array& ca = a;
  EXPECT_EQ(ca[10].GetType(), NullValue);

  EXPECT_TRUE(a.HasValue(Value(1)));         // int 1 equals double 1.0
  EXPECT_TRUE(a.HasValue(Value(1.0f)));
  EXPECT_FALSE(a.HasValue(Value("1")));
  EXPECT_FALSE(a.HasValue(Value(int64_t{5})));
  EXPECT_TRUE(a.HasValue(Value(int64_t{6})));
  EXPECT_EQ(a.find(Value(true)) - a.begin(), 3);

  Value v(a);
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].ToString(), "s");
  EXPECT_EQ(v[std::size_t{1}].ToDouble(), 1.0);

  Array nested;
  nested.push_back(Value(a));
  Array other = nested;
  EXPECT_TRUE(nested.HasValue(Value(a)));
  // Changing an element two levels down in the copy must not reach the source, so nested arrays
  // are copied in depth.
  other[0][0] = Value("changed");
  EXPECT_EQ(nested[0][0].ToString(), "s");
}

TEST(ImjsonValueTest, AssigningAMemberToItsOwnContainer) {
  Value object(ObjectValue);
  object["inner"]["k"] = "v";
  // The source lives inside the value being overwritten. Its content must be taken before the old
  // members are released, or the assignment would read a destroyed object.
  object = object["inner"];  // copy of a member of the target
  EXPECT_EQ(object["k"].ToString(), "v");
  Value array(ArrayValue);
  array.array_ref().push_back(Value("only"));
  // The same hazard with a move: the element belongs to the array that this assignment replaces.
  // The kind changes from array to text as well.
  array = std::move(array[0]);  // move of an element of the target
  EXPECT_EQ(array.GetType(), StringValue);
  EXPECT_EQ(array.ToString(), "only");

  // The side containers of another kind survive copies and moves.
  Value list(ArrayValue);
  // The list now has a member in its object contents and one element in its array contents. Its
  // kind stays array, so size() counts only the element and HasKey does not see "side".
  list["side"] = 1;
  list.array_ref().push_back(Value(2));
  Value copy = list;
  Value moved = std::move(list);
  for (const Value* v : {&copy, &moved}) {
    EXPECT_EQ(v->GetType(), ArrayValue);
    EXPECT_EQ(v->size(), 1u);
    EXPECT_EQ(v->ToObject().size(), 1u);
    EXPECT_FALSE(v->HasKey("side"));
  }
  // Binding the temporary to a const reference keeps it alive to the end of the test and selects
  // the const accessors.
  const Value& text = Value("t");
  EXPECT_TRUE(text.object_ref().empty());  // a shared empty object, nothing made
  EXPECT_TRUE(text.array_ref().empty());
}

TEST(ImjsonValueTest, CrossKindEquality) {
  EXPECT_TRUE(Value(3) == Value(3.0f));
  EXPECT_TRUE(Value(3.0f) == Value(3.0));
  // 0.1f widens to about 0.1000000015, which is not the double nearest to 0.1. The value 3 has an
  // exact form in both types, so the rows above are equal.
  EXPECT_FALSE(Value(0.1f) == Value(0.1));  // float widened vs double
  EXPECT_FALSE(Value(3) == Value(3LL));     // 64-bit kinds stay apart
  EXPECT_FALSE(Value(1) == Value(true));
  EXPECT_TRUE(Value() == Value());
  Object a, b;
  a["k"] = 1;
  b["k"] = 1.0;
  // Members are compared by the same rule, so int 1 matches double 1.0 inside objects too.
  EXPECT_TRUE(Value(a) == Value(b));
}

struct WriteCase {
  const char* name;
  Value value;
  std::string expected;
};

// Members are assigned one by one, so a key given twice keeps its last value.
Value Obj(std::initializer_list<std::pair<const char*, Value>> members) {
  Object o;
  for (const auto& [k, v] : members) o[k] = v;
  return Value(o);
}

Value Arr(std::initializer_list<Value> elements) {
  Array a;
  for (const Value& v : elements) a.push_back(v);
  return Value(a);
}

TEST(ImjsonWriterTest, OutputBytes) {
  // The byte count 13 given with the escape text covers it exactly; byte 0x7f and the UTF-8 pair
  // pass through unescaped. Floats are written with six decimals while doubles take a short form,
  // so 0.5f gives 0.500000 and 0.5 gives 0.5. The smallest integers are spelled as a subtraction
  // because 2147483648 alone does not fit an int, and negating it would not give an int either.
  const WriteCase cases[] = {
      {"members in key order", Obj({{"b", Value(1)}, {"a", Value("x")}}), R"({"a":"x","b":1})"},
      {"scalar at top", Value(5), ""},
      {"text at top", Value("x"), ""},
      {"escapes", Arr({Value(std::string("/\"\t\x01\x0b\b\f\n\r\\\x7f\xc3\xa9", 13))}),
       "[\"\\/\\\"\\t\\u0001\\u000B\\b\\f\\n\\r\\\\\x7f\xc3\xa9\"]"},
      {"key with quote is escaped", Obj({{"a\"b", Value(1)}}), R"({"a\"b":1})"},
      {"doubles", Arr({Value(0.5), Value(0.1), Value(100.0), Value(1e20), Value(-1500.0)}),
       "[0.5,0.1,100,1e+20,-1500]"},
      {"float", Arr({Value(0.5f), Value(1.5f)}), "[0.500000,1.500000]"},
      {"integers", Arr({Value(-2147483647 - 1), Value(-9223372036854775807LL - 1), Value(UINT64_MAX)}),
       "[-2147483648,-9223372036854775808,18446744073709551615]"},
      {"kinds", Arr({Value(), Value(true), Value(false), Value(ObjectValue), Value(ArrayValue)}),
       "[null,true,false,{},[]]"},
      {"non-finite as null", Arr({Value(std::nan("")), Value(INFINITY), Value(-INFINITY)}), "[null,null,null]"},
      {"nested", Obj({{"o", Obj({{"k", Arr({Value(1)})}})}}), R"({"o":{"k":[1]}})"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Serialize(c.value), c.expected);
  }
}

// The writer changes where it puts the text as a document grows (a stack
// block of 4 KB, heap blocks of 64 KB up to 196 KB, then a text that
// doubles): the bytes must be those of the elements written one by one, for
// documents of many small values and for one text longer than a block, at
// sizes right around each change.
TEST(ImjsonWriterTest, LargeDocumentsWriteTheSameBytes) {
  // The element mixes an escaped key, a double, the longest negative integer and escaped text, so
  // that a change of block can fall inside different kinds of output.
  const Value element = Obj({{"a\"b", Arr({Value(0.1), Value(-9223372036854775807LL - 1)})},
                             {"t", Value(std::string("/\"\t\x01\xc3\xa9", 6))}});
  const std::string one = Serialize(element);
  constexpr std::size_t kKB = 1024;
  // 68 is the 4 KB block plus one of 64 KB, and 196 is 4 plus three of them; 392 and 784 are the
  // next two doublings.
  for (std::size_t boundary : {4 * kKB, 68 * kKB, 196 * kKB, 392 * kKB, 784 * kKB}) {
    // An element is 56 bytes, or 57 with its comma, so n of them make 57n + 1 bytes. For 4096 the
    // counts are 70, 71 and 72, giving 3991, 4048 and 4105 bytes, on both sides of the boundary.
    for (std::size_t count : {boundary / (one.size() + 1) - 1, boundary / (one.size() + 1),
                              boundary / (one.size() + 1) + 1}) {
      SCOPED_TRACE(count);
      Array elements;
      std::string expected = "[";
      for (std::size_t i = 0; i < count; ++i) {
        elements.push_back(element);
        if (i) expected += ',';
        expected += one;
      }
      expected += ']';
      EXPECT_EQ(Serialize(Value(elements)), expected);
    }
    for (std::size_t size : {boundary - 1, boundary, boundary + 1}) {
      SCOPED_TRACE(size);
      // ["xyz..."] of |size| bytes, the text written in one piece.
      std::string text(size - 4, 'x');
      // Every seventh character varies (a, h, o and so on), so a piece that is lost, repeated or
      // misplaced is more likely to show than in a uniform run. Letters need no escaping, so the
      // expected text is the input itself.
      for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
      EXPECT_EQ(Serialize(Value(Arr({Value(text)}))), "[\"" + text + "\"]");
    }
  }
}

}  // namespace
}  // namespace imjson
