/*
 * Turns a pattern into instructions in three passes: Parser reads it by recursive descent into a
 * tree of Node, ProgramSize counts the instructions the tree needs, and Emitter writes them.
 * Counting comes before emitting because repeats are expanded into copies, and an oversized
 * program is refused while it is still a small tree. Character classes go into the program during
 * parsing, and nodes refer to them by index. A failed parse passes null or false up the call
 * chain, and Compile reports the first reason recorded.
 */
#include "core/services/words/regex/regex_compiler.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Serves both as "no upper limit" for a repeat and as the top value of a range. ParseCount stops
// at kMaxRepeat, so a written count cannot be mistaken for it.
constexpr uint32_t kInfinite = std::numeric_limits<uint32_t>::max();
using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// The parsed expression. Its depth is bounded by the parser's nesting
// limit, so the recursive walks below stay shallow.
struct Node {
  enum class Kind {
    kChar, kAny, kClass, kConcat, kAlt, kRepeat, kGroup,
    kInputStart, kInputEnd, kWordBoundary, kNotWordBoundary,
  };
  explicit Node(Kind k, uint32_t v = 0) : kind(k), value(v) {}

  Kind kind;
  uint32_t value;  // kChar: code point; kClass: class index; kGroup: group number, 0 when not capturing
  uint32_t min = 0;
  uint32_t max = 0;
  bool greedy = true;
  std::vector<std::unique_ptr<Node>> kids;
};

// Sorts the ranges and joins those that overlap or touch: a-c and d-f become a-f. An end at
// kInfinite is tested first, because adding 1 to it would wrap to 0 and keep the ranges after it
// from merging.
void Normalize(Ranges* ranges) {
  std::sort(ranges->begin(), ranges->end());
  Ranges merged;
  for (const auto& r : *ranges) {
    if (!merged.empty() && (merged.back().second == kInfinite || r.first <= merged.back().second + 1)) {
      merged.back().second = std::max(merged.back().second, r.second);
    } else {
      merged.push_back(r);
    }
  }
  *ranges = std::move(merged);
}

// Collects the gaps between the sorted ranges: for \D, the range 0x30-0x39 gives 0-0x2F and
// 0x3A-0xFFFFFFFF. |next| has 64 bits so that a range ending at the 32-bit maximum moves it past
// kInfinite and no tail is added.
Ranges Complement(Ranges ranges) {
  Normalize(&ranges);
  Ranges out;
  uint64_t next = 0;
  for (const auto& r : ranges) {
    if (r.first > next) out.emplace_back(static_cast<uint32_t>(next), r.first - 1);
    next = static_cast<uint64_t>(r.second) + 1;
  }
  if (next <= kInfinite) out.emplace_back(static_cast<uint32_t>(next), kInfinite);
  return out;
}

