#include <string>

#include <gtest/gtest.h>

#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/json_writer.h"

namespace imjson {
namespace {

// Each accepted document with the compact text of what was read; the writer
// is the canonical form (its own bytes are checked in imjson_value_test).
struct AcceptCase {
  const char* text;
  const char* read_as;
};

TEST(ImjsonReaderTest, AcceptedDocuments) {
  const AcceptCase cases[] = {
      {R"({"b":1,"a":"x"})", R"({"a":"x","b":1})"},
      {"[1, 2147483648, 18446744073709551615, -1.5e3]", "[1,2147483648,18446744073709551615,-1500]"},
      {"[1,null,2]", "[1,2]"},
      {R"({"a":null})", R"({"a":null})"},
      {"[TRUE, False, NULL, tRuE]", "[true,false,true]"},
      {"[1,,2]", "[1,2]"},
      {"  \n[ ]\t", "[]"},
      {"{}", "{}"},
      {R"({"a":{"b":1},"c":2})", R"({"a":{"b":1},"c":2})"},
      // A malformed nested object is a null member; the document survives.
      {R"({"a":{"b":x},"c":2})", R"({"a":null,"c":2})"},
      {R"([1,{"b":x},2])", "[1,2]"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      // Bare tokens skip white space; empty tokens read as 0, empty values as null.
      {R"({"a":1 2})", R"({"a":12})"},
      {R"({"a":tru e})", R"({"a":true})"},
      {R"({"a": ,"b":1})", R"({"a":0,"b":1})"},
      {R"({"a":})", R"({"a":null})"},
      {"{\n  \"a\": \"x\",\n  \"b\": [1, 2]\n}\n", R"({"a":"x","b":[1,2]})"},
      // Keys are taken as written, escapes and all, and written back so.
      {R"({"a\"b":1})", R"({"a\"b":1})"},
      {R"({"k" junk : 5})", R"({"k":5})"},
      // Brackets and commas inside texts.
      {R"({"a":{"b":"}"},"c":["]",","]})", R"({"a":{"b":"}"},"c":["]",","]})"},
      {R"(["a,b", "c]d"])", R"(["a,b","c]d"])"},
      {R"(["q\"x"])", R"(["q\"x"])"},
      {R"([[1],[2,[3]]])", "[[1],[2,[3]]]"},
      // An element token is cut at the comma; what follows its text is dropped.
      {R"(["a"x, 1])", R"(["a",1])"},
      // Numbers.
      {"[+7, 007, -0]", "[7,7,0]"},
      {"[9223372036854775807, -9223372036854775808]", "[9223372036854775807,-9223372036854775808]"},
      {"[9223372036854775808]", "[9223372036854775808]"},
      {"[1.5, 2e3, 2E-2, 0.1]", "[1.5,2000,0.02,0.1]"},
      // Escapes and unicode.
      {R"(["\n\r\t\f\b\/\\\""])", R"(["\n\r\t\f\b\/\\\""])"},
      {R"(["\u00e9\u00E9"])", "[\"\xc3\xa9\xc3\xa9\"]"},
      {R"(["\ud83d\ude00"])", "[\"\xf0\x9f\x98\x80\"]"},
      {R"(["\u0041\u07ff\uffff"])", "[\"A\xdf\xbf\xef\xbf\xbf\"]"},
      {R"(["\udc00"])", "[\"\xed\xb0\x80\"]"},  // a lone low surrogate
      {"[\"raw \xc3\xa9\"]", "[\"raw \xc3\xa9\"]"},
  };
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(c.text);
    Value v = Deserialize(std::string(c.text));
    EXPECT_NE(v.GetType(), NullValue);
    EXPECT_EQ(Serialize(v), c.read_as);
    EXPECT_EQ(Serialize(Deserialize(c.text)), c.read_as);  // C-string form
  }
}

TEST(ImjsonReaderTest, RejectedDocuments) {
  const char* const cases[] = {
      "", "   ", "5", "true", R"("x")", "{", "[", "[1,2", R"({"a":1)", "[1}", R"({"":1})",
      // Object structure.
      R"({"a"})", R"({"a":1,})", R"({"a":1,"b"})", R"({"a":[1}})", R"({"a":1]})", R"({"a":"x)",
      // Bad tokens.
      "[x]", "[.5]", "[1.2.3]", "[1e]", "[1e2e3]", "[-]", "[truee]", "[nul]", "[1e999]", "[1e-400]",
      "[18446744073709551616]", "[1[2]]",
      // Below the int64 range no integer kind holds the number (strtoull
      // would wrap it into a positive one).
      "[-9223372036854775809]", "[-18446744073709551615]",
      // An opening bracket before the end of the element's token, even inside
      // its text, makes the element one whole value: the x is then a token.
      R"(["a["x, 1])",
      // Bad escapes.
      R"(["\q"])", R"(["\u12"])", R"(["\u12G4"])", R"(["\ud800"])", R"(["\ud800x"])", R"(["\"])",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Deserialize(std::string(text)).GetType(), NullValue);
  }
  EXPECT_EQ(Deserialize(static_cast<const char*>(nullptr)).GetType(), NullValue);
}

