#include "core/foundation/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace imjson {
namespace {

// Bytes that need an escape: the controls, the double quote, "/" and the
// backslash.
constexpr bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '/' || c == '\\'; }

void AppendEscaped(const std::string& text, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !NeedsEscape(static_cast<unsigned char>(*p))) ++p;
    out->append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    unsigned char c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '\b': out->append("\\b"); break;
      case '\t': out->append("\\t"); break;
      case '\n': out->append("\\n"); break;
      case '\f': out->append("\\f"); break;
      case '\r': out->append("\\r"); break;
      case '"': out->append("\\\""); break;
      case '/': out->append("\\/"); break;
      case '\\': out->append("\\\\"); break;
      default: {
        char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out->append(u, sizeof(u));
      }
    }
  }
}

// True when the reader takes |key| back exactly as written between quotes:
// it keeps keys raw (escapes are not decoded), so such a key must be written
// raw too. That holds unless a quote would end the key early (one not
// preceded by an odd run of backslashes) or an odd run of backslashes at
// its end would escape the closing quote.
bool ReadsBackRaw(const std::string& key) {
  std::size_t backslashes = 0;
  for (char c : key) {
    if (c == '"' && backslashes % 2 == 0) return false;
    backslashes = (c == '\\') ? backslashes + 1 : 0;
  }
  return backslashes % 2 == 0;
}

template <typename T, typename... Format>
void AppendNumber(T number, std::string* out, Format... format) {
  // Large enough for any double in fixed notation with six decimals.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), number, format...);
  out->append(buffer, result.ptr);
}

void Write(const Value& value, std::string* out) {
  switch (value.GetType()) {
    case NullValue:
      out->append("null");
      return;
    case BoolValue:
      out->append(value.ToBool() ? "true" : "false");
      return;
    case IntValue:
      AppendNumber(value.ToInt(), out);
      return;
    case Int64Value:
      AppendNumber(value.ToInt64(), out);
      return;
    case UInt64Value:
      AppendNumber(value.ToUInt64(), out);
      return;
    case FloatValue: {
      double d = value.ToFloat();
      // JSON has no NaN or infinity; null is the usual stand-in.
      if (!std::isfinite(d)) return out->append("null"), void();
      AppendNumber(d, out, std::chars_format::fixed, 6);
      return;
    }
    case DoubleValue: {
      double d = value.ToDouble();
      if (!std::isfinite(d)) return out->append("null"), void();
      AppendNumber(d, out, std::chars_format::general, 16);
      return;
    }
    case StringValue:
      out->push_back('"');
      AppendEscaped(value.string_ref(), out);
      out->push_back('"');
      return;
    case ObjectValue: {
      out->push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.object_ref()) {
        if (!first) out->push_back(',');
        first = false;
        // Keys are written as stored, so that a document read and written
        // again keeps its keys. Only a key that would break the document is
        // escaped like a text.
        out->push_back('"');
        if (ReadsBackRaw(key)) {
          out->append(key);
        } else {
          AppendEscaped(key, out);
        }
        out->append("\":");
        Write(member, out);
      }
      out->push_back('}');
      return;
    }
    case ArrayValue: {
      out->push_back('[');
      bool first = true;
      for (const Value& element : value.array_ref()) {
        if (!first) out->push_back(',');
        first = false;
        Write(element, out);
      }
      out->push_back(']');
      return;
    }
  }
}

}  // namespace

std::string Serialize(const Value& value) {
  std::string out;
  if (value.GetType() == ObjectValue || value.GetType() == ArrayValue) Write(value, &out);
  return out;
}

}  // namespace imjson
