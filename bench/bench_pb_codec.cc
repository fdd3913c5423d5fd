// The field codec against libprotobuf-lite generated code on the same
// message shapes, encode and decode: a message of 50 scalar and text fields,
// a list of 1,000 small records, and a 100 KB bytes field. Ratios are printed
// at the end (goal: within 1.5x of generated code).
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"
#include "bench_codec.pb.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

using nerova::bench::Blob;
using nerova::bench::Record;
using nerova::bench::RecordList;
using nerova::bench::Wide;

// Each message shape is filled by two parallel routines, one for PbFieldWriter and one for the
// generated class, using the same values. The encode loops time filling and serializing together.
// The decode loops start from bytes that PbFieldWriter produced once before timing, and both
// decoders parse those same bytes. They then fold what they read into a sum, so the field numbers
// and types used here must agree with the generated schema. The strings at the top are shared,
// read-only input to both sides.
const std::string kText = "a field value of 24 byte";
constexpr int kRecords = 1000;
// 100 * 1024 is 102,400 bytes, which still fits the uint32_t length that AddBytes is given below.
const std::string kBlob(100 * 1024, '\x5A');

// ByteSize must come first: SerializeToArray receives only a pointer and no capacity, so the
// string has to be at its full length before the write. Adding fields between the two calls would
// make the buffer too short.
std::string Serialize(const PbFieldWriter& w) {
  std::string out(w.ByteSize(), '\0');
  w.SerializeToArray(reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// The value follows from the field number n and repeats in groups of five: n << 40, -n, kText,
// true, n * 1000. Field 47, for example, is the second of its group and holds -47. Any change here
// must be made in the PbFieldWriter overload too, or the two encoders no longer do the same work.
void FillWide(Wide* m) {
  m->set_f1(1ull << 40);
  m->set_f2(-2);
  m->set_f3(kText);
  m->set_f4(true);
  m->set_f5(5000u);
  m->set_f6(6ull << 40);
  m->set_f7(-7);
  m->set_f8(kText);
  m->set_f9(true);
  m->set_f10(10000u);
  m->set_f11(11ull << 40);
  m->set_f12(-12);
  m->set_f13(kText);
  m->set_f14(true);
  m->set_f15(15000u);
  m->set_f16(16ull << 40);
  m->set_f17(-17);
  m->set_f18(kText);
  m->set_f19(true);
  m->set_f20(20000u);
  m->set_f21(21ull << 40);
  m->set_f22(-22);
  m->set_f23(kText);
  m->set_f24(true);
  m->set_f25(25000u);
  m->set_f26(26ull << 40);
  m->set_f27(-27);
  m->set_f28(kText);
  m->set_f29(true);
  m->set_f30(30000u);
  m->set_f31(31ull << 40);
  m->set_f32(-32);
  m->set_f33(kText);
  m->set_f34(true);
  m->set_f35(35000u);
  m->set_f36(36ull << 40);
  m->set_f37(-37);
  m->set_f38(kText);
  m->set_f39(true);
  m->set_f40(40000u);
  m->set_f41(41ull << 40);
  m->set_f42(-42);
  m->set_f43(kText);
  m->set_f44(true);
  m->set_f45(45000u);
  m->set_f46(46ull << 40);
  m->set_f47(-47);
  m->set_f48(kText);
  m->set_f49(true);
  m->set_f50(50000u);
}

// Here the field number is an explicit argument, so a wrong number compiles without complaint; the
// generated setters would reject an unknown name. In the protobuf wire format, numbers 1 to 15
// need a one-byte tag and 16 to 50 a two-byte tag, so the message covers both tag lengths.
void FillWide(PbFieldWriter* w) {
  w->AddUint64(1, 1ull << 40);
  w->AddInt32(2, -2);
  w->AddString(3, kText);
  w->AddBool(4, true);
  w->AddUint32(5, 5000u);
  w->AddUint64(6, 6ull << 40);
  w->AddInt32(7, -7);
  w->AddString(8, kText);
  w->AddBool(9, true);
  w->AddUint32(10, 10000u);
  w->AddUint64(11, 11ull << 40);
  w->AddInt32(12, -12);
  w->AddString(13, kText);
  w->AddBool(14, true);
  w->AddUint32(15, 15000u);
  w->AddUint64(16, 16ull << 40);
  w->AddInt32(17, -17);
  w->AddString(18, kText);
  w->AddBool(19, true);
  w->AddUint32(20, 20000u);
  w->AddUint64(21, 21ull << 40);
  w->AddInt32(22, -22);
  w->AddString(23, kText);
  w->AddBool(24, true);
  w->AddUint32(25, 25000u);
  w->AddUint64(26, 26ull << 40);
  w->AddInt32(27, -27);
  w->AddString(28, kText);
  w->AddBool(29, true);
  w->AddUint32(30, 30000u);
  w->AddUint64(31, 31ull << 40);
  w->AddInt32(32, -32);
  w->AddString(33, kText);
  w->AddBool(34, true);
  w->AddUint32(35, 35000u);
  w->AddUint64(36, 36ull << 40);
  w->AddInt32(37, -37);
  w->AddString(38, kText);
  w->AddBool(39, true);
  w->AddUint32(40, 40000u);
  w->AddUint64(41, 41ull << 40);
  w->AddInt32(42, -42);
  w->AddString(43, kText);
  w->AddBool(44, true);
  w->AddUint32(45, 45000u);
  w->AddUint64(46, 46ull << 40);
  w->AddInt32(47, -47);
  w->AddString(48, kText);
  w->AddBool(49, true);
  w->AddUint32(50, 50000u);
}

// Touches all fifty fields so that the cost of access is counted along with parsing. For the
// values set by FillWide the result is 235 * 2^40 + 275,005: the shifted values give 235 * 2^40,
// the negatives -245, the texts 240, the bools 10 and the uint32 fields 275,000.
uint64_t ReadWide(const Wide& m) {
  uint64_t sum = 0;
  sum += m.f1();
  // The cast sign-extends, so -2 becomes 2^64 - 2, and the unsigned addition wraps around, which
  // is well defined and amounts to subtracting 2.
  sum += static_cast<uint64_t>(m.f2());
  sum += m.f3().size();
  sum += m.f4();
  sum += m.f5();
  sum += m.f6();
  sum += static_cast<uint64_t>(m.f7());
  sum += m.f8().size();
  sum += m.f9();
  sum += m.f10();
  sum += m.f11();
  sum += static_cast<uint64_t>(m.f12());
  sum += m.f13().size();
  sum += m.f14();
  sum += m.f15();
  sum += m.f16();
  sum += static_cast<uint64_t>(m.f17());
  sum += m.f18().size();
  sum += m.f19();
  sum += m.f20();
  sum += m.f21();
  sum += static_cast<uint64_t>(m.f22());
  sum += m.f23().size();
  sum += m.f24();
  sum += m.f25();
  sum += m.f26();
  sum += static_cast<uint64_t>(m.f27());
  sum += m.f28().size();
  sum += m.f29();
  sum += m.f30();
  sum += m.f31();
  sum += static_cast<uint64_t>(m.f32());
  sum += m.f33().size();
  sum += m.f34();
  sum += m.f35();
  sum += m.f36();
  sum += static_cast<uint64_t>(m.f37());
  sum += m.f38().size();
  sum += m.f39();
  sum += m.f40();
  sum += m.f41();
  sum += static_cast<uint64_t>(m.f42());
  sum += m.f43().size();
  sum += m.f44();
  sum += m.f45();
  sum += m.f46();
  sum += static_cast<uint64_t>(m.f47());
  sum += m.f48().size();
  sum += m.f49();
  sum += m.f50();
  return sum;
}

// Must read the same fields as the overload for Wide, each with the getter that matches the Add
// call in FillWide. Work that the reader might put off until a field is requested is then inside
// the timed loop as well.
uint64_t ReadWide(const PbFieldReader& r) {
  uint64_t sum = 0;
  sum += r.GetUint64(1);
  sum += static_cast<uint64_t>(r.GetInt32(2));
  sum += r.GetString(3).size();
  sum += r.GetBool(4);
  sum += r.GetUint32(5);
  sum += r.GetUint64(6);
  sum += static_cast<uint64_t>(r.GetInt32(7));
  sum += r.GetString(8).size();
  sum += r.GetBool(9);
  sum += r.GetUint32(10);
  sum += r.GetUint64(11);
  sum += static_cast<uint64_t>(r.GetInt32(12));
  sum += r.GetString(13).size();
  sum += r.GetBool(14);
  sum += r.GetUint32(15);
  sum += r.GetUint64(16);
  sum += static_cast<uint64_t>(r.GetInt32(17));
  sum += r.GetString(18).size();
  sum += r.GetBool(19);
  sum += r.GetUint32(20);
  sum += r.GetUint64(21);
  sum += static_cast<uint64_t>(r.GetInt32(22));
  sum += r.GetString(23).size();
  sum += r.GetBool(24);
  sum += r.GetUint32(25);
  sum += r.GetUint64(26);
  sum += static_cast<uint64_t>(r.GetInt32(27));
  sum += r.GetString(28).size();
  sum += r.GetBool(29);
  sum += r.GetUint32(30);
  sum += r.GetUint64(31);
  sum += static_cast<uint64_t>(r.GetInt32(32));
  sum += r.GetString(33).size();
  sum += r.GetBool(34);
  sum += r.GetUint32(35);
  sum += r.GetUint64(36);
  sum += static_cast<uint64_t>(r.GetInt32(37));
  sum += r.GetString(38).size();
  sum += r.GetBool(39);
  sum += r.GetUint32(40);
  sum += r.GetUint64(41);
  sum += static_cast<uint64_t>(r.GetInt32(42));
  sum += r.GetString(43).size();
  sum += r.GetBool(44);
  sum += r.GetUint32(45);
  sum += r.GetUint64(46);
  sum += static_cast<uint64_t>(r.GetInt32(47));
  sum += r.GetString(48).size();
  sum += r.GetBool(49);
  sum += r.GetUint32(50);
  return sum;
}

// Names run from 8 bytes ("record-0") to 10 bytes ("record-999"), so the records are not all the
// same size.
std::string RecordName(int i) { return "record-" + std::to_string(i); }

void FillRecords(RecordList* m) {
  for (int i = 0; i < kRecords; ++i) {
    Record* r = m->add_records();
    // Record 10 gets id 1000010, name "record-10" and flags 10 & 7 = 2. The mask makes flags cycle
    // through 0 to 7.
    r->set_id(1000000 + i);
    r->set_name(RecordName(i));
    r->set_flags(i & 7);
  }
}

void FillRecords(PbFieldWriter* w) {
  for (int i = 0; i < kRecords; ++i) {
    // Calling AddMessage again with field number 1 adds another element of the repeated field. The
    // returned child is filled after it was added and is never handed back to w, so it must
    // already be tied to its parent at this point.
    auto r = w->AddMessage(1);
    r->AddUint64(1, 1000000 + i);
    r->AddString(2, RecordName(i));
    r->AddUint32(3, i & 7);
  }
}

// --- encode -----------------------------------------------------------------

void BM_EncodeWide_ours(benchmark::State& state) {
  for (auto _ : state) {
    // The writer is created anew in each iteration because the Add calls accumulate fields. Its
    // construction and destruction are therefore part of the measured time, as they are for the
    // generated message in the peer loop.
    PbFieldWriter w;
    FillWide(&w);
    benchmark::DoNotOptimize(IPbCodec::Encode(&w));
  }
}
BENCHMARK(BM_EncodeWide_ours)->Name("encode/wide50/ours");

void BM_EncodeWide_peer(benchmark::State& state) {
  for (auto _ : state) {
    Wide m;
    FillWide(&m);
    benchmark::DoNotOptimize(m.SerializeAsString());
  }
}
BENCHMARK(BM_EncodeWide_peer)->Name("encode/wide50/peer");

void BM_EncodeRecords_ours(benchmark::State& state) {
  for (auto _ : state) {
    PbFieldWriter w;
    FillRecords(&w);
    benchmark::DoNotOptimize(IPbCodec::Encode(&w));
  }
}
BENCHMARK(BM_EncodeRecords_ours)->Name("encode/records1000/ours");

void BM_EncodeRecords_peer(benchmark::State& state) {
  for (auto _ : state) {
    // A message kept across iterations would grow, since add_records appends: the second pass
    // would serialize 2,000 records instead of 1,000.
    RecordList m;
    FillRecords(&m);
    benchmark::DoNotOptimize(m.SerializeAsString());
  }
}
BENCHMARK(BM_EncodeRecords_peer)->Name("encode/records1000/peer");

void BM_EncodeBlob_ours(benchmark::State& state) {
  for (auto _ : state) {
    PbFieldWriter w;
    w.AddUint64(1, 7);
    // Field 1 is the id and field 2 the data, matching set_id and set_data in the peer benchmark.
    w.AddBytes(2, kBlob.data(), static_cast<uint32_t>(kBlob.size()));
    benchmark::DoNotOptimize(IPbCodec::Encode(&w));
  }
}
BENCHMARK(BM_EncodeBlob_ours)->Name("encode/bytes100k/ours");

void BM_EncodeBlob_peer(benchmark::State& state) {
  for (auto _ : state) {
    Blob m;
    m.set_id(7);
    m.set_data(kBlob);
    benchmark::DoNotOptimize(m.SerializeAsString());
  }
}
BENCHMARK(BM_EncodeBlob_peer)->Name("encode/bytes100k/peer");

// --- decode -----------------------------------------------------------------

template <typename Fill>
std::string Encoded(Fill fill) {
  // Runs before the timed loop, so building the input costs the decode figures nothing. The writer
  // can go away on return because Serialize hands back a separate string.
  PbFieldWriter w;
  fill(&w);
  return Serialize(w);
}

void BM_DecodeWide_ours(benchmark::State& state) {
  // The lambda is needed because FillWide is overloaded: its bare name would not let the compiler
  // deduce the template parameter of Encoded, while the lambda's parameter type picks the
  // PbFieldWriter version.
  std::string bytes = Encoded([](PbFieldWriter* w) { FillWide(w); });
  for (auto _ : state) {
    // A new reader per iteration keeps one pass from reusing the parsed state of another. The
    // input string is declared outside the loop and so outlives every reader.
    PbFieldReader r;
    r.ParseFromArray(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(ReadWide(r));
  }
}
BENCHMARK(BM_DecodeWide_ours)->Name("decode/wide50/ours");

void BM_DecodeWide_peer(benchmark::State& state) {
  // The input comes from PbFieldWriter here too, not from Wide, so both decoders face identical
  // bytes, including field order.
  std::string bytes = Encoded([](PbFieldWriter* w) { FillWide(w); });
  for (auto _ : state) {
    Wide m;
    m.ParseFromString(bytes);
    benchmark::DoNotOptimize(ReadWide(m));
  }
}
BENCHMARK(BM_DecodeWide_peer)->Name("decode/wide50/peer");

void BM_DecodeRecords_ours(benchmark::State& state) {
  std::string bytes = Encoded([](PbFieldWriter* w) { FillRecords(w); });
  for (auto _ : state) {
    PbFieldReader r;
    r.ParseFromArray(bytes.data(), bytes.size());
    uint64_t sum = 0;
    // The count comes from the parsed data and is 1,000 for this input. It is signed, while the
    // element index is unsigned, hence the cast below; i is never negative there.
    int n = r.GetRepeatedMessageSize(1);
    for (int i = 0; i < n; ++i) {
      auto rec = r.GetRepeatedMessage(1, static_cast<uint32_t>(i));
      // Record 10 adds 1000010 + 9 + 2 = 1000021. Over all records the sum is 1,000,512,890, the
      // same total the peer loop reaches.
      sum += rec->GetUint64(1) + rec->GetString(2).size() + rec->GetUint32(3);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DecodeRecords_ours)->Name("decode/records1000/ours");

void BM_DecodeRecords_peer(benchmark::State& state) {
  std::string bytes = Encoded([](PbFieldWriter* w) { FillRecords(w); });
  for (auto _ : state) {
    RecordList m;
    m.ParseFromString(bytes);
    uint64_t sum = 0;
    for (const Record& rec : m.records()) sum += rec.id() + rec.name().size() + rec.flags();
    // Without this use of the sum the compiler could discard the reads as dead code, and the loop
    // would time little more than the parse.
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DecodeRecords_peer)->Name("decode/records1000/peer");

void BM_DecodeBlob_ours(benchmark::State& state) {
  std::string bytes = Encoded([](PbFieldWriter* w) {
    w->AddUint64(1, 7);
    w->AddBytes(2, kBlob.data(), static_cast<uint32_t>(kBlob.size()));
  });
  for (auto _ : state) {
    PbFieldReader r;
    r.ParseFromArray(bytes.data(), bytes.size());
    // GetString can read a field written by AddBytes because strings and bytes share the
    // length-delimited wire type. The sum is 7 + 102,400 = 102,407.
    benchmark::DoNotOptimize(r.GetUint64(1) + r.GetString(2).size());
  }
}
BENCHMARK(BM_DecodeBlob_ours)->Name("decode/bytes100k/ours");

void BM_DecodeBlob_peer(benchmark::State& state) {
  std::string bytes = Encoded([](PbFieldWriter* w) {
    w->AddUint64(1, 7);
    w->AddBytes(2, kBlob.data(), static_cast<uint32_t>(kBlob.size()));
  });
  for (auto _ : state) {
    Blob m;
    m.ParseFromString(bytes);
    // Only the size of the data is taken, not its contents, as in the loop above, so neither side
    // pays for a scan of the 100 KB.
    benchmark::DoNotOptimize(m.id() + m.data().size());
  }
}
BENCHMARK(BM_DecodeBlob_peer)->Name("decode/bytes100k/peer");

}  // namespace

// The BENCHMARK registrations and the shared strings are initialized at namespace scope before
// main begins, so the benchmark functions find both ready when they run.
int main(int argc, char** argv) { return nerova::bench::RunWithRatios(argc, argv); }