TEST(ImjsonReaderTest, NumberKinds) {
  Value v = Deserialize("[1, 2147483648, 18446744073709551615, -1.5e3, -2147483649]");
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].GetType(), IntValue);
  EXPECT_EQ(v[1].GetType(), Int64Value);
  EXPECT_EQ(v[1].ToInt64(), 2147483648LL);
  EXPECT_EQ(v[2].GetType(), UInt64Value);
  EXPECT_EQ(v[2].ToUInt64(), 18446744073709551615ULL);
  EXPECT_EQ(v[3].GetType(), DoubleValue);
  EXPECT_EQ(v[3].ToDouble(), -1500.0);
  EXPECT_EQ(v[4].GetType(), Int64Value);
}

TEST(ImjsonReaderTest, EmbeddedNulInText) {
  std::string text = std::string("[\"a\0b\"]", 7);
  Value v = Deserialize(text);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].ToString(), std::string("a\0b", 3));
  EXPECT_EQ(Deserialize(std::string("[1\0]", 4)).GetType(), NullValue);
}

TEST(ImjsonReaderTest, SizeLimitOfCStringForm) {
  std::string big(kMaxJsonTextSize, ' ');
  big.front() = '[';
  big.back() = ']';
  EXPECT_EQ(Deserialize(big.c_str()).GetType(), NullValue);
  EXPECT_EQ(Deserialize(big).GetType(), ArrayValue);  // the std::string form has no cap
  big.pop_back();
  big.back() = ']';
  EXPECT_EQ(Deserialize(big.c_str()).GetType(), ArrayValue);
}

std::string Nested(int depth, const char* open, const char* inner, const char* close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(ImjsonReaderTest, DepthIsBounded) {
  EXPECT_EQ(Deserialize(Nested(kMaxJsonDepth, "[", "1", "]")).GetType(), ArrayValue);
  EXPECT_EQ(Deserialize(Nested(kMaxJsonDepth + 1, "[", "1", "]")).GetType(), NullValue);
  EXPECT_EQ(Deserialize(Nested(kMaxJsonDepth, "{\"k\":", "1", "}")).GetType(), ObjectValue);
  // Too deep fails the whole document rather than dropping the inner part.
  EXPECT_EQ(Deserialize(Nested(kMaxJsonDepth + 1, "{\"k\":", "1", "}")).GetType(), NullValue);
  // Far deeper than the limit, malformed or not, returns promptly.
  EXPECT_EQ(Deserialize(Nested(200000, "[", "", "")).GetType(), NullValue);
  EXPECT_EQ(Deserialize(Nested(200000, "[", "", "]")).GetType(), NullValue);
}

// The reader keeps a key exactly as it stands between its quotes, so the
// writer must give such a key back unchanged: otherwise every read and write
// of a stored document would change its keys ("a/b" becoming "a\/b", "a\"b"
// gaining a backslash each time).
TEST(ImjsonReaderTest, KeysSurviveReadWriteCycles) {
  const std::string text = R"({"a\"b":1,"c/d":2,"e\\f":3,"g\\":4,"image/png":5})";
  Value first = Deserialize(text);
  ASSERT_EQ(first.GetType(), ObjectValue);
  EXPECT_TRUE(first.HasKey("c/d"));
  EXPECT_TRUE(first.HasKey("image/png"));
  EXPECT_EQ(Serialize(first), text);
  Value second = Deserialize(Serialize(first));
  EXPECT_TRUE(second == first) << Serialize(second);

  // An app's own key with a slash reads back as the same key.
  Object built;
  built["image/png"] = Value(1);
  Value back = Deserialize(Serialize(Value(built)));
  EXPECT_TRUE(back.HasKey("image/png")) << Serialize(Value(built));

  // A key that could not be read back as written (a bare quote, an odd run
  // of backslashes at its end) is still escaped, so the document stays
  // readable.
  for (const char* key : {"a\"b", "x\\"}) {
    SCOPED_TRACE(key);
    Object odd;
    odd[key] = Value(1);
    odd["z"] = Value(2);
    Value read = Deserialize(Serialize(Value(odd)));
    ASSERT_EQ(read.GetType(), ObjectValue) << Serialize(Value(odd));
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(read["z"].ToInt(), 2);
  }
}

TEST(ImjsonReaderTest, RoundTripOfWrittenValue) {
  Object inner;
  inner["t"] = Value(std::string("a\"b\\c/\x01\xc3\xa9"));
  inner["d"] = Value(0.25);
  inner["i"] = Value(-3);
  inner["u"] = Value(18446744073709551615ULL);
  Array list;
  list.push_back(Value(inner));
  list.push_back(Value(true));
  Object top;
  top["list"] = Value(list);
  top["empty"] = Value(ObjectValue);
  Value v(top);
  std::string text = Serialize(v);
  Value back = Deserialize(text);
  EXPECT_TRUE(back == v) << text;
  EXPECT_EQ(Serialize(back), text);
}

}  // namespace
}  // namespace imjson
