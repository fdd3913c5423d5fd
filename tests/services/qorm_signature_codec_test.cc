// The signature bodies checked against byte layouts written out by hand from
// the field tables, and the answers read from hand-written bytes, damaged
// ones included.
#include "core/services/qorm/qorm_signature_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "core/services/qorm/file_downloader.h"
#include "core/services/qorm/qorm_signature_info.h"
#include "core/services/qorm/transfer_speed.h"

namespace {

using namespace std::string_literals;
using im::basic::NQCopyOnWriteBuffer;

// A missing buffer becomes a visible text, so a failed encode shows up as a mismatch instead of a
// null dereference. The explicit size keeps zero bytes.
std::string Text(const std::unique_ptr<NQCopyOnWriteBuffer>& buffer) {
  if (!buffer) return "<null>";
  return std::string(reinterpret_cast<const char*>(buffer->cdata()), buffer->size());
}

// The length comes from the string, so a body with a zero byte needs a literal with the s suffix;
// a plain literal would end at the first zero.
NQCopyOnWriteBuffer Bytes(const std::string& bytes) { return NQCopyOnWriteBuffer(bytes.data(), bytes.size()); }

// The literals are split after a length byte because a hex escape takes in every hex digit that
// follows: the "a" of "alice" would otherwise become part of the escape.
TEST(QormSignatureCodecTest, RequestBodiesMatchTheirLayouts) {
  QormSignatureCodec codec;
  QormSignatureCodec::UploadRequest upload;
  upload.platform = 3;
  upload.app_id = 7;
  upload.user_id = "alice";
  upload.group_flag = 1;
  upload.file_kind = 1;
  upload.file_name = "f.jpg";
  // 1 platform, 2 app id, 3 user, 4 zero, 5 empty region, 6 group flag + 1,
  // no 7 without an extension, 8 { 1 = 1, 2 kind, 3 name }.
  EXPECT_EQ(Text(codec.EncodeUploadSignatureRequest(upload)),
            ("\x08\x03\x10\x07\x1a\x05" "alice" "\x20\x00\x2a\x00\x30\x02"
                        "\x42\x0b\x08\x01\x10\x01\x1a\x05" "f.jpg"s));
  // Field 7 now appears, with length 0x10 for the 16 characters, and field 5 changes from an empty
  // string to "sh". Field 8 keeps its length 0x0b: 2 + 2 + 2 bytes and the 5 of "f.jpg".
  upload.domain_extension = "MTI3LjAuMC4xOjgw";
  upload.save_region = "sh";
  EXPECT_EQ(Text(codec.EncodeUploadSignatureRequest(upload)),
            ("\x08\x03\x10\x07\x1a\x05" "alice" "\x20\x00\x2a\x02" "sh" "\x30\x02"
                        "\x3a\x10" "MTI3LjAuMC4xOjgw" "\x42\x0b\x08\x01\x10\x01\x1a\x05" "f.jpg"s));

  QormSignatureCodec::DownloadRequest download;
  download.platform = 3;
  download.app_id = 7;
  // As a varint this is 80 e2 cf aa 06, seven bits to a byte with the lowest first.
  download.server_time_seconds = 1700000000;
  download.user_id = "alice";
  download.url = "http://h/x";
  // Field 1 is always 2 here and field 5 is written although it is zero; neither is set through
  // the request. The caller's values fill fields 2, 3, 4, 6 and 7.
  EXPECT_EQ(Text(codec.EncodeDownloadSignatureRequest(download)),
            ("\x08\x02\x10\x03\x18\x07\x20\x80\xe2\xcf\xaa\x06\x28\x00\x32\x05" "alice"
                        "\x3a\x0a" "http://h/x"s));
  EXPECT_EQ(Text(codec.EncodeDownloadRecommendIPRequest("qorm.example")), std::string("\x0a\x0c" "qorm.example"));
  EXPECT_EQ(Text(codec.EncodeImageInfoRequest("http://h/x")), std::string("\x0a\x0a" "http://h/x"));
}

TEST(QormSignatureCodecTest, UploadSignatureAnswers) {
  // code 0, recommended IP, the file with one image of type 4 and a width
  // beyond 16 bits.
  const std::string image = ("\x08\x04\x12\x01" "i" "\x18\xf0\xa2\x04\x20\x02\x2a\x03" "png"s);
  // One char is a whole length varint only below 128. The image takes 16 bytes and the file 28, so
  // the casts hold; a longer sample would need a real varint.
  const std::string file = ("\x08\x2a\x10\x01\x1a\x01" "u" "\x22\x01" "d" "\x2a"s) +
                           static_cast<char>(image.size()) + image;
  const std::string full = ("\x08\x00\x1a\x07" "1.2.3.4" "\x22"s) + static_cast<char>(file.size()) + file;
  QormSignatureCodec codec;
  // Starts at -1 so that the 0 checked below must have been written by the decoder.
  int32_t code = -1;
  std::string message;
  QormSignatureInfo info;
  ASSERT_TRUE(codec.DecodeUploadSignatureResponse(Bytes(full), &code, &message, &info));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(info.recommend_ip, "1.2.3.4");
  EXPECT_EQ(info.file_id, 42u);
  EXPECT_EQ(info.already_exist, 1u);
  EXPECT_EQ(info.upload_url, "u");
  EXPECT_EQ(info.download_url, "d");
  ASSERT_EQ(info.images.size(), 1u);
  EXPECT_EQ(info.images[0].image_type, 4u);
  // The bytes f0 a2 04 are 112 + 34 * 128 + 4 * 16384 = 70000. Cut to 16 bits it would read 4464.
  EXPECT_EQ(info.images[0].width, 70000u);
  EXPECT_EQ(info.images[0].height, 2u);
  EXPECT_EQ(info.images[0].format, "png");
  // A type outside 1 to 3 has no name in the text form.
  EXPECT_NE(info.ToString().find("image_type:, image_url:"), std::string::npos) << info.ToString();

  struct Case {
    std::string body;
    bool decoded;
    int32_t code;
    const char* message;
    // Zero in every row, even the one whose body carries the file with id 42, because a failure
    // code keeps the file from being read.
    uint32_t file_id;
  };
  const Case cases[] = {
      // Code 0 and no field 4: an empty record.
      {("\x08\x00"s), true, 0, "", 0},
      // Every field at its default: the empty body.
      {"", true, 0, "", 0},
      // A failure: the file is not read.
      {("\x08\x05\x12\x04" "busy"s) + "\x22" + static_cast<char>(file.size()) + file, true, 5, "busy", 0},
      // Cut inside a varint, and a length past the end.
      {"\x08", false, 6001, "decode upload signature response failed", 0},
      {"\x12\x09" "ab", false, 6001, "decode upload signature response failed", 0},
  };
  for (const Case& c : cases) {
    // A new record for each row, so a field left over from an earlier answer cannot hide a wrong
    // decode. The code and message variables are shared and must be set by each call.
    QormSignatureInfo read;
    ASSERT_EQ(codec.DecodeUploadSignatureResponse(Bytes(c.body), &code, &message, &read), c.decoded) << c.message;
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(read.file_id, c.file_id);
    EXPECT_TRUE(read.upload_url.empty());
  }
}

TEST(QormSignatureCodecTest, OtherAnswers) {
  QormSignatureCodec codec;
  // Without field 1 the code counts as 0, and the decoder supplies the message "OK" itself.
  base::Value signed_url = codec.DecodeDownloadSignatureResponse(Bytes(("\x1a\x03" "u?x"s)));
  EXPECT_EQ(signed_url.FindIntKey("error_code"), 0);
  EXPECT_EQ(*signed_url.FindStringKey("error_message"), "OK");
  EXPECT_EQ(*signed_url.FindStringKey("signed_url"), "u?x");
  // The body does hold a URL in field 3, but with code 9 the signed_url key is left out
  // altogether, so the lookup gives null.
  base::Value refused = codec.DecodeDownloadSignatureResponse(Bytes(("\x08\x09\x12\x02" "no\x1a\x01" "u"s)));
  EXPECT_EQ(refused.FindIntKey("error_code"), 9);
  EXPECT_EQ(*refused.FindStringKey("error_message"), "no");
  EXPECT_EQ(refused.FindStringKey("signed_url"), nullptr);
  // The length says 5 and one byte follows. The decoder's own code and message take the place of
  // the server's.
  base::Value broken = codec.DecodeDownloadSignatureResponse(Bytes("\x1a\x05u"));
  EXPECT_EQ(broken.FindIntKey("error_code"), 6001);
  EXPECT_EQ(*broken.FindStringKey("error_message"), "decode response failed");

  int32_t code = -1;
  std::string message;
  std::string ip;
  ASSERT_TRUE(codec.DecodeDownloadRecommendIPResponse(Bytes(("\x08\x00\x1a\x03" "1.1"s)), &code, &message,
                                                      &ip));
  EXPECT_EQ(ip, "1.1");
  // A tag with no length after it. The code was 0 from the call before, so 6001 shows that the
  // failure overwrites it.
  EXPECT_FALSE(codec.DecodeDownloadRecommendIPResponse(Bytes("\x1a"), &code, &message, &ip));
  EXPECT_EQ(code, 6001);

  std::vector<QormImageInfo> images;
  // Field 3 comes twice, each time with 4 bytes: type 1 with an empty URL, then type 3 with width
  // 5. There is no code field, which again counts as success.
  const std::string two = ("\x1a\x04\x08\x01\x12\x00\x1a\x04\x08\x03\x18\x05"s);
  ASSERT_TRUE(codec.DecodeImageInfoResponse(Bytes(two), &code, &message, &images));
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].image_type, 1u);
  EXPECT_EQ(images[1].image_type, 3u);
  EXPECT_EQ(images[1].width, 5u);
  // The length asks for 127 bytes and none follow.
  EXPECT_FALSE(codec.DecodeImageInfoResponse(Bytes("\x1a\x7f"), &code, &message, &images));
  EXPECT_EQ(message, "decode image info response failed");
}

