// The sensitive-word bytes against layouts written by hand from the command
// and cache-file descriptions: the request, an answer page, the error field,
// damaged answers, the three cache layers, and a sealed cache file taken
// apart layer by layer with zlib and the cipher.
#include "core/services/words/sensitive_word_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/crypto/md5.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/services/words/sensitive_word_cache_file.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

// The size is passed along with the pointer, so zero bytes inside a body survive. Bodies that
// contain \x00 are built with an explicit length for the same reason: a bare literal would end at
// its first zero byte.
NQCopyOnWriteBuffer SensitiveWordCodecBytes(const std::string& bytes) { return NQCopyOnWriteBuffer(bytes.data(), bytes.size()); }

std::string SensitiveWordCodecText(const NQCopyOnWriteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.cdata()), buffer.size());
}

// A result without an error code reads as -1, which none of the tests expect, so a missing code
// can't pass for success.
int32_t Code(const base::Value& result) { return result.FindIntKey("error_code").value_or(-1); }

TEST(SensitiveWordCodecTest, RequestLayout) {
  std::unique_ptr<NQCopyOnWriteBuffer> body = SensitiveWordCodec().EncodeSensitiveWordRequest(5, "dev", 7);
  ASSERT_NE(body, nullptr);
  // Tags 0x08, 0x12 and 0x18 are fields 1, 2 and 3: version as a varint, device id with its
  // length, cursor as a varint. The literal is split before "dev" because d and e are hex digits
  // and would be taken into the \x03 escape.
  EXPECT_EQ(SensitiveWordCodecText(*body), std::string("\x08\x05\x12\x03" "dev" "\x18\x07", 9));
  // Version 0 and cursor 0 are written too.
  body = SensitiveWordCodec().EncodeSensitiveWordRequest(0, "", 0);
  EXPECT_EQ(SensitiveWordCodecText(*body), std::string("\x08\x00\x12\x00\x18\x00", 6));
}

TEST(SensitiveWordCodecTest, AnswerPage) {
  // Each nested length must equal the bytes after it: the first word's 0x0e is 2 + 2 + 5 + 2 + 3 =
  // 14. Changing a word means changing that length and the explicit string length too.
  const std::string page =
      std::string("\x0a\x01k", 3) +                                       // key "k"
      std::string("\x12\x06\x08\x01\x10\x00\x18\x01", 8) +                // scenes 1 and 3
      std::string("\x1a\x0e\x08\x2a\x10\x02\x1a\x03" "a.b" "\x20\x02\x2a\x01*", 16) +
      std::string("\x1a\x05\x08\x07\x1a\x01x", 7) +                       // no match type, no action
      std::string("\x1a\x10\x08\x03\x10\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01\x1a\x01y", 18) +
      std::string("\x20\x01\x28\x09\x38\x0b", 6);
  std::string key;
  bool last = false;
  // The mask and the word list start out non-empty to show that decoding adds to them, which lets
  // one pair of outputs collect several pages.
  uint64_t next = 0, version = 0, mask = 0x80;
  std::vector<SensitiveWordEntry> words{SensitiveWordEntry{99, 1, "kept", 1, ""}};
  base::Value result =
      SensitiveWordCodec().DecodeSensitiveWordResponse(SensitiveWordCodecBytes(page), &key, &last, &next, &version, &words, &mask);
  EXPECT_EQ(Code(result), 0);
  EXPECT_EQ(*result.FindStringKey("error_message"), "OK");
  EXPECT_EQ(key, "k");
  EXPECT_TRUE(last);
  EXPECT_EQ(next, 9u);
  EXPECT_EQ(version, 11u);
  // Scenes 1 and 3 set bits 0x1 and 0x4, and 0x80 | 0x05 = 0x85.
  EXPECT_EQ(mask, 0x85u);  // ORed into what was there
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[0].word, "kept");
  EXPECT_EQ(words[1], (SensitiveWordEntry{42, 2, "a.b", 2, "*"}));
  // Absent match type and action both read as 1. In the next word a match type that is present
  // stays as sent, even when negative: the ten-byte varint decodes to -1.
  EXPECT_EQ(words[2], (SensitiveWordEntry{7, 1, "x", 1, ""}));
  EXPECT_EQ(words[3], (SensitiveWordEntry{3, -1, "y", 1, ""}));
}

