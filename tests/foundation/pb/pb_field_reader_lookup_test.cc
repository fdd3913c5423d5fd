// PbFieldReader's lookups checked against a plain list of the values written:
// low and high field numbers, fields out of order and repeated, numbers and
// byte strings under one field number, and fields whose first value lies
// far into a long message.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/pb/pb_field_reader.h"

namespace {

struct Value {
  uint32_t field;
  int wire_type;  // 0, 1, 2 or 5
  uint64_t number;
  std::string bytes;
};

void PutVarint(uint64_t v, std::string* out) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

std::string EncodeFields(const std::vector<Value>& values) {
  std::string out;
  for (const Value& v : values) {
    PutVarint(uint64_t{v.field} << 3 | static_cast<uint64_t>(v.wire_type), &out);
    switch (v.wire_type) {
      case 0:
        PutVarint(v.number, &out);
        break;
      case 1:
      case 5: {
        char le[8];
        std::memcpy(le, &v.number, sizeof(le));  // the tests run on little-endian machines
        out.append(le, v.wire_type == 1 ? 8 : 4);
        break;
      }
      default:
        PutVarint(v.bytes.size(), &out);
        out += v.bytes;
    }
  }
  return out;
}

// Ascending field order, numbers before byte strings: the order in which the
// reader keeps its values, so a message in this order needs no sorting.
void SortAsStored(std::vector<Value>* values) {
  auto key = [](const Value& v) { return uint64_t{v.field} << 1 | (v.wire_type == 2 ? 1 : 0); };
  std::stable_sort(values->begin(), values->end(), [&](const Value& a, const Value& b) { return key(a) < key(b); });
}

// Every getter of |field| against the values written, in order of appearance.
void ExpectField(const PbFieldReader& reader, const std::vector<Value>& values, uint32_t field) {
  SCOPED_TRACE(field);
  std::vector<uint64_t> numbers;
  std::vector<std::string> strings;
  for (const Value& v : values) {
    if (v.field != field) continue;
    if (v.wire_type == 2) {
      strings.push_back(v.bytes);
    } else {
      numbers.push_back(v.wire_type == 5 ? static_cast<uint32_t>(v.number) : v.number);
    }
  }
  EXPECT_EQ(reader.HasField(field), !numbers.empty() || !strings.empty());
  EXPECT_EQ(reader.GetUint64(field), numbers.empty() ? 0 : numbers[0]);
  EXPECT_EQ(reader.GetString(field), strings.empty() ? "" : strings[0]);
  ASSERT_EQ(reader.GetRepeatedUint64Size(field), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (reader.GetRepeatedUint64(field, static_cast<uint32_t>(i)) != numbers[i]) {
      ADD_FAILURE() << "number " << i;
      break;
    }
  }
  EXPECT_EQ(reader.GetRepeatedUint64(field, static_cast<uint32_t>(numbers.size())), 0u);
  ASSERT_EQ(reader.GetRepeatedStringSize(field), strings.size());
  for (std::size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(reader.GetRepeatedString(field, static_cast<uint32_t>(i)), strings[i]);
}

constexpr uint32_t kFields[] = {1, 2, 15, 16, 62, 63, 64, 65, 1000, 2047, 2048, (1u << 29) - 1};
constexpr uint32_t kAbsent[] = {3, 61, 66, 999, 0xFFFFFFFFu};

TEST(PbFieldReaderLookupTest, RandomMessagesReadLikeAPlainList) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<Value> values;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      Value v;
      v.field = kFields[random() % std::size(kFields)];
      v.wire_type = static_cast<int>("0125"[random() % 4] - '0');
      v.number = (uint64_t{random()} << 32 | random()) >> (random() % 64);
      if (v.wire_type == 2) v.bytes = std::string(random() % 20, static_cast<char>('a' + i % 26));
      values.push_back(std::move(v));
    }
    // Half the messages are in ascending field order, as encoders write them.
    if (round % 2 == 0) SortAsStored(&values);
    const std::string bytes = EncodeFields(values);
    PbFieldReader reader;
    ASSERT_TRUE(reader.ParseFromArray(bytes.data(), bytes.size()));
    for (uint32_t field : kFields) ExpectField(reader, values, field);
    for (uint32_t field : kAbsent) ExpectField(reader, values, field);
  }
}

TEST(PbFieldReaderLookupTest, FieldsFarIntoALongMessage) {
  // 70,000 values of field 1 put the first values of the later fields beyond
  // 65,535 records from the start; field 2 also comes back out of order.
  std::vector<Value> values;
  values.push_back({5, 2, 0, "five"});
  for (uint64_t i = 0; i < 70000; ++i) values.push_back({1, 0, i, ""});
  values.push_back({2, 0, 20, ""});
  values.push_back({3, 2, 0, "three"});
  values.push_back({63, 0, 63, ""});
  values.push_back({3, 0, 33, ""});
  values.push_back({2, 0, 21, ""});
  values.push_back({100, 2, 0, "hundred"});
  for (bool in_order : {false, true}) {
    SCOPED_TRACE(in_order);
    if (in_order) SortAsStored(&values);
    const std::string bytes = EncodeFields(values);
    PbFieldReader reader;
    ASSERT_TRUE(reader.ParseFromArray(bytes.data(), bytes.size()));
    for (uint32_t field : {1u, 2u, 3u, 4u, 5u, 63u, 100u}) ExpectField(reader, values, field);
  }
}

}  // namespace
