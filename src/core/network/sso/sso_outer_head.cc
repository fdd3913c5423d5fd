/*
 * Writes the outer head of a request and reads the shorter one of a response, which carries no d2,
 * reserved text, flags or version.
 */
#include "core/network/sso/sso_outer_head.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/network/sso/sso_wire_reader.h"
#include "core/network/sso/sso_wire_writer.h"

// Every request names the library's version.
SsoOuterHead::SsoOuterHead() : sdk_version(GetSDKVersionString()) {}

size_t SsoOuterHead::RequestSize() const {
  return kRequestFixedSize + d2.size() + tiny_id_text.size() + reserved_text.size() + sdk_version.size();
}

void SsoOuterHead::EncodeRequest(SsoWireWriter* writer) const {
  writer->U32(leading);
  writer->U8(encrypt_type);
  writer->Str32(d2);
  writer->U8(fixed_20);
  writer->Str32(tiny_id_text);
  writer->Str32(reserved_text);
  writer->U32(head_flags);
  writer->Str32(sdk_version);
  writer->Bytes(tag, kTagSize);
}

// Reading stops at the first field that does not fit, leaving those before it already overwritten;
// the order must match the wire.
bool SsoOuterHead::DecodeResponse(SsoWireReader* reader) {
  return reader->U32(&leading) && reader->U8(&encrypt_type) && reader->U8(&fixed_20) &&
         reader->Str32(&tiny_id_text) && reader->Bytes(tag, kTagSize);
}
