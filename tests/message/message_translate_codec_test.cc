// The translation and speech bodies against bytes written by hand from
// their layouts, and their answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/translate/message_translate_codec.h"
#include "core/message/translate/message_voice_recognition_codec.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::WrittenBytes;

// An empty source language leaves field 2 out altogether, while "zh" puts it between the texts and
// the target. The comparison is byte for byte, so the order of the fields counts too. The tiny ID
// 10001 takes two varint bytes: 0x91 carries the low seven bits, 17, and 0x4e is 78, so 78 * 128 +
// 17 = 10001.
TEST(MessageTranslateCodecTest, BatchRequestWritesTheSourceLanguageOnlyWhenGiven) {
  EXPECT_EQ(WrittenBytes(MessageTranslateCodec::EncodeBatchTranslateRequest({"hi", "yo"}, "", "en", 7, 10001)),
            LiteralBytes("\x0a\x02hi\x0a\x02yo"  // 1 texts in order
                "\x1a\x02" "en"          // 3 target
                "\x20\x07"              // 4 SDK app ID
                "\x28\x91\x4e"));       // 5 tiny ID
  EXPECT_EQ(WrittenBytes(MessageTranslateCodec::EncodeBatchTranslateRequest({"hi"}, "zh", "en", 7, 10001)),
            LiteralBytes("\x0a\x02hi\x12\x02zh\x1a\x02" "en\x20\x07\x28\x91\x4e"));
}

TEST(MessageTranslateCodecTest, BatchAnswerDropsEmptyTranslations) {
  std::vector<std::string> translations;
  // The result in field 1 holds code 0 and no text, so "OK" comes from the decoder. Of the three
  // translations "a", empty and "b", the empty one goes, so an index in the output need not match
  // the one in the answer. The literals are split before "a" and "b" because a hex escape would
  // take those letters as further digits.
  TranslateResult ok = MessageTranslateCodec::DecodeBatchTranslateResponse(
      AnswerBuffer(LiteralBytes("\x0a\x02\x08\x00\x12\x01" "a\x12\x00\x12\x01" "b\x2a\x01r")), &translations);
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.message, "OK");
  EXPECT_EQ(translations, (std::vector<std::string>{"a", "b"}));

  translations.clear();
  // A translation follows the refusal, yet the list stays empty: a nonzero code wins over any
  // content sent with it.
  TranslateResult refused = MessageTranslateCodec::DecodeBatchTranslateResponse(
      AnswerBuffer(LiteralBytes("\x0a\x07\x08\x07\x12\x03" "bad\x12\x01" "a")), &translations);
  EXPECT_EQ(refused.code, 7);
  EXPECT_EQ(refused.message, "bad");
  EXPECT_TRUE(translations.empty());
  // Field 2 claims five bytes but only one is there, so the code is the decoder's own 6001.
  EXPECT_EQ(MessageTranslateCodec::DecodeBatchTranslateResponse(AnswerBuffer(LiteralBytes("\x12\x05" "a")), &translations).code,
            6001);
}

// Unlike the batch request's source language, an empty language is still written here, as a field
// of length 0.
TEST(MessageVoiceRecognitionCodecTest, RequestWritesTheFormatLast) {
  // 28 bytes of URL; the format is its extension without the query.
  const std::string url = "https://h/a/voice.m4a?sign=x";
  EXPECT_EQ(WrittenBytes(MessageVoiceRecognitionCodec::EncodeVoiceRecognitionRequest(url, "", 7)),
            LiteralBytes("\x0a\x00"                                 // 1 language, written empty
                "\x10\x00"                                 // 2 always 0
                "\x22\x1c" "https://h/a/voice.m4a?sign=x"  // 4 URL unchanged
                "\x28\x07"                                 // 5 SDK app ID
                "\x1a\x03" "m4a"));                        // 3 format
}

// The query has to go before the last slash or dot is looked for: in "voice.m4a?sign=ab/cd" the
// last slash would otherwise leave "cd" and no format, and "?v=1.5" would give "5".
TEST(MessageVoiceRecognitionCodecTest, FormatComesFromTheLastSegmentOfTheUrl) {
  const struct {
    const char* url;
    const char* format;
  } cases[] = {
      {"https://h/a/voice.m4a?sign=x", "m4a"},
      {"https://h/a/voice.silk", "silk"},
      {"https://h/a/voice", ""},
      {"https://h.example/a.b/voice", ""},
      {"https://h/a/voice.?x", ""},
      // The query is no part of the file name, whatever dots or slashes it
      // holds.
      {"https://h/a/voice.m4a?v=1.5", "m4a"},
      {"https://h/a/voice.m4a?sign=ab/cd", "m4a"},
      {"https://h/a/voice?host=cos.example", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageVoiceRecognitionCodec::GetSoundFormat(c.url), c.format) << c.url;
}

TEST(MessageVoiceRecognitionCodecTest, AnswerGivesTheTextOrTheRefusal) {
  std::string text;
  TranslateResult ok = MessageVoiceRecognitionCodec::DecodeVoiceRecognitionResponse(
      AnswerBuffer(LiteralBytes("\x0a\x02\x08\x00\x12\x05hello\x1a\x01r")), &text);
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(text, "hello");
  text.clear();
  // The five-byte result holds code 9 and the text "x"; the "hello" after it must not reach the
  // caller.
  TranslateResult refused = MessageVoiceRecognitionCodec::DecodeVoiceRecognitionResponse(
      AnswerBuffer(LiteralBytes("\x0a\x05\x08\x09\x12\x01x\x12\x05hello")), &text);
  EXPECT_EQ(refused.code, 9);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(MessageVoiceRecognitionCodec::DecodeVoiceRecognitionResponse(AnswerBuffer(LiteralBytes("\x12\x09")), &text).code, 6001);
}

}  // namespace
