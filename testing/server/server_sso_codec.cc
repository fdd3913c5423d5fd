/*
 * Translates between SSO frames and the request and response structs, for both ends of the wire. A
 * full request is decoded in two steps: DecodeRequestOuter fills the clear head and points at the
 * enciphered rest, then DecodeRequestInner deciphers it with the caller's key and the type and tag
 * that the first step left in the struct. Encoders write zero for a length, append the fields,
 * then patch the length in. Encipher and Decipher serve both directions, so they must stay mirror
 * images. Nothing is kept between calls, and a failed call may leave its output partly filled.
 */
#include "testing/server/server_sso_codec.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/crypto/sm4.h"
#include "core/foundation/crypto/tea.h"
#include "testing/server/wire_reader.h"
#include "testing/server/wire_writer.h"

namespace nerova::testing {
namespace {

constexpr size_t kKeySize = 16;

const uint8_t* U8(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint8_t* U8(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

// Cuts or zero-fills to exactly 16 bytes: a 10-byte key gains six zero bytes, a 20-byte one loses
// its last four. The TEA and SM4 calls below get bare key pointers, so a shorter string would be
// read past its end.
std::string Fit16(std::string key) {
  key.resize(kKeySize, '\0');
  return key;
}

// Reads the u32 total length at the front and checks it against the frame.
bool CheckTotalLength(WireReader* reader, std::string_view frame) {
  // The total counts its own four bytes, so it must equal the size of the whole frame. ok() is
  // asked after the read, which catches a frame too short to hold the field.
  return reader->U32() == frame.size() && reader->ok();
}

// Reads the outer head of a request (after its total length); the tag is
// the last field.
bool ReadOuterHead(WireReader* r, SsoRequest* out) {
  out->is_light = false;
  out->leading = r->U32();
  out->encrypt_type = r->U8();
  out->d2 = r->Str32();
  out->fixed_20 = r->U8();
  out->tiny_id_text = r->Str32();
  out->outer_reserved_text = r->Str32();
  out->head_flags = r->U32();
  out->sdk_version = r->Str32();
  std::string_view tag = r->Raw(out->tag.size());
  if (!r->ok()) return false;
  std::memcpy(out->tag.data(), tag.data(), tag.size());
  return true;
}

// Reads the inner head of a request, which starts at |start|, and the body
// length after it; false unless the inner head is exactly as long as it
// says. *body_length is the body's own length.
bool ReadInnerHead(WireReader* r, size_t start, SsoRequest* out, size_t* body_length) {
  // The inner length runs from its own first byte to the end of the trailer. It is measured from
  // |start| because in a plain frame the reader has already passed the outer head.
  const uint32_t inner_length = r->U32();
  out->sequence = r->U32();
  out->qul_app_id = r->U32();
  out->sdk_app_id = r->U32();
  out->network_type = r->U8();
  r->Raw(11);
  out->a2 = r->Str32();
  out->command = r->Str32();
  out->session_cookie = r->Str32();
  out->device_id = r->Str32();
  out->inner_reserved_text = r->Str32();
  out->trailer = r->Str16();
  if (!r->ok() || r->position() - start != inner_length) return false;
  const uint32_t length = r->U32();
  // The field counts its own four bytes: 4 means an empty body, and less would wrap in the
  // subtraction.
  if (!r->ok() || length < 4) return false;
  *body_length = length - 4;
  return true;
}

// The heads of a plain request of |frame_length| bytes, read from its first
// bytes; *body_offset is where its body starts.
bool ReadPlainHeads(std::string_view start, size_t frame_length, SsoRequest* out, size_t* body_offset) {
  WireReader r(start);
  // Requires type 0, as an enciphered block would not show its inner head here. |frame_length|
  // stands for the frame's size because |start| may hold just the first part of it.
  if (r.U32() != frame_length || !r.ok() || !ReadOuterHead(&r, out) || out->encrypt_type != 0) return false;
  size_t body_length = 0;
  if (!ReadInnerHead(&r, r.position(), out, &body_length)) return false;
  // The position is checked first so that the subtraction cannot wrap. With heads of 200 bytes in
  // a frame of 1000, the body must be 800 bytes long.
  if (r.position() > frame_length || body_length != frame_length - r.position()) return false;
  *body_offset = r.position();
  return true;
}

}  // namespace

bool ServerSsoCodec::IsLightFrame(std::string_view frame) {
  WireReader reader(frame);
  reader.U32();
  return reader.U32() == kLightVersion && reader.ok();
}

std::string ServerSsoCodec::KeyFor(uint8_t encrypt_type, std::string_view d2_key) {
  if (encrypt_type == 2) return Fit16(KeySettings::GetInstance().Get(KeyId::kPacketFixedTeaKey));
  return Fit16(std::string(d2_key));
}

// Sizes the output for the worst case, then cuts it to what the cipher reports. |tag| is written
// by type 5 alone; with other types the caller's value stays as it was.
bool ServerSsoCodec::Encipher(uint8_t encrypt_type, const std::string& key, std::string_view plain,
                              std::string* out, std::array<uint8_t, 16>* tag) {
  const std::string k = Fit16(key);
  switch (encrypt_type) {
    case 0:
      out->assign(plain);
      return true;
    case 1:
    case 2: {
      out->resize(TeaEncryptedLength(static_cast<int>(plain.size())));
      int written = 0;
      TeaEncrypt(U8(plain), static_cast<int>(plain.size()), U8(k), U8(*out), &written);
      out->resize(written);
      return true;
    }
    case 4:
    case 5: {
      // Room for one padding block beyond the data: 20 bytes give 32, and 32 give 48. What the
      // cipher does not use is cut off after the call.
      size_t capacity = (plain.size() / 16 + 1) * 16;
      out->resize(capacity);
      size_t written = capacity;
      int rc;
      if (encrypt_type == 4) {
        rc = Sm4EcbEncrypt(U8(plain), plain.size(), U8(*out), &written, U8(k));
      } else {
        const std::string iv = KeySettings::GetInstance().Get(KeyId::kPacketSm4GcmIv);
        const std::string aad = KeySettings::GetInstance().Get(KeyId::kPacketSm4GcmAad);
        size_t tag_len = tag->size();
        rc = Sm4GcmEncryptShortIv(U8(plain), plain.size(), U8(*out), &written, tag->data(), &tag_len, U8(k),
                                  U8(iv), U8(aad), aad.size());
      }
      if (rc != kSm4Ok) return false;
      out->resize(written);
      return true;
    }
    case 6: {
      std::string iv = Fit16(KeySettings::GetInstance().Get(KeyId::kPacketAesIv));
      im::basic::NQCopyOnWriteBuffer cipher;
      if (!AesCbcEncrypt(plain.data(), plain.size(), &cipher, k, U8(iv))) return false;
      out->assign(reinterpret_cast<const char*>(cipher.cdata()), cipher.size());
      return true;
    }
    default:
      return false;
  }
}

// Must use the same key, IV and additional data for a type as Encipher does. Deciphered text is no
// longer than its input with these ciphers, so |out| starts at the enciphered size and is then
// cut.
bool ServerSsoCodec::Decipher(uint8_t encrypt_type, const std::string& key, std::string_view enciphered,
                              const std::array<uint8_t, 16>& tag, std::string* out) {
  const std::string k = Fit16(key);
  switch (encrypt_type) {
    case 0:
      out->assign(enciphered);
      return true;
    case 1:
    case 2: {
      out->resize(enciphered.size());
      int length = static_cast<int>(out->size());
      if (!TeaDecrypt(U8(enciphered), static_cast<int>(enciphered.size()), U8(k), U8(*out), &length)) {
        return false;
      }
      out->resize(length);
      return true;
    }
    case 4:
    case 5: {
      out->resize(enciphered.size());
      size_t length = out->size();
      int rc;
      if (encrypt_type == 4) {
        rc = Sm4EcbDecrypt(U8(enciphered), enciphered.size(), U8(*out), &length, U8(k));
      } else {
        const std::string iv = KeySettings::GetInstance().Get(KeyId::kPacketSm4GcmIv);
        const std::string aad = KeySettings::GetInstance().Get(KeyId::kPacketSm4GcmAad);
        rc = Sm4GcmDecryptShortIv(U8(enciphered), enciphered.size(), U8(*out), &length, tag.data(), tag.size(),
                                  U8(k), U8(iv), U8(aad), aad.size());
      }
      if (rc != kSm4Ok) return false;
      out->resize(length);
      return true;
    }
    case 6: {
      std::string iv = Fit16(KeySettings::GetInstance().Get(KeyId::kPacketAesIv));
      im::basic::NQCopyOnWriteBuffer plain;
      if (!AesCbcDecrypt(enciphered.data(), enciphered.size(), &plain, k, U8(iv))) return false;
      out->assign(reinterpret_cast<const char*>(plain.cdata()), plain.size());
      return true;
    }
    default:
      return false;
  }
}

std::string ServerSsoCodec::EncodeLight(uint32_t sequence, std::string_view command, std::string_view extra_text,
                                        uint32_t client_ip, uint32_t version) {
  std::string out;
  WireWriter w(&out);
  w.U32(0);
  w.U32(version);
  w.U32(sequence);
  w.Str8(command);
  w.Str8(extra_text);
  w.U32(client_ip);
  w.PatchU32(0, static_cast<uint32_t>(out.size()));
  return out;
}

bool ServerSsoCodec::DecodeLight(std::string_view frame, SsoRequest* out) {
  WireReader r(frame);
  if (!CheckTotalLength(&r, frame)) return false;
  out->is_light = true;
  out->light_version = r.U32();
  out->sequence = r.U32();
  out->command = r.Str8();
  out->extra_text = r.Str8();
  out->client_ip = r.U32();
  return r.ok();
}

bool ServerSsoCodec::DecodeRequestOuter(std::string_view frame, SsoRequest* out, std::string_view* enciphered) {
  WireReader r(frame);
  // |enciphered| becomes a view into |frame|, so the frame must outlive the call to
  // DecodeRequestInner. An empty rest is refused, since even a plain request has its inner head
  // there.
  if (!CheckTotalLength(&r, frame) || !ReadOuterHead(&r, out) || r.remaining() == 0) return false;
  *enciphered = r.rest();
  return true;
}

bool ServerSsoCodec::DecodeRequestInner(std::string_view enciphered, const std::string& key, SsoRequest* out) {
  // Type 0 is read in place.
  std::string plain;
  // |out| must come from DecodeRequestOuter: its type chooses the cipher, and type 5 is checked
  // against its tag.
  if (out->encrypt_type != 0 && !Decipher(out->encrypt_type, key, enciphered, out->tag, &plain)) return false;
  WireReader r(out->encrypt_type == 0 ? enciphered : std::string_view(plain));
  size_t body_length = 0;
  // The whole block is present here, so the body must fill what is left exactly; a byte too many
  // or too few is refused.
  if (!ReadInnerHead(&r, 0, out, &body_length) || body_length != r.remaining()) return false;
  out->body.assign(r.rest());
  return true;
}

size_t ServerSsoCodec::PlainBodyOffset(std::string_view frame_start, size_t frame_length) {
  SsoRequest heads;
  size_t offset = 0;
  // 0 can serve as the failure value because the heads take up bytes before any body.
  return ReadPlainHeads(frame_start, frame_length, &heads, &offset) ? offset : 0;
}

bool ServerSsoCodec::DecodePlainRequest(std::string_view heads, size_t frame_length, std::string body,
                                        SsoRequest* out) {
  size_t offset = 0;
  // |heads| has to stop exactly where the body starts, which is the offset PlainBodyOffset gives,
  // and the two parts together must make up the frame.
  if (!ReadPlainHeads(heads, frame_length, out, &offset) || offset != heads.size() ||
      body.size() != frame_length - offset) {
    return false;
  }
  out->body = std::move(body);
  return true;
}

bool ServerSsoCodec::EncodeRequest(const SsoRequest& request, const std::string& key, std::string* out) {
  std::string plain;
  WireWriter in(&plain);
  in.U32(0);
  in.U32(request.sequence);
  in.U32(request.qul_app_id);
  in.U32(request.sdk_app_id);
  in.U8(request.network_type);
  in.Zeros(11);
  in.Str32(request.a2);
  in.Str32(request.command);
  in.Str32(request.session_cookie);
  in.Str32(request.device_id);
  in.Str32(request.inner_reserved_text);
  in.Str16(request.trailer);
  // Patched before the body length goes in, so the inner length covers the head alone, as
  // ReadInnerHead expects.
  in.PatchU32(0, static_cast<uint32_t>(plain.size()));
  in.U32(static_cast<uint32_t>(request.body.size() + 4));
  in.Raw(request.body);

  std::array<uint8_t, 16> tag = request.tag;
  std::string enciphered;
  if (!Encipher(request.encrypt_type, key, plain, &enciphered, &tag)) return false;

  out->clear();
  WireWriter w(out);
  w.U32(0);
  w.U32(request.leading);
  w.U8(request.encrypt_type);
  w.Str32(request.d2);
  w.U8(request.fixed_20);
  w.Str32(request.tiny_id_text);
  w.Str32(request.outer_reserved_text);
  w.U32(request.head_flags);
  w.Str32(request.sdk_version);
  w.Raw(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
  w.Raw(enciphered);
  w.PatchU32(0, static_cast<uint32_t>(out->size()));
  return true;
}

bool ServerSsoCodec::EncodeResponse(const SsoResponseHead& head, const std::string& key, std::string_view body,
                                    std::string* out) {
  // Outer head first, its tag patched in once type 5 has produced it.
  out->clear();
  // The fixed fields come to 62 bytes with response flags, so 96 leaves some slack and a type 0
  // response is written without the buffer growing.
  out->reserve(body.size() + 96 + head.tiny_id_text.size() + head.message.size() + head.command.size() +
               head.session_cookie.size());
  WireWriter w(out);
  w.U32(0);
  w.U32(head.leading);
  w.U8(head.encrypt_type);
  w.U8(head.fixed_20);
  w.Str32(head.tiny_id_text);
  // Kept as an offset, since the bytes of |out| may move as it grows. With an empty tiny id it is
  // 14: 4 + 4 + 1 + 1 + 4.
  const size_t tag_offset = out->size();
  w.Raw(std::string_view(reinterpret_cast<const char*>(head.tag.data()), head.tag.size()));

  // Type 0 writes the inner head and the body in place; the others build
  // the plain block apart and encipher it.
  std::string plain;
  // With type 0, |w| and |in| append to one string, so inner positions have to be taken from
  // |inner_start| rather than from 0.
  std::string* block = head.encrypt_type == 0 ? out : &plain;
  const size_t inner_start = block->size();
  WireWriter in(block);
  in.U32(0);
  in.U32(head.sequence);
  in.U32(static_cast<uint32_t>(head.code));
  in.Str32(head.message);
  in.Str32(head.command);
  in.Str32(head.session_cookie);
  if (head.has_response_flags) in.U32(head.response_flags);
  in.PatchU32(inner_start, static_cast<uint32_t>(block->size() - inner_start));
  in.U32(static_cast<uint32_t>(body.size() + 4));
  in.Raw(body);

  if (head.encrypt_type != 0) {
    std::array<uint8_t, 16> tag = head.tag;
    std::string enciphered;
    if (!Encipher(head.encrypt_type, key, plain, &enciphered, &tag)) return false;
    std::memcpy(out->data() + tag_offset, tag.data(), tag.size());
    w.Raw(enciphered);
  }
  w.PatchU32(0, static_cast<uint32_t>(out->size()));
  return true;
}

bool ServerSsoCodec::EncodeResponseHead(const SsoResponseHead& head, size_t body_size, std::string* out) {
  // An enciphered response cannot be split this way, as its body is part of the enciphered block.
  if (head.encrypt_type != 0 || !EncodeResponse(head, std::string(), {}, out)) return false;
  // Encoded with an empty body; the total and the body length (the last
  // field) are then made to count the body.
  if (body_size > std::numeric_limits<uint32_t>::max() - out->size()) return false;
  // Writes the low 32 bits, high byte first. For a 100-byte body the last field goes from 4 to
  // 104, and the total grows by 100.
  const auto patch = [out](size_t at, uint64_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  patch(0, out->size() + body_size);
  patch(out->size() - 4, body_size + 4);
  return true;
}

bool ServerSsoCodec::DecodeResponse(std::string_view frame, const std::string& key, SsoResponseHead* head,
                                    std::string* body) {
  WireReader r(frame);
  if (!CheckTotalLength(&r, frame)) return false;
  head->leading = r.U32();
  head->encrypt_type = r.U8();
  head->fixed_20 = r.U8();
  head->tiny_id_text = r.Str32();
  std::string_view tag = r.Raw(head->tag.size());
  if (!r.ok() || r.remaining() == 0) return false;
  std::memcpy(head->tag.data(), tag.data(), tag.size());

  std::string plain;
  if (!Decipher(head->encrypt_type, key, r.rest(), head->tag, &plain)) return false;
  WireReader in(plain);
  const uint32_t inner_length = in.U32();
  head->sequence = in.U32();
  head->code = static_cast<int32_t>(in.U32());
  head->message = in.Str32();
  head->command = in.Str32();
  head->session_cookie = in.Str32();
  // The flags have no marker of their own: a head that has not yet reached its stated length still
  // holds them. With empty texts the head is 24 bytes without flags and 28 with them.
  head->has_response_flags = in.ok() && in.position() < inner_length;
  // Zero when absent, so the compression test below takes the body as plain.
  head->response_flags = head->has_response_flags ? in.U32() : 0;
  const uint32_t body_length = in.U32();
  if (!in.ok() || body_length < 4 || body_length - 4 > in.remaining()) return false;
  std::string_view raw = in.rest();
  if (head->response_flags & kCompressedFlag) return Inflate(raw, body);
  body->assign(raw);
  return true;
}

// compressBound gives the largest size zlib can need, so one call is enough and the result is cut
// to its real length. A failure gives an empty string.
std::string ServerSsoCodec::Compress(std::string_view bytes) {
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(length, '\0');
  if (compress2(U8(out), &length, U8(bytes), static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK) return {};
  out.resize(length);
  return out;
}

bool ServerSsoCodec::Inflate(std::string_view bytes, std::string* out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(U8(bytes));
  stream.avail_in = static_cast<uInt>(bytes.size());
  out->clear();
  std::vector<char> chunk(64 * 1024);
  int rc = Z_OK;
  // Runs until the stream ends or fails. Input that stops early makes inflate report Z_BUF_ERROR,
  // which leaves the loop and returns false.
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&stream, Z_NO_FLUSH);
    out->append(chunk.data(), chunk.size() - stream.avail_out);
    // Checked after each chunk, so |out| can pass the cap by at most one chunk before the loop
    // ends. Exactly 64 MiB is still accepted.
    if (out->size() > kMaxInflatedSize) rc = Z_MEM_ERROR;
    if (rc == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  return rc == Z_STREAM_END;
}

}  // namespace nerova::testing
