/*
 * Decodes one level of protocol-buffer wire format into a flat field list, which the lookups then
 * scan from the front. A nested message stays a plain byte string until Message or Messages runs a
 * fresh reader over it, so damage inside it does not fail the outer Parse. A failed Parse leaves
 * the list empty, so lookups after it behave as if no field had been sent.
 */
#include "testing/server/pb_wire_reader.h"

namespace nerova::testing {

namespace {

// Seven bits per byte, lowest group first, a set high bit meaning more follow: AC 02 gives 0x2C +
// (2 << 7) = 300. A tenth byte that still has its high bit set fails. *pos stays advanced on
// failure, so the caller must give up.
bool ReadVarint(std::string_view bytes, size_t* pos, uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (*pos >= bytes.size()) return false;
    const uint8_t byte = static_cast<uint8_t>(bytes[(*pos)++]);
    *value |= uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

}  // namespace

bool PbWireReader::Parse(std::string_view bytes) {
  fields_.clear();
  size_t pos = 0;
  while (pos < bytes.size()) {
    uint64_t key = 0;
    // The low three bits are the wire type and the rest is the number: 0x1A is field 3, type 2.
    // The upper bound also keeps the cast to 32 bits lossless.
    if (!ReadVarint(bytes, &pos, &key) || (key >> 3) == 0 || (key >> 3) > 0x1FFFFFFF) {
      fields_.clear();
      return false;
    }
    Field field;
    field.number = static_cast<uint32_t>(key >> 3);
    field.wire_type = static_cast<uint32_t>(key & 7);
    bool ok = true;
    switch (field.wire_type) {
      case 0:
        ok = ReadVarint(bytes, &pos, &field.value);
        break;
      case 1:
      case 5: {
        const size_t width = field.wire_type == 1 ? 8 : 4;
        ok = bytes.size() - pos >= width;
        for (size_t i = 0; ok && i < width; ++i) field.value |= uint64_t{static_cast<uint8_t>(bytes[pos + i])} << (8 * i);
        pos += ok ? width : 0;
        break;
      }
      case 2: {
        uint64_t length = 0;
        // Comparing with the bytes left, not pos + length, keeps a huge length from wrapping
        // around.
        ok = ReadVarint(bytes, &pos, &length) && length <= bytes.size() - pos;
        if (ok) {
          field.bytes.assign(bytes.substr(pos, static_cast<size_t>(length)));
          pos += static_cast<size_t>(length);
        }
        break;
      }
      default:
        ok = false;
        break;
    }
    if (!ok) {
      fields_.clear();
      return false;
    }
    fields_.push_back(std::move(field));
  }
  return true;
}

bool PbWireReader::Has(uint32_t field) const {
  for (const Field& f : fields_) {
    if (f.number == field) return true;
  }
  return false;
}

uint64_t PbWireReader::Number(uint32_t field) const {
  for (const Field& f : fields_) {
    // Has ignores the wire type, so it can be true for a field whose Number is 0 because it holds
    // a byte string.
    if (f.number == field && f.wire_type != 2) return f.value;
  }
  return 0;
}

std::string PbWireReader::Text(uint32_t field) const {
  for (const Field& f : fields_) {
    if (f.number == field && f.wire_type == 2) return f.bytes;
  }
  return std::string();
}

std::vector<uint64_t> PbWireReader::Numbers(uint32_t field) const {
  std::vector<uint64_t> out;
  for (const Field& f : fields_) {
    if (f.number == field && f.wire_type != 2) out.push_back(f.value);
  }
  return out;
}

std::vector<std::string> PbWireReader::Texts(uint32_t field) const {
  std::vector<std::string> out;
  for (const Field& f : fields_) {
    if (f.number == field && f.wire_type == 2) out.push_back(f.bytes);
  }
  return out;
}

std::optional<PbWireReader> PbWireReader::Message(uint32_t field) const {
  for (const Field& f : fields_) {
    if (f.number != field || f.wire_type != 2) continue;
    PbWireReader reader;
    // The first byte string decides: if it is malformed, later ones are not tried, whereas
    // Messages skips it and goes on.
    if (!reader.Parse(f.bytes)) return std::nullopt;
    return reader;
  }
  return std::nullopt;
}

std::vector<PbWireReader> PbWireReader::Messages(uint32_t field) const {
  std::vector<PbWireReader> out;
  for (const Field& f : fields_) {
    if (f.number != field || f.wire_type != 2) continue;
    PbWireReader reader;
    if (reader.Parse(f.bytes)) out.push_back(std::move(reader));
  }
  return out;
}

std::vector<uint32_t> PbWireReader::FieldOrder() const {
  std::vector<uint32_t> out;
  for (const Field& f : fields_) out.push_back(f.number);
  return out;
}

}  // namespace nerova::testing
