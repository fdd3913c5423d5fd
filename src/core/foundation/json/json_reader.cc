#include "core/foundation/json/json_reader.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "core/foundation/util/utf8_text.h"

namespace imjson {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(const char* text, std::size_t size, const char* word) {
  std::size_t n = std::strlen(word);
  if (size != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (Lower(text[i]) != word[i]) return false;
  }
  return true;
}

// Numbers are read in the C locale whatever the app set, so "1.5" never
// depends on the user's decimal separator.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Reads one document. Positions are offsets into the whole text; every
// step works on a [begin, end) range of it, so nothing is copied but the
// texts and keys that end up in values.
//
// The slicing rules find the end of a nested object or array by a bracket
// scan of its own (quotes toggle "inside a text" unless an odd run of
// backslashes precedes them; a close bracket of the wrong kind means there
// is no end). Whether a bracket lies inside a text depends only on the
// parity of toggling quotes between the scan start and the bracket, so one
// pass over the text, matching the brackets of each parity on a stack of
// their own, answers every such scan in advance. That keeps the reader
// linear where rescanning each nested container would be quadratic in the
// nesting depth.
class Parser {
 public:
  Parser(const char* text, std::size_t size) : s_(text), n_(size) {}

  Value ReadDocument() {
    std::size_t b = 0, e = n_;
    Trim(&b, &e);
    if (b == e) return Value();
    Value result;
    if (s_[b] == '[' && s_[e - 1] == ']') {
      result = ReadArray(b, e);
    } else if (s_[b] == '{' && s_[e - 1] == '}') {
      result = ReadObjectBody(b + 1, e - 1);
    }
    if (too_deep_) return Value();
    return result;  // moved, not copied
  }

 private:
  struct Opener {
    std::size_t pos;
    std::size_t match;
  };

  void Trim(std::size_t* b, std::size_t* e) const {
    while (*b < *e && IsSpace(s_[*b])) ++*b;
    while (*e > *b && IsSpace(s_[*e - 1])) --*e;
  }

  // The first double quote at or after |p| that no backslash escapes,
  // reading from |p| on (a backslash makes the next character literal);
  // |e| when there is none.
  std::size_t FindQuote(std::size_t p, std::size_t e) const {
    while (p < e) {
      const void* hit = std::memchr(s_ + p, '"', e - p);
      if (hit == nullptr) return e;
      std::size_t q = static_cast<std::size_t>(static_cast<const char*>(hit) - s_);
      std::size_t k = q;
      while (k > p && s_[k - 1] == '\\') --k;
      if ((q - k) % 2 == 0) return q;
      p = q + 1;
    }
    return e;
  }

  void IndexBrackets() {
    indexed_ = true;
    std::vector<std::size_t> stacks[2];
    int parity = 0;
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      char c = s_[i];
      switch (c) {
        case '"':
          if (backslashes % 2 == 0) parity ^= 1;
          break;
        case '[':
        case '{':
          stacks[parity].push_back(openers_.size());
          openers_.push_back({i, kNone});
          break;
        case ']':
        case '}': {
          std::vector<std::size_t>& stack = stacks[parity];
          if (stack.empty()) break;
          Opener& top = openers_[stack.back()];
          if (s_[top.pos] == (c == ']' ? '[' : '{')) {
            top.match = i;
            stack.pop_back();
          } else {
            // A scan from any opener still open meets this bracket with
            // the wrong kind on top: none of them has an end.
            stack.clear();
          }
          break;
        }
        default:
          break;
      }
      backslashes = (c == '\\') ? backslashes + 1 : 0;
    }
  }

  // The close bracket matching the opener at |pos|, or kNone.
  std::size_t MatchOf(std::size_t pos) {
    if (!indexed_) IndexBrackets();
    // Lookups come in text order, so a cursor makes them amortised O(1).
    if (cursor_ < openers_.size() && openers_[cursor_].pos > pos) {
      cursor_ = static_cast<std::size_t>(
          std::lower_bound(openers_.begin(), openers_.end(), pos,
                           [](const Opener& o, std::size_t p) { return o.pos < p; }) -
          openers_.begin());
    }
    while (cursor_ < openers_.size() && openers_[cursor_].pos < pos) ++cursor_;
    if (cursor_ < openers_.size() && openers_[cursor_].pos == pos) return openers_[cursor_].match;
    return kNone;
  }

