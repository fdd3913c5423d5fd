// A word-for-word reading of the JSON reader's acceptance rules, written the
// slow, obvious way: every step copies and trims substrings, and nested
// containers are found by rescanning with a stack of open container kinds.
// Tests and the fuzz target compare imjson::Deserialize (which answers the
// same questions in one linear pass) with it. Quadratic: test-sized inputs
// only.
#ifndef NEROVA_TESTS_FOUNDATION_JSON_REFERENCE_JSON_READER_H_
#define NEROVA_TESTS_FOUNDATION_JSON_REFERENCE_JSON_READER_H_

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/value.h"

namespace imjson::reference {

// Parses by cutting the text into ever smaller strings. The first and last characters pick the
// container kind, a loop per container splits off one member at a time, and ReadValue turns the
// front of the remaining text into a Value, recursing for nested containers. ReadValue also
// shrinks the caller's string to what follows the value, which is what moves the loops on. An
// error it flags makes the enclosing container null, but one level up that null is an ordinary
// value, so [[x],1] reads as [1]. Excessive depth instead voids the whole document.
class Reader {
 public:
  Value Read(const std::string& text) {
    Value v = Document(text);
    return too_deep_ ? Value() : v;
  }

 private:
  enum Kind { kObject, kArray };
  static constexpr std::size_t npos = std::string::npos;

  static bool IsSpace(char c) {
    // A fixed ASCII set, so the locale has no say; \v and \f count as well, which the JSON grammar
    // itself does not allow.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }

  static std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
  }

  static std::string Lower(std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  }