// \d, \s and \w as ECMAScript defines them.
Ranges EscapeRanges(uint32_t letter) {
  Ranges r;
  switch (letter | 0x20) {
    case 'd':
      r = {{'0', '9'}};
      break;
    case 'w':
      r = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
      break;
    default:  // 's': white space and line terminators
      r = {{0x09, 0x0D}, {0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029},
           {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
      break;
  }
  // The switch folded upper case onto lower case; here the case decides, and \D, \S and \W get the
  // complement.
  return letter >= 'a' ? r : Complement(std::move(r));
}

bool IsClassEscape(uint32_t c) {
  return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W';
}

// Setting bit 0x20 folds A-Z onto a-z and brings nothing else into that range: '@' becomes '`' and
// '[' becomes '{', both just outside.
bool IsAsciiAlnum(uint32_t c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

int HexValue(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return static_cast<int>((c | 0x20) - 'a' + 10);
  return -1;
}

class Parser {
 public:
  Parser(std::wstring_view pattern, RegexProgram* program) : pattern_(pattern), program_(program) {}

  // ParseDisjunction stops at the end or at a ')' that no group has claimed, so anything left over
  // starts with that ')'.
  std::unique_ptr<Node> Parse() {
    std::unique_ptr<Node> root = ParseDisjunction();
    if (root && !AtEnd()) return Fail("unmatched )");
    return root;
  }
  const std::string& error() const { return error_; }
  uint32_t groups() const { return groups_; }

 private:
  bool AtEnd() const { return pos_ >= pattern_.size(); }
  uint32_t Peek() const { return static_cast<uint32_t>(pattern_[pos_]); }
  uint32_t Next() { return static_cast<uint32_t>(pattern_[pos_++]); }
  // Records the first error; false or null for the caller to return.
  bool Error(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  std::unique_ptr<Node> Fail(const char* why) {
    Error(why);
    return nullptr;
  }

  std::unique_ptr<Node> ParseDisjunction() {
    // The top level counts as one, so 63 nested groups pass and the 64th is refused. The count
    // goes back down on success alone, since a failure ends the whole parse.
    if (++depth_ > RegexCompiler::kMaxDepth) return Fail("nesting too deep");
    auto alt = std::make_unique<Node>(Node::Kind::kAlt);
    for (;;) {
      std::unique_ptr<Node> branch = ParseAlternative();
      if (!branch) return nullptr;
      alt->kids.push_back(std::move(branch));
      if (AtEnd() || Peek() != '|') break;
      ++pos_;
    }
    --depth_;
    if (alt->kids.size() == 1) return std::move(alt->kids[0]);
    return alt;
  }

  std::unique_ptr<Node> ParseAlternative() {
    auto sequence = std::make_unique<Node>(Node::Kind::kConcat);
    // An empty alternative is allowed and yields a kConcat without kids, so "a|" matches "a" or
    // nothing.
    while (!AtEnd() && Peek() != '|' && Peek() != ')') {
      if (!ParseTerm(&sequence->kids)) return nullptr;
    }
    if (sequence->kids.size() == 1) return std::move(sequence->kids[0]);
    return sequence;
  }

  // Reads one atom and its optional quantifier. The caller must have checked that a character is
  // left and that it is neither '|' nor ')'. A ']' or '}' with nothing open falls to the default
  // case and is a literal.
  bool ParseTerm(std::vector<std::unique_ptr<Node>>* sequence) {
    std::unique_ptr<Node> atom;
    bool quantifiable = true;
    switch (Peek()) {
      case '^':
        ++pos_;
        atom = std::make_unique<Node>(Node::Kind::kInputStart);
        quantifiable = false;
        break;
      case '$':
        ++pos_;
        atom = std::make_unique<Node>(Node::Kind::kInputEnd);
        quantifiable = false;
        break;
      case '(':
        atom = ParseGroup();
        break;
      case '[':
        atom = ParseClass();
        break;
      case '.':
        ++pos_;
        atom = std::make_unique<Node>(Node::Kind::kAny);
        break;
      case '\\':
        atom = ParseAtomEscape(&quantifiable);
        break;
      // A second quantifier ends up here too, because the first was consumed together with its
      // atom: "a**" and "a{2}{3}" both fail.
      case '*':
      case '+':
      case '?':
      case '{':
        return Error("nothing to repeat");
      default:
        atom = std::make_unique<Node>(Node::Kind::kChar, Next());
        break;
    }
    if (!atom) return false;
    if (!AtEnd() && (Peek() == '*' || Peek() == '+' || Peek() == '?' || Peek() == '{')) {
      if (!quantifiable) {
        return Error("nothing to repeat");
      }
      auto repeat = std::make_unique<Node>(Node::Kind::kRepeat);
      if (!ParseQuantifier(&repeat->min, &repeat->max)) return false;
      // A '?' straight after the quantifier belongs to it: "a+?" is one repeat that prefers to
      // stop early.
      if (!AtEnd() && Peek() == '?') {
        ++pos_;
        repeat->greedy = false;
      }
      repeat->kids.push_back(std::move(atom));
      atom = std::move(repeat);
    }
    sequence->push_back(std::move(atom));
    return true;
  }

  // "{3}" gives 3 and 3, "{2,}" gives 2 and kInfinite, "{2,5}" gives 2 and 5, and "{5,2}" is
  // refused. A '{' without a well-formed count is an error, not a literal.
  bool ParseQuantifier(uint32_t* min, uint32_t* max) {
    switch (Next()) {
      case '*':
        *min = 0;
        *max = kInfinite;
        return true;
      case '+':
        *min = 1;
        *max = kInfinite;
        return true;
      case '?':
        *min = 0;
        *max = 1;
        return true;
      default:  // '{'
        break;
    }
    if (!ParseCount(min)) return false;
    if (!AtEnd() && Peek() == '}') {
      ++pos_;
      *max = *min;
      return true;
    }
    if (AtEnd() || Next() != ',') return Error("bad brace");
    if (!AtEnd() && Peek() == '}') {
      ++pos_;
      *max = kInfinite;
      return true;
    }
    if (!ParseCount(max)) return false;
    if (AtEnd() || Next() != '}') return Error("bad brace");
    if (*min > *max) return Error("bad repeat range");
    return true;
  }

  bool ParseCount(uint32_t* out) {
    if (AtEnd() || Peek() < '0' || Peek() > '9') return Error("bad brace");
    uint32_t value = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      value = value * 10 + (Next() - '0');
      // Tested after each digit, so |value| is at most 1000 before the next one and cannot pass
      // 10009, however many digits follow.
      if (value > RegexCompiler::kMaxRepeat) return Error("repeat count too large");
    }
    *out = value;
    return true;
  }

  std::unique_ptr<Node> ParseGroup() {
    ++pos_;  // '('
    uint32_t number = 0;
    if (!AtEnd() && Peek() == '?') {
      ++pos_;
      if (AtEnd()) return Fail("bad group");
      const uint32_t kind = Next();
      if (kind == '=' || kind == '!') return Fail("lookahead");
      if (kind != ':') return Fail("bad group");
    } else {
      if (groups_ >= RegexCompiler::kMaxGroups) return Fail("too many groups");
      // Taken before the inside is parsed, so groups are numbered by their opening parenthesis: in
      // "(a(b))" the outer one is 1 and the inner one 2. A non-capturing group keeps 0.
      number = ++groups_;
    }
    std::unique_ptr<Node> inner = ParseDisjunction();
    if (!inner) return nullptr;
    if (AtEnd() || Next() != ')') return Fail("missing )");
    auto group = std::make_unique<Node>(Node::Kind::kGroup, number);
    group->kids.push_back(std::move(inner));
    return group;
  }

  // Entries are appended and not removed during the parse, so the index in the node stays valid,
  // and the copies made for a repeat share one class.
  std::unique_ptr<Node> ClassNode(Ranges ranges, bool negated) {
    Normalize(&ranges);
    program_->classes.push_back(RegexProgram::CharClass{std::move(ranges), negated});
    return std::make_unique<Node>(Node::Kind::kClass, static_cast<uint32_t>(program_->classes.size() - 1));
  }

  std::unique_ptr<Node> ParseAtomEscape(bool* quantifiable) {
    ++pos_;  // '\'
    if (AtEnd()) return Fail("trailing backslash");
    const uint32_t c = Next();
    if (c == 'b' || c == 'B') {
      *quantifiable = false;
      return std::make_unique<Node>(c == 'b' ? Node::Kind::kWordBoundary : Node::Kind::kNotWordBoundary);
    }
    // \D, \S and \W arrive already complemented, so the class is not marked as negated.
    if (IsClassEscape(c)) return ClassNode(EscapeRanges(c), false);
    uint32_t value = 0;
    if (!ParseCharacterEscape(c, &value)) return nullptr;
    return std::make_unique<Node>(Node::Kind::kChar, value);
  }

  // The escape whose letter |c| was just read.
  bool ParseCharacterEscape(uint32_t c, uint32_t* value) {
    switch (c) {
      case 'f': *value = 0x0C; return true;
      case 'n': *value = 0x0A; return true;
      case 'r': *value = 0x0D; return true;
      case 't': *value = 0x09; return true;
      case 'v': *value = 0x0B; return true;
      case 'c':
        // Either case of the letter gives the same control character: 'J' is 74 and 'j' is 106,
        // and both leave 10 modulo 32.
        if (AtEnd() || (Peek() | 0x20) < 'a' || (Peek() | 0x20) > 'z') return Error("bad control escape");
        *value = Next() % 32;
        return true;
      case 'x':
        return ParseHex(2, value);
      case 'u':
        return ParseHex(4, value);
      case '0':
        if (!AtEnd() && Peek() >= '0' && Peek() <= '9') return Error("bad escape");
        *value = 0;
        return true;
      default:
        break;
    }
    if (c >= '1' && c <= '9') return Error("backreference");
    // Letters with no meaning above are refused, while punctuation and code points outside ASCII
    // stand for themselves.
    if (IsAsciiAlnum(c)) return Error("unknown escape");
    *value = c;
    return true;
  }

  bool ParseHex(int digits, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
      // The end of the pattern counts as a bad digit, so a final "\x4" fails. No more than
      // |digits| are read: "\x414" is 'A' and then a literal '4'.
      const int d = AtEnd() ? -1 : HexValue(Peek());
      if (d < 0) return Error("bad hex escape");
      ++pos_;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
  }

  // One class atom: a single code point (*set empty) or an escape set.
  bool ParseClassAtom(uint32_t* value, Ranges* set) {
    const uint32_t c = Next();
    if (c != '\\') {
      *value = c;
      return true;
    }
    if (AtEnd()) return Error("trailing backslash");
    const uint32_t e = Next();
    if (e == 'b') {
      *value = 0x08;
      return true;
    }
    if (e == 'B') return Error("bad escape in class");
    if (e == '-') {
      *value = '-';
      return true;
    }
    // An escape set is never empty, so the caller can tell it from a single code point by |set|
    // alone.
    if (IsClassEscape(e)) {
      *set = EscapeRanges(e);
      return true;
    }
    return ParseCharacterEscape(e, value);
  }

  std::unique_ptr<Node> ParseClass() {
    ++pos_;  // '['
    bool negated = false;
    if (!AtEnd() && Peek() == '^') {
      ++pos_;
      negated = true;
    }
    Ranges ranges;
    for (;;) {
      if (AtEnd()) return Fail("missing ]");
      if (Peek() == ']') {
        ++pos_;
        break;
      }
      uint32_t low = 0;
      Ranges low_set;
      if (!ParseClassAtom(&low, &low_set)) return nullptr;
      // A '-' just before the closing ']' is a literal, so "[a-]" holds 'a' and '-'. In "[a-c-e]"
      // the second '-' follows a finished range and is read as an atom of its own.
      const bool is_range = pos_ + 1 < pattern_.size() && Peek() == '-' && pattern_[pos_ + 1] != L']';
      if (!is_range) {
        if (low_set.empty()) {
          ranges.emplace_back(low, low);
        } else {
          ranges.insert(ranges.end(), low_set.begin(), low_set.end());
        }
        continue;
      }
      ++pos_;  // '-'
      uint32_t high = 0;
      Ranges high_set;
      if (!ParseClassAtom(&high, &high_set)) return nullptr;
      // A set cannot be the end of a range, so "[\d-x]" is refused, as is the reversed "[z-a]".
      if (!low_set.empty() || !high_set.empty() || low > high) return Fail("bad class range");
      ranges.emplace_back(low, high);
    }
    return ClassNode(std::move(ranges), negated);
  }

  std::wstring_view pattern_;
  RegexProgram* program_;
  size_t pos_ = 0;
  int depth_ = 0;
  uint32_t groups_ = 0;
  std::string error_;
};

// Instruction counts saturate just above the limit, so no product of
// repeat counts can overflow.
constexpr uint64_t kSizeCap = RegexCompiler::kMaxInstructions + 1;
uint64_t SatAdd(uint64_t a, uint64_t b) { return std::min(a + b, kSizeCap); }
uint64_t SatMul(uint64_t a, uint64_t b) { return std::min(a * b, kSizeCap); }

// Must agree with what Emitter writes for each kind of node, because Compile tests the limit and
// reserves the space from this count.
uint64_t ProgramSize(const Node& node) {
  switch (node.kind) {
    case Node::Kind::kConcat: {
      uint64_t size = 0;
      for (const auto& kid : node.kids) size = SatAdd(size, ProgramSize(*kid));
      return size;
    }
    case Node::Kind::kAlt: {
      uint64_t size = 2 * (node.kids.size() - 1);
      for (const auto& kid : node.kids) size = SatAdd(size, ProgramSize(*kid));
      return size;
    }
    case Node::Kind::kGroup:
      return SatAdd(ProgramSize(*node.kids[0]), node.value != 0 ? 2 : 0);
    case Node::Kind::kRepeat: {
      const uint64_t body = ProgramSize(*node.kids[0]);
      // An open-ended repeat adds a body, a split and a jump; a limited one adds a split and a
      // body for each optional pass. "a+" counts 1 + 3 = 4 and "a{2,4}" counts 2 + 2 x 2 = 6.
      const uint64_t optional =
          node.max == kInfinite ? SatAdd(body, 2) : SatMul(node.max - node.min, SatAdd(body, 1));
      return SatAdd(SatMul(node.min, body), optional);
    }
    default:
      return 1;
  }
}

// Instructions run on into the next one unless they branch. The target of a forward branch is
// unknown when it is pushed, so it is filled in once the code in between exists; Push returns an
// index for this, which holds even if the vector moves.
class Emitter {
 public:
  explicit Emitter(RegexProgram* program) : insts_(&program->insts) {}

  void Emit(const Node& node) {
    using Op = RegexProgram::Inst::Op;
    switch (node.kind) {
      case Node::Kind::kChar:
        Push(Op::kChar, node.value);
        break;
      case Node::Kind::kAny:
        Push(Op::kAny);
        break;
      case Node::Kind::kClass:
        Push(Op::kClass, node.value);
        break;
      case Node::Kind::kInputStart:
        Push(Op::kInputStart);
        break;
      case Node::Kind::kInputEnd:
        Push(Op::kInputEnd);
        break;
      case Node::Kind::kWordBoundary:
        Push(Op::kWordBoundary);
        break;
      case Node::Kind::kNotWordBoundary:
        Push(Op::kNotWordBoundary);
        break;
      case Node::Kind::kConcat:
        for (const auto& kid : node.kids) Emit(*kid);
        break;
      case Node::Kind::kAlt: {
        // For "a|b" after the opening save at 0: 1 splits to 2 and 4, 2 is "a", 3 jumps to 5, 4 is
        // "b". The split names the earlier branch first, which gives it priority.
        std::vector<size_t> exits;
        for (size_t i = 0; i + 1 < node.kids.size(); ++i) {
          const size_t split = Push(Op::kSplit);
          (*insts_)[split].x = Here();
          Emit(*node.kids[i]);
          exits.push_back(Push(Op::kJmp));
          (*insts_)[split].y = Here();
        }
        Emit(*node.kids.back());
        for (size_t exit : exits) (*insts_)[exit].x = Here();
        break;
      }
      case Node::Kind::kGroup:
        // Group n writes its start to slot 2n and its end to slot 2n + 1. Copies made for a repeat
        // use the same slots, so a later pass overwrites an earlier one.
        if (node.value != 0) Push(Op::kSave, 2 * node.value);
        Emit(*node.kids[0]);
        if (node.value != 0) Push(Op::kSave, 2 * node.value + 1);
        break;
      case Node::Kind::kRepeat:
        EmitRepeat(node);
        break;
    }
  }

 private:
  uint32_t Here() const { return static_cast<uint32_t>(insts_->size()); }
  size_t Push(RegexProgram::Inst::Op op, uint32_t x = 0) {
    insts_->push_back(RegexProgram::Inst{op, x, 0});
    return insts_->size() - 1;
  }
  // A split that prefers |body| when greedy and |out| when lazy.
  void SetSplit(size_t at, uint32_t body, uint32_t out, bool greedy) {
    (*insts_)[at].x = greedy ? body : out;
    (*insts_)[at].y = greedy ? out : body;
  }

  void EmitRepeat(const Node& node) {
    const Node& body = *node.kids[0];
    for (uint32_t i = 0; i < node.min; ++i) Emit(body);
    if (node.max == kInfinite) {
      // "a*" starting at index 5 has the split at 5, "a" at 6, the jump back to 5 at 7, and its
      // exit at 8.
      const size_t loop = Push(RegexProgram::Inst::Op::kSplit);
      Emit(body);
      Push(RegexProgram::Inst::Op::kJmp, static_cast<uint32_t>(loop));
      SetSplit(loop, static_cast<uint32_t>(loop + 1), Here(), node.greedy);
      return;
    }
    std::vector<size_t> splits;
    for (uint32_t i = node.min; i < node.max; ++i) {
      splits.push_back(Push(RegexProgram::Inst::Op::kSplit));
      Emit(body);
    }
    // Skipping one optional pass skips the rest too, so the splits share one exit, which is known
    // after the last copy. "a{1,3}" becomes a, split, a, split, a.
    for (size_t split : splits) SetSplit(split, static_cast<uint32_t>(split + 1), Here(), node.greedy);
  }

  std::vector<RegexProgram::Inst>* insts_;
};

}  // namespace

std::optional<RegexProgram> RegexCompiler::Compile(std::wstring_view pattern, std::string* error) {
  RegexProgram program;
  Parser parser(pattern, &program);
  std::unique_ptr<Node> root = parser.Parse();
  if (!root) {
    if (error != nullptr) *error = parser.error();
    return std::nullopt;
  }
  // Two saves around the whole match and the final match instruction.
  const uint64_t size = SatAdd(ProgramSize(*root), 3);
  if (size > kMaxInstructions) {
    if (error != nullptr) *error = "program too large";
    return std::nullopt;
  }
  program.group_count = parser.groups();
  program.insts.reserve(size);
  // Slots 0 and 1 bracket the whole match. kMatch comes last and does not advance, so the matcher
  // can step to the next instruction from any other without a range check.
  program.insts.push_back(RegexProgram::Inst{RegexProgram::Inst::Op::kSave, 0, 0});
  Emitter(&program).Emit(*root);
  program.insts.push_back(RegexProgram::Inst{RegexProgram::Inst::Op::kSave, 1, 0});
  program.insts.push_back(RegexProgram::Inst{RegexProgram::Inst::Op::kMatch, 0, 0});
  return program;
}