  // [b, e) lies between the braces.
  Value ReadObjectBody(std::size_t b, std::size_t e) {
    Object object;
    std::size_t p = b;
    while (p < e) {
      std::size_t q1 = FindQuote(p, e);
      if (q1 >= e) return Value();
      std::size_t q2 = FindQuote(q1 + 1, e);
      if (q2 >= e) return Value();
      const void* colon = std::memchr(s_ + q2 + 1, ':', e - q2 - 1);
      if (colon == nullptr) return Value();
      if (q2 == q1 + 1) return Value();  // empty key
      std::size_t value_begin = static_cast<std::size_t>(static_cast<const char*>(colon) - s_) + 1;
      Value value;
      if (!ReadValue(value_begin, e, &value, &p, &e)) return Value();
      object[std::string(s_ + q1 + 1, q2 - q1 - 1)] = std::move(value);
    }
    return Value(std::move(object));
  }

  // [b, e) starts with "[" and ends with "]".
  Value ReadArray(std::size_t b, std::size_t e) {
    // Elements gather on the shared pending stack first, so the array is
    // allocated once at its final size instead of growing step by step.
    const std::size_t base = pending_.size();
    struct Unwind {
      std::deque<Value>& pending;
      std::size_t base;
      ~Unwind() { pending.resize(base); }
    } unwind{pending_, base};
    std::size_t p = b + 1;
    std::size_t end = e - 1;
    while (p < end) {
      Trim(&p, &end);
      if (p == end) break;
      // Does an opening bracket come before the end of the token? The
      // token ends at the first "," or "]" outside a leading quoted text.
      std::size_t i = p;
      bool in_quote = false;
      std::size_t backslashes = 0;
      if (s_[p] == '"') {
        in_quote = true;
        ++i;
      }
      bool opener_first = false;
      for (; i < end; ++i) {
        char c = s_[i];
        if (c == '[' || c == '{') {
          opener_first = true;
          break;
        }
        if (in_quote) {
          if (c == '"' && backslashes % 2 == 0) in_quote = false;
          backslashes = (c == '\\') ? backslashes + 1 : 0;
          continue;
        }
        if (c == ',' || c == ']') break;
      }
      Value value;
      if (opener_first) {
        if (!ReadValue(p, end, &value, &p, &end)) return Value();
      } else {
        std::size_t unused_next, unused_end;
        if (!ReadValue(p, i, &value, &unused_next, &unused_end)) return Value();
        p = i < end ? i + 1 : end;  // the stop character is dropped
      }
      if (value.GetType() != NullValue) pending_.push_back(std::move(value));
    }
    Value result(ArrayValue);
    Array& array = result.array_ref();
    array.reserve(pending_.size() - base);
    for (auto it = pending_.begin() + static_cast<std::ptrdiff_t>(base); it != pending_.end(); ++it) {
      array.push_back(std::move(*it));
    }
    return result;
  }

  // Reads one value from the start of [b, e) after trimming it. On success
  // the rest of the text is [*next, *rest_end). False is a value error.
  bool ReadValue(std::size_t b, std::size_t e, Value* out, std::size_t* next, std::size_t* rest_end) {
    Trim(&b, &e);
    *rest_end = e;
    *next = e;
    if (b == e) {
      *out = Value();
      return true;
    }
    char c = s_[b];
    if (c == '[' || c == '{') {
      std::size_t match = MatchOf(b);
      if (match == kNone || match >= e) return false;
      if (depth_ >= kMaxJsonDepth) {
        too_deep_ = true;
        return false;
      }
      ++depth_;
      // A malformed nested container is a null value, not an error.
      *out = (c == '[') ? ReadArray(b, match + 1) : ReadObjectBody(b + 1, match);
      --depth_;
      *next = match + 1;
      return !too_deep_;
    }
    if (c == '"') {
      std::size_t close = FindQuote(b + 1, e);
      if (close >= e) return false;
      std::string text;
      if (!DecodeText(b + 1, close, &text)) return false;
      *out = Value(std::move(text));
      *next = close + 1;
      return true;
    }
    return ReadBareToken(b, e, out, next);
  }

