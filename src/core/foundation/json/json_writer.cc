#include "core/foundation/json/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace imjson {
namespace {

// Where the writer puts its output. Touching fresh pages costs far more than
// writing the text (tens of microseconds a page on some virtual machines),
// and so does walking a large document twice (its values no longer fit in
// the caches), so the writer walks the document once and takes as little
// memory on the way as it can.
//
// A document is first written into a draft: a block on the stack, then
// blocks of kBlockSize on the heap (under the allocator's threshold for
// mapping fresh pages, so they are reused from one call to the next), up to
// kDraftLimit. A document that fits is copied once into a text of its exact
// size. One that outgrows the draft moves into a text that doubles when it
// is full, and that text is the result.
constexpr std::size_t kFirstBlockSize = 4 * 1024;
constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kDraftLimit = kFirstBlockSize + 3 * kBlockSize;

class TextSink {
 public:
  TextSink() : pos_(first_), end_(first_ + sizeof(first_)) {}
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  void append(const char* data, std::size_t size) {
    if (static_cast<std::size_t>(end_ - pos_) >= size) {
      std::memcpy(pos_, data, size);
      pos_ += size;
      return;
    }
    AppendSlow(data, size);
  }
  template <std::size_t N>
  void append(const char (&text)[N]) {
    append(text, N - 1);
  }
  void append(const std::string& text) { append(text.data(), text.size()); }
  void push_back(char c) {
    if (pos_ == end_) return AppendSlow(&c, 1);
    *pos_++ = c;
  }

  // The text written.
  std::string Take() {
    if (grown_) {
      text_.resize(static_cast<std::size_t>(pos_ - text_.data()));
      return std::move(text_);
    }
    std::string out;
    out.reserve(kept_ + InLastBlock());
    AppendDraft(&out);
    return out;
  }

 private:
  const char* LastBlock() const { return blocks_.empty() ? first_ : blocks_.back().get(); }
  std::size_t InLastBlock() const { return static_cast<std::size_t>(pos_ - LastBlock()); }

  // Copies the draft, in order, to |out|. Every block but the last is full:
  // a block is only added when the one before it has no room left.
  void AppendDraft(std::string* out) const {
    if (blocks_.empty()) {
      out->append(first_, InLastBlock());
      return;
    }
    out->append(first_, sizeof(first_));
    for (std::size_t i = 0; i + 1 < blocks_.size(); ++i) out->append(blocks_[i].get(), kBlockSize);
    out->append(blocks_.back().get(), InLastBlock());
  }

  void AppendSlow(const char* data, std::size_t size) {
    while (size > 0) {
      std::size_t n = std::min(size, static_cast<std::size_t>(end_ - pos_));
      std::memcpy(pos_, data, n);
      pos_ += n;
      data += n;
      size -= n;
      if (size > 0) Grow(size);
    }
  }

  // Makes room for at least |size| more bytes once the current range is
  // full.
  void Grow(std::size_t size) {
    if (!grown_ && kept_ + InLastBlock() + kBlockSize <= kDraftLimit) {
      kept_ += InLastBlock();
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
      pos_ = blocks_.back().get();
      end_ = pos_ + kBlockSize;
      return;
    }
    std::size_t used;
    if (grown_) {
      used = static_cast<std::size_t>(pos_ - text_.data());
      text_.resize(used);
    } else {
      used = kept_ + InLastBlock();
      text_.reserve(2 * kDraftLimit);
      AppendDraft(&text_);
      blocks_.clear();
      grown_ = true;
    }
    // The text at least doubles (reserve grows its capacity geometrically),
    // and all of its capacity is opened for writing.
    text_.reserve(used + std::max(size, used));
    text_.resize(text_.capacity());
    pos_ = text_.data() + used;
    end_ = text_.data() + text_.size();
  }

  char* pos_;
  char* end_;
  std::size_t kept_ = 0;  // bytes in the draft's full blocks
  bool grown_ = false;    // the draft has moved into |text_|
  std::string text_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char first_[kFirstBlockSize];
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
      if (value.ToBool()) {
        out->append("true");
      } else {
        out->append("false");
      }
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
  if (value.GetType() != ObjectValue && value.GetType() != ArrayValue) return std::string();
  TextSink sink;
  Write(value, &sink);
  return sink.Take();
}

}  // namespace imjson
