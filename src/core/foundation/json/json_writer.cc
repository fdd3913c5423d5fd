#include "core/foundation/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace imjson {
namespace {

// Where the writer puts its output. A document is first written straight
// into its text; one that outgrows kDirectLimit is counted instead and then
// written into a text reserved once at its exact size: growing a text of a
// megabyte step by step costs far more in fresh pages and copies than
// walking the document twice, while a small document is walked once.
constexpr std::size_t kDirectLimit = 64 * 1024;

// Appends to a text, and stops (dropping the rest) past |limit| bytes.
class TextSink {
 public:
  TextSink(std::string* out, std::size_t limit) : out_(out), limit_(limit) {}
  void append(const char* data, std::size_t size) {
    if (stopped_ || out_->size() + size > limit_) {
      stopped_ = true;
      return;
    }
    out_->append(data, size);
  }
  void append(const char* text) { append(text, std::strlen(text)); }
  void append(const std::string& text) { append(text.data(), text.size()); }
  void push_back(char c) { append(&c, 1); }
  bool stopped() const { return stopped_; }

 private:
  std::string* out_;
  std::size_t limit_;
  bool stopped_ = false;
};

// Adds up the length of what would be written.
class CountingSink {
 public:
  void append(const char*, std::size_t size) { size_ += size; }
  void append(const char* text) { size_ += std::strlen(text); }
  void append(const std::string& text) { size_ += text.size(); }
  void push_back(char) { ++size_; }
  static constexpr bool stopped() { return false; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// Bytes that need an escape: the controls, the double quote, "/" and the
// backslash.
constexpr bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '/' || c == '\\'; }

template <typename Sink>
void AppendEscaped(const std::string& text, Sink* out) {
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

template <typename Sink, typename T, typename... Format>
void AppendNumber(T number, Sink* out, Format... format) {
  // Large enough for any double in fixed notation with six decimals.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), number, format...);
  out->append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

template <typename Sink>
void Write(const Value& value, Sink* out) {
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
        if (out->stopped()) return;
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
        if (out->stopped()) return;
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
  if (value.GetType() != ObjectValue && value.GetType() != ArrayValue) return out;
  TextSink direct(&out, kDirectLimit);
  Write(value, &direct);
  if (!direct.stopped()) return out;
  CountingSink counter;
  Write(value, &counter);
  out.clear();
  out.reserve(counter.size());
  TextSink sink(&out, std::numeric_limits<std::size_t>::max());
  Write(value, &sink);
  return out;
}

}  // namespace imjson