  // Scanning left to right, a backslash makes the next character literal.
  static std::size_t FindUnescapedQuote(const std::string& s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '"') {
        return i;
      }
    }
    return npos;
  }

  // An even run is made of escaped backslashes and leaves the following quote real: two
  // backslashes before a quote let it close the text, one or three make it literal.
  static bool OddBackslashesBefore(const std::string& s, std::size_t i) {
    std::size_t n = 0;
    while (i > 0 && s[i - 1] == '\\') --i, ++n;
    return n % 2 == 1;
  }

  Value Document(const std::string& raw) {
    std::string text = Trim(raw);
    if (text.empty()) return Value();
    if (text[0] == '[') {
      if (text.back() != ']') return Value();
      stack_.push_back(kArray);
      Value r = Array(text);
      if (r.GetType() != NullValue && !stack_.empty() && stack_.back() == kArray) stack_.pop_back();
      return r;
    }
    if (text[0] == '{') {
      if (text.back() != '}') return Value();
      stack_.push_back(kObject);
      Value r = ObjectBody(text.substr(1, text.size() - 2));
      if (r.GetType() != NullValue && !stack_.empty() && stack_.back() == kObject) stack_.pop_back();
      return r;
    }
    // A scalar at the top level, such as 42, is not a document and reads as null.
    return Value();
  }

  // Works on the text between the braces. The loop ends well only when nothing at all is left, so
  // a trailing comma, or a body of one space, finds no further key and makes the object null.
  Value ObjectBody(std::string rest) {
    Object object;
    while (!rest.empty()) {
      // Whatever stands before the opening quote is skipped; this is also how the comma that
      // ReadValue leaves in front gets passed over.
      std::size_t q1 = FindUnescapedQuote(rest, 0);
      if (q1 == npos) return Value();
      std::size_t q2 = FindUnescapedQuote(rest, q1 + 1);
      if (q2 == npos) return Value();
      std::size_t colon = rest.find(':', q2 + 1);
      if (colon == npos) return Value();
      // The key is stored as written: its escapes are not decoded, unlike those in string values.
      std::string key = rest.substr(q1 + 1, q2 - q1 - 1);
      if (key.empty()) return Value();
      rest = rest.substr(colon + 1);
      bool error = false;
      Value v = ReadValue(&rest, &error);
      if (error) return Value();
      object[key] = v;
    }
    return Value(object);
  }

  Value Array(const std::string& raw) {
    std::string text = Trim(raw);
    if (text.empty() || text[0] != '[' || text.back() != ']' || text.size() < 2) return Value();
    std::string rest = text.substr(1, text.size() - 2);
    imjson::Array array;
    while (!rest.empty()) {
      rest = Trim(rest);
      bool quoted = !rest.empty() && rest[0] == '"';
      bool in_text = false, opener = false;
      std::size_t token_end = npos;
      for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        // Tested before the quote state, so a bracket inside a string also lands here. That is
        // harmless, because ReadValue then works on the whole rest and finds the string's end
        // itself.
        if (c == '[' || c == '{') {
          opener = true;
          break;
        }
        if (i == 0 && quoted) {
          in_text = true;
          continue;
        }
        if (in_text) {
          if (c == '"' && !OddBackslashesBefore(rest, i)) in_text = false;
          continue;
        }
        if (c == ',' || c == ']') {
          token_end = i;
          break;
        }
      }
      bool error = false;
      Value v;
      if (opener) {
        v = ReadValue(&rest, &error);
      } else {
        std::string token = token_end == npos ? rest : rest.substr(0, token_end);
        rest = token_end == npos ? std::string() : rest.substr(token_end + 1);
        v = ReadValue(&token, &error);
      }
      if (error) return Value();
      // Nulls are dropped, not stored. This also absorbs the empty token left after a nested
      // container: in [[1],2] the rest becomes ",2", whose first token is empty, and then 2
      // follows.
      if (v.GetType() != NullValue) array.push_back(v);
    }
    return Value(array);
  }

  // Expects text to start with an opener whose kind the caller has already pushed, and returns the
  // index of its closer, or npos when kinds mismatch or the text runs out.
  std::size_t MatchClose(const std::string& text) {
    // Measuring from the size below the caller's entry keeps older entries out of the matching,
    // including any left by containers that failed.
    std::size_t base = stack_.size() - 1;
    bool in_text = false;
    for (std::size_t i = 1; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"') {
        if (!OddBackslashesBefore(text, i)) in_text = !in_text;
        continue;
      }
      if (in_text) continue;
      if (c == '{' || c == '[') {
        stack_.push_back(c == '{' ? kObject : kArray);
      } else if (c == '}' || c == ']') {
        if (stack_.back() != (c == '}' ? kObject : kArray)) return npos;
        stack_.pop_back();
        if (stack_.size() == base) return i;
      }
    }
    return npos;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  static bool Hex4(const std::string& s, std::size_t at, uint32_t* out) {
    if (at + 4 > s.size()) return false;
    uint32_t v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      if (Hex(s[i]) < 0) return false;
      v = v * 16 + static_cast<uint32_t>(Hex(s[i]));
    }
    *out = v;
    return true;
  }

  static bool Decode(const std::string& raw, std::string* out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        *out += raw[i];
        continue;
      }
      if (i + 1 >= raw.size()) return false;
      char e = raw[++i];
      const std::string simple_in = "nrtfb/\\\"", simple_out = "\n\r\t\f\b/\\\"";
      if (simple_in.find(e) != npos) {
        *out += simple_out[simple_in.find(e)];
        continue;
      }
      if (e != 'u') return false;
      uint32_t cp;
      if (!Hex4(raw, i + 1, &cp)) return false;
      // Leaves i on the last hex digit; the loop's own increment then steps past it.
      i += 4;
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        uint32_t low;
        if (i + 2 >= raw.size() || raw[i + 1] != '\\' || raw[i + 2] != 'u' || !Hex4(raw, i + 3, &low)) return false;
        i += 6;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low & 0x3FF);
      }
      if (cp < 0x80) {
        *out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
    return true;
  }

  Value ReadValue(std::string* text, bool* error) {
    *text = Trim(*text);
    // Nothing left is null without an error, so {"a":} gives a null member.
    if (text->empty()) return Value();
    char c = (*text)[0];
    if (c == '[' || c == '{') {
      stack_.push_back(c == '[' ? kArray : kObject);
      std::size_t match = MatchClose(*text);
      if (match == npos) return *error = true, Value();
      std::string part = text->substr(0, match + 1);
      *text = text->substr(match + 1);
      // depth_ already counts the containers around this one, so at most kMaxJsonDepth levels are
      // read.
      if (depth_ >= kMaxJsonDepth) {
        too_deep_ = true;
        return *error = true, Value();
      }
      ++depth_;
      Value v = c == '[' ? Array(part) : Document(part);
      --depth_;
      if (too_deep_) *error = true;
      return v;
    }
    if (c == '"') {
      std::size_t close = FindUnescapedQuote(*text, 1);
      if (close == npos) return *error = true, Value();
      std::string decoded;
      if (!Decode(text->substr(1, close - 1), &decoded)) return *error = true, Value();
      *text = text->substr(close + 1);
      return Value(decoded);
    }
    std::size_t comma = text->find(',');
    std::string raw = comma == npos ? *text : text->substr(0, comma);
    *text = comma == npos ? std::string() : text->substr(comma);
    std::string token;
    bool digit = false, fraction = false, exponent = false;
    for (char ch : raw) {
      // Inner spaces vanish from the token, so "1 2" reads as 12.
      if (IsSpace(ch)) continue;
      if (ch == '[' || ch == '{' || ch == ']' || ch == '}') return *error = true, Value();
      if (ch == '.') {
        if (!digit) return *error = true, Value();
        fraction = true;
      } else if (ch == 'e' || ch == 'E') {
        std::string so_far = Lower(token);
        // The e that ends true or false, in any letter case, is not an exponent mark.
        if (so_far != "tru" && so_far != "fals") {
          if (!digit || exponent) return *error = true, Value();
          exponent = true;
        }
      } else if (ch >= '0' && ch <= '9') {
        digit = true;
      }
      token += ch;
    }
    // Reached when a comma follows at once: {"a":,"b":1} gives a the value 0.
    if (token.empty()) return Value(0);
    std::string lower = Lower(token);
    if (lower == "true") return Value(true);
    if (lower == "false") return Value(false);
    const char* begin = token.c_str();
    const char* end_of_token = begin + token.size();
    char* end = nullptr;
    if (fraction || exponent) {
      errno = 0;
      double d = std::strtod(begin, &end);
      if (end != end_of_token || errno == ERANGE) return *error = true, Value();
      return Value(d);
    }
    if (lower == "null") return Value();
    errno = 0;
    long long v = std::strtoll(begin, &end, 10);
    // Trailing characters, as in 12abc, or no digits at all, as in a lone minus, are errors.
    if (end != end_of_token) return *error = true, Value();
    if (errno == ERANGE) {
      // Below the int64 range: out of range for every integer kind.
      if (v == LLONG_MIN) return *error = true, Value();
      errno = 0;
      // Values above the int64 range get a second try as unsigned: 9223372036854775808 fits,
      // 18446744073709551616 does not.
      unsigned long long u = std::strtoull(begin, &end, 10);
      if (end != end_of_token || errno == ERANGE) return *error = true, Value();
      return Value(u);
    }
    // The smallest fitting kind wins: 2147483647 is stored as int, 2147483648 as long long.
    if (v >= INT_MIN && v <= INT_MAX) return Value(static_cast<int>(v));
    return Value(v);
  }

  // Kinds of the containers now open. One that reads as null may leave its entry behind.
  std::vector<Kind> stack_;
  // Starts at 1 for the outermost container, which does not pass through ReadValue.
  int depth_ = 1;
  bool too_deep_ = false;
};

// Needs a fresh Reader per call, since too_deep_ and leftover stack entries are not reset.
inline Value Deserialize(const std::string& text) { return Reader().Read(text); }

}  // namespace imjson::reference

#endif  // NEROVA_TESTS_FOUNDATION_JSON_REFERENCE_JSON_READER_H_