TEST(FileDownloaderTest, WhenAUrlIsSignedAgain) {
  // The rows at 29 and 31 seconds past this time lie on either side of the margin: a URL that is
  // about to expire is signed again early. One with no expiry parameter is left as it is.
  const uint64_t now = 1700000000;
  struct Case {
    std::string query;
    bool resign;
  };
  const Case cases[] = {
      {"", false},
      {"?sign=x", false},
      {"?im-time-expired=1700000029", true},
      {"?im-time-expired=1700000031", false},
      // A leading zero is still a decimal number, not octal.
      {"?im-time-expired=01700000031", false},
      // Not a decimal number: signed again rather than guessed.
      {"?im-time-expired=0x7fffffff", true},
      {"?im-time-expired=", true},
      {"?a=1&im-time-expired=1800000000&b", false},
  };
  for (const Case& c : cases) {
    // The number base matters: read as octal, 01700000031 would be 251658265, long past, and
    // 0x7fffffff read as hex would lie in the future. Either reading would turn the expected
    // answer around.
    EXPECT_EQ(FileDownloader::NeedsResign("http://qorm.example/obj" + c.query, now), c.resign) << c.query;
  }
}

TEST(QormSignatureInfoTest, TextFormHidesTheSignatures) {
  QormSignatureInfo info;
  info.file_id = 1;
  info.recommend_ip = "10.0.0.1";
  // All three URLs carry the word "secret", so the one search below covers the upload, download
  // and image signatures.
  info.upload_url = "https://qorm.example/obj?sign=secret-upload";
  info.download_url = "https://qorm.example/obj?sign=secret-download&im-time-expired=1";
  info.images.push_back({3, "https://qorm.example/obj?sign=secret-image", 70000, 2, "png"});
  const std::string text = info.ToString();
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  // Matches only at the start of the text. The URL is printed with its default port 443, which the
  // input does not spell out.
  EXPECT_EQ(text.rfind("file_id:1, already_exist:0, recommend_ip:10.0.0.1, upload_url:https://qorm.example:443/obj?", 0),
            0u)
      << text;
  EXPECT_NE(text.find("image_type:Origin, image_url:https://qorm.example:443/obj?"), std::string::npos) << text;
  EXPECT_NE(text.find(", width:70000, height:2, image_format:png, "), std::string::npos) << text;
}

TEST(TransferSpeedTest, BytesPerSecondRoundedUp) {
  // The second argument is in milliseconds: 1000 * 1000 / 3 is 333333.3, rounded up to 333334. A
  // time of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(TransferSpeed(1000, 3), 333334u);
  EXPECT_EQ(TransferSpeed(1000, 0), 0u);
  // An exact quotient is not raised by one. The product 20971520 * 1000 is beyond 32 bits, so it
  // has to be formed in a wider type.
  EXPECT_EQ(TransferSpeed(20971520, 1000), 20971520u);
}

}  // namespace
