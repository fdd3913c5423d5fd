// The receive-option bodies against their byte layouts (written by hand),
// the stored per-peer list, and the global option's records.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>

#include "core/relationship/option/all_receive_message_option.h"
#include "core/relationship/option/receive_message_option_codec.h"

namespace {

using ReceiveMessageOptionCodecCodec = ReceiveMessageOptionCodec;

// Takes ints, not chars, so that bytes above 127 such as 0x91 can stand in a brace list: where
// char is signed they would be a narrowing error. Appending one by one also keeps zero bytes,
// which a C string would end at.
std::string ReceiveMessageOptionCodecBytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// A null buffer becomes a readable text, so a failed encoding shows up as an ordinary mismatch
// instead of a null dereference. The size is passed along, so zero bytes inside the body are
// compared too.
std::string ReceiveMessageOptionCodecOf(const std::unique_ptr<im::basic::NQCopyOnWriteBuffer>& buffer) {
  if (!buffer) return "<null>";
  return std::string(reinterpret_cast<const char*>(buffer->cdata()), buffer->size());
}

im::basic::NQCopyOnWriteBuffer ReceiveMessageOptionCodecBuffer(const std::string& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

// A missing code reads as -1, so an answer without one can't be taken for success, which is 0.
int64_t ReceiveMessageOptionCodecCodeOf(const base::Value& result) { return result.FindInt64Key("uint32_code").value_or(-1); }
std::string ReceiveMessageOptionCodecTextOf(const base::Value& result) {
  const std::string* text = result.FindStringKey("bytes_err_msg");
  return text ? *text : "<none>";
}

// Each leading byte is field number * 8 + wire type: 0x08, 0x10, 0x18 and 0x20 are the numbers 1
// to 4 as varints. Any change to a field number, the order or the option mapping changes these
// bytes.
TEST(ReceiveMessageOptionCodecTest, RequestBodiesMatchTheirLayouts) {
  // Tiny IDs 10001..10003 are the varints 91 4E, 92 4E, 93 4E.
  EXPECT_EQ(ReceiveMessageOptionCodecOf(ReceiveMessageOptionCodecCodec::EncodeGetMessageReceiveOptionRequest(10001, 5)), ReceiveMessageOptionCodecBytes({0x08, 0x91, 0x4E, 0x10, 0x05}));
  // Peers in ascending order; the option goes as the server value (option - 1).
  EXPECT_EQ(ReceiveMessageOptionCodecOf(ReceiveMessageOptionCodecCodec::EncodeSetUserReceiveMessageOptionRequest(10001, {10003, 10002}, 2)),
            ReceiveMessageOptionCodecBytes({0x08, 0x91, 0x4E, 0x10, 0x92, 0x4E, 0x10, 0x93, 0x4E, 0x18, 0x01}));
  // An option the server does not know goes as 4294967295.
  EXPECT_EQ(ReceiveMessageOptionCodecOf(ReceiveMessageOptionCodecCodec::EncodeSetUserReceiveMessageOptionRequest(10001, {10002}, 5)),
            ReceiveMessageOptionCodecBytes({0x08, 0x91, 0x4E, 0x10, 0x92, 0x4E, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
  // The end time is above 127 on purpose: 200 = 1 * 128 + 72 takes two bytes, C8 01, while 100
  // fits in one, 64. Option 3 goes out as 2, the same shift by one as for peers.
  ReceiveMessageOptionCodecCodec::AllOption all;
  all.start_time = 100;
  all.end_time = 200;
  all.is_repeated = true;
  all.receive_option = 3;
  // The request numbers start, end, repeat and option 1 to 4. The answer decoded further down has
  // the same values in fields 3 to 6, so the two layouts can't share one table.
  EXPECT_EQ(ReceiveMessageOptionCodecOf(ReceiveMessageOptionCodecCodec::EncodeSetAllReceiveMessageOptionRequest(all)),
            ReceiveMessageOptionCodecBytes({0x08, 0x64, 0x10, 0xC8, 0x01, 0x18, 0x01, 0x20, 0x02}));
  EXPECT_EQ(ReceiveMessageOptionCodecOf(ReceiveMessageOptionCodecCodec::EncodeGetAllReceiveMessageOptionRequest(10001)), ReceiveMessageOptionCodecBytes({0x08, 0x91, 0x4E}));
}

// Covers the decoders in three steps: one mixed peer answer, a table of status outcomes, then the
// values of the global option.
TEST(ReceiveMessageOptionCodecTest, AnswersGiveOptionsAndStatus) {
  uint32_t sequence = 0;
  std::map<uint64_t, int32_t> options;
  // Result ok, sequence 7, bob 2 then bob again (first wins), carol with an
  // unknown server value (reads as 0), and an entry that does not parse.
  const std::string body = ReceiveMessageOptionCodecBytes({0x0A, 0x02, 0x08, 0x00, 0x10, 0x07}) +
                           ReceiveMessageOptionCodecBytes({0x1A, 0x05, 0x08, 0x92, 0x4E, 0x10, 0x01}) +
                           ReceiveMessageOptionCodecBytes({0x1A, 0x05, 0x08, 0x92, 0x4E, 0x10, 0x02}) +
                           ReceiveMessageOptionCodecBytes({0x1A, 0x05, 0x08, 0x93, 0x4E, 0x10, 0x09}) + ReceiveMessageOptionCodecBytes({0x1A, 0x01, 0xFF});
  // The result is nested in field 1, the sequence is field 2 and each peer is an entry in field 3.
  // The last entry has a correct length of 1 but holds only FF, an unfinished varint, so the outer
  // body still parses and that entry alone is dropped.
  base::Value result = ReceiveMessageOptionCodecCodec::DecodeGetMessageReceiveOptionResponse(ReceiveMessageOptionCodecBuffer(body), &sequence, &options);
  EXPECT_EQ(ReceiveMessageOptionCodecCodeOf(result), 0);
  EXPECT_EQ(ReceiveMessageOptionCodecTextOf(result), "OK");
  EXPECT_EQ(sequence, 7u);
  // Comparing the whole map also shows that the broken entry added no key. Server value 1 reads as
  // 2; bob's second entry, server value 2, would have made it 3.
  EXPECT_EQ(options, (std::map<uint64_t, int32_t>{{10002, 2}, {10003, 0}}));

  struct OptionCase {
    const char* name;
    // A std::function lets the static decoders and the lambdas that hide extra output parameters
    // share one table.
    std::function<base::Value(const im::basic::NQCopyOnWriteBuffer&)> decode;
    std::string body;
    int64_t code;
    std::string text;
  };
  // The table checks only code and text, so the sequence and options go into locals that are
  // dropped.
  auto get = [](const im::basic::NQCopyOnWriteBuffer& b) {
    uint32_t s = 0;
    std::map<uint64_t, int32_t> o;
    return ReceiveMessageOptionCodecCodec::DecodeGetMessageReceiveOptionResponse(b, &s, &o);
  };
  auto get_all = [](const im::basic::NQCopyOnWriteBuffer& b) {
    ReceiveMessageOptionCodecCodec::AllOption o;
    return ReceiveMessageOptionCodecCodec::DecodeGetAllReceiveMessageOptionResponse(b, &o);
  };
  // Peer answers nest code and text in field 1 (0A 05 around 08 0F 12 01 'e' gives 15 and "e"),
  // while the answers about the global option carry them at the top level (08 07 12 01 'x' gives 7
  // and "x"). The cut row announces five bytes and has one, so parsing fails and yields 6001.
  const OptionCase cases[] = {
      {"peer error", get, ReceiveMessageOptionCodecBytes({0x0A, 0x05, 0x08, 0x0F, 0x12, 0x01, 'e'}), 15, "e"},
      {"peer unparsable", get, ReceiveMessageOptionCodecBytes({0xFF}), 6001, "decode response failed"},
      {"set peer error", ReceiveMessageOptionCodecCodec::DecodeSetUserReceiveMessageOptionResponse, ReceiveMessageOptionCodecBytes({0x0A, 0x02, 0x08, 0x03}), 3, ""},
      {"set peer empty", ReceiveMessageOptionCodecCodec::DecodeSetUserReceiveMessageOptionResponse, "", 0, "OK"},
      {"set all error", ReceiveMessageOptionCodecCodec::DecodeSetAllReceiveMessageOptionResponse, ReceiveMessageOptionCodecBytes({0x08, 0x07, 0x12, 0x01, 'x'}), 7, "x"},
      {"set all cut", ReceiveMessageOptionCodecCodec::DecodeSetAllReceiveMessageOptionResponse, ReceiveMessageOptionCodecBytes({0x12, 0x05, 'x'}), 6001,
       "decode response failed"},
      {"get all error", get_all, ReceiveMessageOptionCodecBytes({0x08, 0x09}), 9, ""},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name tells
  // which row it was.
  for (const OptionCase& c : cases) {
    base::Value r = c.decode(ReceiveMessageOptionCodecBuffer(c.body));
    EXPECT_EQ(ReceiveMessageOptionCodecCodeOf(r), c.code) << c.name;
    EXPECT_EQ(ReceiveMessageOptionCodecTextOf(r), c.text) << c.name;
  }

  ReceiveMessageOptionCodecCodec::AllOption all;
  // Field 1 is the code, then 3 is start (0x64 = 100), 4 is end (C8 01 = 200), 5 is repeat and 6
  // is the server option, where 2 reads back as 3.
  result = ReceiveMessageOptionCodecCodec::DecodeGetAllReceiveMessageOptionResponse(
      ReceiveMessageOptionCodecBuffer(ReceiveMessageOptionCodecBytes({0x08, 0x00, 0x18, 0x64, 0x20, 0xC8, 0x01, 0x28, 0x01, 0x30, 0x02})), &all);
  EXPECT_EQ(ReceiveMessageOptionCodecCodeOf(result), 0);
  EXPECT_EQ(all.start_time, 100u);
  EXPECT_EQ(all.end_time, 200u);
  EXPECT_TRUE(all.is_repeated);
  EXPECT_EQ(all.receive_option, 3);
  // Only 1 means repeated.
  ReceiveMessageOptionCodecCodec::DecodeGetAllReceiveMessageOptionResponse(ReceiveMessageOptionCodecBuffer(ReceiveMessageOptionCodecBytes({0x28, 0x02})), &all);
  // The record still held true from the answer before, so this also proves that the decoder
  // overwrites the flag instead of leaving it.
  EXPECT_FALSE(all.is_repeated);
}

TEST(ReceiveMessageOptionCodecTest, StoredListRoundTripsAndFallsBackToEmpty) {
  // The map sorts its keys, so "al" is written before "bob" whatever the order here. That makes
  // the stored bytes predictable.
  const std::map<std::string, im::MessageReceiveOption> options = {
      {"bob", im::kMessageReceiveOptionNotReceive}, {"al", im::kMessageReceiveOptionReceiveWithoutOfflinePush}};
  const std::string stored = ReceiveMessageOptionCodecCodec::EncodeMessageReceiveOption(options);
  // Each entry is a field 1 with its length: "al" takes 2 + 2 bytes for the name and 2 for the
  // option, so 6; "bob" takes 7.
  EXPECT_EQ(stored, ReceiveMessageOptionCodecBytes({0x0A, 0x06, 0x0A, 0x02, 'a', 'l', 0x10, 0x03, 0x0A, 0x07, 0x0A, 0x03, 'b', 'o', 'b', 0x10,
                           0x02}));
  EXPECT_EQ(ReceiveMessageOptionCodecCodec::DecodeMessageReceiveOption(stored), options);
  EXPECT_EQ(ReceiveMessageOptionCodecCodec::EncodeMessageReceiveOption({}), "");
  EXPECT_TRUE(ReceiveMessageOptionCodecCodec::DecodeMessageReceiveOption("").empty());
  // A lone FF is an unfinished varint; unreadable storage gives an empty map, and the caller gets
  // no error.
  EXPECT_TRUE(ReceiveMessageOptionCodecCodec::DecodeMessageReceiveOption(ReceiveMessageOptionCodecBytes({0xFF})).empty());
  // A repeated user keeps its first option.
  const std::string twice = ReceiveMessageOptionCodecBytes({0x0A, 0x05, 0x0A, 0x01, 'a', 0x10, 0x02, 0x0A, 0x05, 0x0A, 0x01, 'a', 0x10, 0x03});
  // The entries hold 2 and then 3 for the same user, so a decoder that let the last one win would
  // fail here.
  EXPECT_EQ(ReceiveMessageOptionCodecCodec::DecodeMessageReceiveOption(twice).at("a"), im::kMessageReceiveOptionNotReceive);

  // Past 10240 bytes the list is stored empty.
  std::map<std::string, im::MessageReceiveOption> many;
  // The prefix has 20 characters and the numbers add 1690 digits over 600 users, so the names
  // alone take 13690 bytes, past the limit before any field overhead.
  for (int i = 0; i < 600; ++i) many["user-with-a-long-id-" + std::to_string(i)] = im::kMessageReceiveOptionNotReceive;
  EXPECT_EQ(ReceiveMessageOptionCodecCodec::EncodeMessageReceiveOption(many), "");
}

TEST(ReceiveMessageOptionCodecTest, GlobalOptionRecordsAndEquality) {
  const AllReceiveMessageOption daily = AllReceiveMessageOption::FromTimeOfDay(3, 22, 0, 0, 28800);
  EXPECT_TRUE(daily.is_repeated);
  // The period runs from 22:00 for eight hours, past midnight, so the end must be counted from the
  // start and not be placed on the same day.
  EXPECT_EQ(daily.end_time - daily.start_time, 28800u);
  const time_t start = static_cast<time_t>(daily.start_time);
  struct tm local;
  // The hour is read back in local time, so the check holds in whatever time zone the test runs.
  localtime_r(&start, &local);
  EXPECT_EQ(local.tm_hour, 22);
  EXPECT_EQ(local.tm_min, 0);

  const AllReceiveMessageOption once = AllReceiveMessageOption::FromTimeStamps(3, 1700000000, 1700003600, false);
  EXPECT_EQ(once.duration, 3600u);
  // An end before the start gives a duration of 0; plain unsigned subtraction would wrap to
  // 4294967196.
  EXPECT_EQ(AllReceiveMessageOption::FromTimeStamps(3, 200, 100, false).duration, 0u);
  // A daily period too long for the wire ends at its last time stamp, never
  // before it starts.
  const AllReceiveMessageOption for_ever = AllReceiveMessageOption::FromTimeOfDay(3, 22, 0, 0, UINT32_MAX);
  // Adding UINT32_MAX to the start in 32 bits would wrap to one second before it. The end is
  // capped instead, while the duration keeps the value asked for.
  EXPECT_EQ(for_ever.end_time, UINT32_MAX);
  EXPECT_EQ(for_ever.duration, UINT32_MAX);

  // The same time of day and duration, or the same time stamps, is equal.
  AllReceiveMessageOption other_day = daily;
  // Both ends move by one day, so the duration stays 28800 and only the date differs, which
  // equality ignores for a repeated period.
  other_day.start_time += 86400;
  other_day.end_time += 86400;
  EXPECT_TRUE(other_day == daily);
  // This copy and the next change a single field of the daily option, so each inequality can come
  // from that field alone.
  AllReceiveMessageOption other_option = daily;
  other_option.receive_option = 1;
  EXPECT_FALSE(other_option == daily);
  AllReceiveMessageOption not_repeated = daily;
  not_repeated.is_repeated = false;
  EXPECT_FALSE(not_repeated == daily);
  // Same start, but 7200 seconds against 3600.
  EXPECT_FALSE(once == AllReceiveMessageOption::FromTimeStamps(3, 1700000000, 1700007200, false));
  // A one-time period the next day has the same time of day, yet is another.
  EXPECT_FALSE(once == AllReceiveMessageOption::FromTimeStamps(3, 1700086400, 1700090000, false));
  EXPECT_TRUE(AllReceiveMessageOption() == AllReceiveMessageOption());
}

}  // namespace