  bool ReadHex4(std::size_t p, std::size_t e, uint32_t* out) const {
    if (e - p < 4) return false;
    uint32_t v = 0;
    for (std::size_t i = p; i < p + 4; ++i) {
      int d = utf8_text::HexDigitValue(s_[i]);
      if (d < 0) return false;
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
  }

  bool DecodeText(std::size_t p, std::size_t e, std::string* out) const {
    out->reserve(e - p);
    while (p < e) {
      const void* hit = std::memchr(s_ + p, '\\', e - p);
      std::size_t q = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s_) : e;
      out->append(s_ + p, q - p);
      p = q;
      if (p == e) break;
      if (p + 1 >= e) return false;  // a backslash at the very end
      char c = s_[p + 1];
      p += 2;
      switch (c) {
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'f': out->push_back('\f'); break;
        case 'b': out->push_back('\b'); break;
        case '/': out->push_back('/'); break;
        case '\\': out->push_back('\\'); break;
        case '"': out->push_back('"'); break;
        case 'u': {
          uint32_t cp;
          if (!ReadHex4(p, e, &cp)) return false;
          p += 4;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate takes the next escape as its partner.
            uint32_t low;
            if (e - p < 2 || s_[p] != '\\' || s_[p + 1] != 'u' || !ReadHex4(p + 2, e, &low)) return false;
            p += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low & 0x3FF);
          }
          utf8_text::AppendCodePoint(cp, out);
          break;
        }
        default:
          return false;
      }
    }
    return true;
  }

  // A bare token: up to the first "," (which stays in the rest) or |e|.
  bool ReadBareToken(std::size_t b, std::size_t e, Value* out, std::size_t* next) {
    const void* comma = std::memchr(s_ + b, ',', e - b);
    std::size_t stop = comma ? static_cast<std::size_t>(static_cast<const char*>(comma) - s_) : e;
    *next = stop;
    bool digit = false, fraction = false, exponent = false, spaced = false;
    char head[5];
    std::size_t length = 0;  // characters of the token, white space left out
    for (std::size_t i = b; i < stop; ++i) {
      char c = s_[i];
      if (IsSpace(c)) {
        spaced = true;
        continue;
      }
      switch (c) {
        case '[':
        case '{':
        case ']':
        case '}':
          return false;
        case '.':
          if (!digit) return false;
          fraction = true;
          break;
        case 'e':
        case 'E':
          if (!(length == 3 && EqualsIgnoringCase(head, 3, "tru")) &&
              !(length == 4 && EqualsIgnoringCase(head, 4, "fals"))) {
            if (!digit || exponent) return false;
            exponent = true;
          }
          break;
        default:
          if (IsDigit(c)) digit = true;
      }
      if (length < sizeof(head)) head[length] = c;
      ++length;
    }
    if (length == 0) {
      *out = Value(0);
      return true;
    }
    if (length <= sizeof(head)) {
      if (EqualsIgnoringCase(head, length, "true")) return *out = Value(true), true;
      if (EqualsIgnoringCase(head, length, "false")) return *out = Value(false), true;
    }
    // Number parsers stop at the character after the token (",", a bracket,
    // white space or the terminating NUL), so a token without inner white
    // space is parsed in place.
    std::string compact;
    const char* token = s_ + b;
    if (spaced) {
      compact.reserve(length);
      for (std::size_t i = b; i < stop; ++i) {
        if (!IsSpace(s_[i])) compact.push_back(s_[i]);
      }
      token = compact.c_str();
    }
    const char* token_end = token + length;
    if (fraction || exponent) {
      char* end = nullptr;
      errno = 0;
      double d = strtod_l(token, &end, CLocale());
      if (end != token_end || errno == ERANGE) return false;
      *out = Value(d);
      return true;
    }
    if (length == 4 && EqualsIgnoringCase(head, 4, "null")) {
      *out = Value();
      return true;
    }
    return ReadInteger(token, length, out);
  }

  static bool ReadInteger(const char* token, std::size_t length, Value* out) {
    // Common case: an optional minus and up to 18 digits cannot overflow.
    std::size_t i = (token[0] == '-') ? 1 : 0;
    if (length > i && length - i <= 18) {
      long long v = 0;
      std::size_t k = i;
      while (k < length && IsDigit(token[k])) v = v * 10 + (token[k++] - '0');
      if (k == length) return StoreInteger(i ? -v : v, out), true;
    }
    const char* token_end = token + length;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll_l(token, &end, 10, CLocale());
    if (end != token_end) return false;
    if (errno != ERANGE) return StoreInteger(v, out), true;
    // Below the int64 range nothing can hold the number: strtoull would take
    // the minus sign and wrap it into a positive value.
    if (v == LLONG_MIN) return false;
    // Beyond the int64 range: try the uint64 range.
    errno = 0;
    unsigned long long u = strtoull_l(token, &end, 10, CLocale());
    if (end != token_end || errno == ERANGE) return false;
    *out = Value(u);
    return true;
  }

  static void StoreInteger(long long v, Value* out) {
    if (v >= INT_MIN && v <= INT_MAX) {
      *out = Value(static_cast<int>(v));
    } else {
      *out = Value(v);
    }
  }

  const char* const s_;
  const std::size_t n_;
  // Openers in a deque: a document's index never needs one large block.
  std::deque<Opener> openers_;
  std::deque<Value> pending_;  // elements of the arrays being read
  bool indexed_ = false;
  std::size_t cursor_ = 0;
  int depth_ = 1;
  bool too_deep_ = false;
};

}  // namespace

Value Deserialize(const std::string& text) { return Parser(text.data(), text.size()).ReadDocument(); }

Value Deserialize(const char* text) {
  if (text == nullptr) return Value();
  std::size_t size = strnlen(text, kMaxJsonTextSize);
  if (size == 0 || size >= kMaxJsonTextSize) return Value();
  return Parser(text, size).ReadDocument();
}

}  // namespace imjson