// Two kinds of failure are told apart: a code the server put in its error field is passed through,
// while bytes that can't be parsed, or no bytes at all, give 6001. The tag \xc2\x3e is 66 + 62 *
// 128 = 8002, that is field 1000 with wire type 2, and \xf6\xd4\x03 is 118 + 84 * 128 + 3 * 16384
// = 60022.
TEST(SensitiveWordCodecTest, ErrorsAndDamagedAnswers) {
  const struct {
    const char* name;
    std::string body;
    int32_t code;
  } cases[] = {
      {"server error 60022", std::string("\x0a\x01k\xc2\x3e\x0a\x08\xf6\xd4\x03\x12\x04gone", 16), 60022},
      {"error field with code 0", std::string("\xc2\x3e\x02\x08\x00\x0a\x01k", 8), 0},
      {"empty body", "", 6001},
      {"length past the end", std::string("\x0a\x05k", 3), 6001},
      {"truncated varint", std::string("\x20\xff", 2), 6001},
      {"start-group wire type", std::string("\x0b", 1), 6001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string key;
    bool last = false;
    uint64_t next = 0, version = 0, mask = 0;
    std::vector<SensitiveWordEntry> words;
    base::Value result = SensitiveWordCodec().DecodeSensitiveWordResponse(SensitiveWordCodecBytes(c.body), &key, &last, &next,
                                                                          &version, &words, &mask);
    EXPECT_EQ(Code(result), c.code);
    if (c.code == 60022) { EXPECT_EQ(*result.FindStringKey("error_message"), "gone"); }
    // The 60022 body carries key "k" ahead of its error field, so this also checks that a failed
    // answer hands out no key, even one that was readable.
    if (c.code != 0) { EXPECT_TRUE(key.empty()); }
  }
}

TEST(SensitiveWordCodecTest, CacheLayers) {
  SensitiveWordCodec codec;
  const std::vector<SensitiveWordEntry> words{SensitiveWordEntry{1, 1, "a", -1, ""}};
  std::unique_ptr<NQCopyOnWriteBuffer> list = codec.EncodeLocalSensitiveWordList(words);
  ASSERT_NE(list, nullptr);
  // An action of -1 takes ten varint bytes and the empty replacement is still written as \x2a\x00,
  // giving 7 + 11 + 2 = 20 (0x14) bytes for the entry.
  EXPECT_EQ(SensitiveWordCodecText(*list),
            std::string("\x0a\x14\x08\x01\x10\x01\x1a\x01" "a" "\x20\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01\x2a\x00",
                        22));
  std::vector<SensitiveWordEntry> decoded;
  ASSERT_TRUE(codec.DecodeLocalSensitiveWordList(*list, &decoded));
  EXPECT_EQ(decoded, words);
  // An empty list gives a null pointer rather than an empty buffer, so callers must check before
  // dereferencing.
  EXPECT_EQ(codec.EncodeLocalSensitiveWordList({}), nullptr);
  // The entry claims 0x30 = 48 bytes and none follow.
  EXPECT_FALSE(codec.DecodeLocalSensitiveWordList(SensitiveWordCodecBytes(std::string("\x0a\x30", 2)), &decoded));

  // The inner wrapper pairs the encoded list (field 1) with its digest (field 2). The codec only
  // stores the digest given to it: "D" is no real digest, yet it goes through both ways.
  std::unique_ptr<NQCopyOnWriteBuffer> inner = codec.EncodeLocalSensitiveWord(SensitiveWordCodecBytes("L"), "D");
  EXPECT_EQ(SensitiveWordCodecText(*inner), std::string("\x0a\x01L\x12\x01" "D", 6));
  NQCopyOnWriteBuffer inner_list;
  std::string digest;
  ASSERT_TRUE(codec.DecodeLocalSensitiveWord(*inner, &inner_list, &digest));
  EXPECT_EQ(SensitiveWordCodecText(inner_list), "L");
  EXPECT_EQ(digest, "D");

  std::unique_ptr<NQCopyOnWriteBuffer> outer = codec.EncodeLocalSensitiveWordEncrypted(SensitiveWordCodecBytes("E"), 9);
  EXPECT_EQ(SensitiveWordCodecText(*outer), std::string("\x0a\x01" "E\x10\x09", 5));
  NQCopyOnWriteBuffer encrypted;
  uint64_t version = 0;
  // Unlike the two decoders above, which return a bool, this one reports through an error code.
  EXPECT_EQ(Code(codec.DecodeLocalSensitiveWordEncrypted(*outer, &encrypted, &version)), 0);
  EXPECT_EQ(SensitiveWordCodecText(encrypted), "E");
  EXPECT_EQ(version, 9u);
  EXPECT_EQ(Code(codec.DecodeLocalSensitiveWordEncrypted(SensitiveWordCodecBytes("\x0a\x09"), &encrypted, &version)), 6001);
}

// A sealed file, opened by hand: outer wrapper, AES-128-CBC under the key
// and the default IV, zlib, inner wrapper with the digest of the list
// without its last byte.
TEST(SensitiveWordCodecTest, SealedFileLayers) {
  const std::string key = "0123456789abcdef";
  const std::vector<SensitiveWordEntry> words{SensitiveWordEntry{1, 1, "bad", 2, "***"},
                                              SensitiveWordEntry{2, 2, "b.d", 1, ""}};
  NQCopyOnWriteBuffer file = SensitiveWordCacheFile::Seal(words, key, 77);
  ASSERT_FALSE(file.empty());

  PbFieldReader outer;
  ASSERT_TRUE(outer.ParseFromArray(file.cdata(), file.size()));
  // The version lies outside the encrypted part, so it can be read without the key.
  EXPECT_EQ(outer.GetUint64(2), 77u);
  const std::string& encrypted = outer.GetString(1);
  // CBC works on whole 16-byte blocks, so any other size would mean the wrapper was read wrongly.
  ASSERT_EQ(encrypted.size() % 16, 0u);

  // Written out instead of read from KeySettings, so a changed default makes this test fail rather
  // than being followed unnoticed.
  uint8_t iv[16] = {0xf0, 0x21, 0xb0, 0x19, 0x71, 0x6d, 0xf8, 0x12, 0xdc, 0xd2, 0x87, 0x56, 0x47, 0x7a, 0x50, 0x1b};
  NQCopyOnWriteBuffer compressed;
  ASSERT_TRUE(AesCbcDecrypt(encrypted.data(), encrypted.size(), &compressed, key, iv));
  std::string inflated(4096, '\0');
  // Holds the room available on the way in and the inflated size on the way out. A word list that
  // inflates past 4096 bytes would make uncompress fail, so enlarge the buffer along with the
  // list.
  uLongf inflated_size = inflated.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflated_size, compressed.cdata(),
                       compressed.size()),
            Z_OK);
  inflated.resize(inflated_size);

  PbFieldReader inner;
  ASSERT_TRUE(inner.ParseFromArray(inflated.data(), inflated.size()));
  const std::string& list = inner.GetString(1);
  EXPECT_EQ(list, SensitiveWordCodecText(*SensitiveWordCodec().EncodeLocalSensitiveWordList(words)));
  std::string digest;
  // The list holds two entries here, so size() - 1 can't wrap around.
  ASSERT_TRUE(Md5Digest(list.data(), list.size() - 1, &digest));
  EXPECT_EQ(inner.GetString(2), digest);

  std::vector<SensitiveWordEntry> opened;
  // Open takes only the encrypted field, not the whole file; the outer wrapper has to be removed
  // first.
  ASSERT_TRUE(SensitiveWordCacheFile::Open(SensitiveWordCodecBytes(encrypted), key, &opened));
  EXPECT_EQ(opened, words);
  EXPECT_FALSE(SensitiveWordCacheFile::Open(SensitiveWordCodecBytes(encrypted), "fedcba9876543210", &opened));
  // The IV is a setting: a file sealed under another IV does not open.
  KeySettings::GetInstance().Set(KeyId::kSensitiveWordCacheIv, std::string(16, '\x01'));
  EXPECT_FALSE(SensitiveWordCacheFile::Open(SensitiveWordCodecBytes(encrypted), key, &opened));
  // KeySettings is shared by the whole process, so the default must be back before other tests
  // seal or open a file. The check above is an EXPECT, which lets this line run even when it
  // fails.
  KeySettings::GetInstance().Reset(KeyId::kSensitiveWordCacheIv);
  // Nothing to seal, or a key too short for the cipher: no file.
  EXPECT_TRUE(SensitiveWordCacheFile::Seal({}, key, 1).empty());
  EXPECT_TRUE(SensitiveWordCacheFile::Seal(words, "short", 1).empty());
}

}  // namespace
