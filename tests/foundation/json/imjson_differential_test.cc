/*
 * Reads the same text with the production reader and with a reference reader and requires equal
 * results. The inputs are random texts, small edits of realistic documents, and nesting around the
 * depth limit, all passed through one comparison helper. Only agreement is tested here, not what
 * the right result is.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/json_writer.h"
#include "foundation/json/reference_json_reader.h"

namespace imjson {
namespace {

// The kinds are compared first because == lets some different number kinds be equal, such as int 3
// and float 3.0. A failed ASSERT returns only from this helper, so the caller goes on to its next
// text.
void ExpectSameRead(const std::string& text) {
  Value fast = Deserialize(text);
  Value slow = reference::Deserialize(text);
  ASSERT_EQ(fast.GetType(), slow.GetType()) << text;
  ASSERT_TRUE(fast == slow) << text << "\nfast: " << Serialize(fast) << "\nslow: " << Serialize(slow);
}

// The linear reader and the literal, rescanning one agree on documents made
// of the characters that steer the slicing rules.
TEST(ImjsonDifferentialTest, RandomDocumentsReadAlike) {
  static const char kAlphabet[] = "{}[]{}[]\"\"\"::,,,\\\\ \n1209.-+eEtrufalsnxu ";
  // The fixed seed makes the generator give the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937 random(20261214);
  for (int round = 0; round < 30000; ++round) {
    std::size_t length = 1 + random() % 40;
    std::string text;
    // First and last brackets are drawn independently, so mismatched pairs such as "{...]" occur
    // as well.
    text += (random() % 2) ? '{' : '[';
    // The -1 keeps the literal's closing NUL out of the draw.
    for (std::size_t i = 0; i < length; ++i) text += kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    text += (random() % 2) ? '}' : ']';
    ExpectSameRead(text);
  }
}

// Mutations of realistic documents: one character replaced, dropped or
// duplicated at every position.
TEST(ImjsonDifferentialTest, MutatedDocumentsReadAlike) {
  const std::string seeds[] = {
      R"({"a":{"b":[1,2.5,"x\u00e9",true,null]},"c":-3,"d":"q\"\\"})",
      R"([[1],{"k":"]"},"\ud83d\ude00", 1e5 , TRUE, [ {"z":[[]]} ] ])",
      R"({"list":[{"id":1,"n":"a,b"},{"id":2,"n":"c]d"}],"e":{}})",
  };
  const std::string swaps = "{}[]\",:\\ 0e.";
  for (const std::string& seed : seeds) {
    ExpectSameRead(seed);
    for (std::size_t i = 0; i < seed.size(); ++i) {
      ExpectSameRead(seed.substr(0, i) + seed.substr(i + 1));
      // Doubles character i: "[1]" with i = 1 becomes "[11]".
      ExpectSameRead(seed.substr(0, i) + seed[i] + seed.substr(i));
      for (char c : swaps) {
        std::string mutated = seed;
        mutated[i] = c;
        ExpectSameRead(mutated);
      }
    }
  }
}

TEST(ImjsonDifferentialTest, DeepDocumentsReadAlike) {
  for (int depth : {kMaxJsonDepth - 1, kMaxJsonDepth, kMaxJsonDepth + 1}) {
    std::string arrays(depth, '['), objects;
    arrays += "1" + std::string(depth, ']');
    for (int i = 0; i < depth; ++i) objects += "{\"k\":";
    // The array inside adds a level: depth 2 gives {"k":{"k":[1]}}, three levels deep. The
    // smallest depth here therefore already reaches the limit itself.
    objects += "[1]" + std::string(depth, '}');
    ExpectSameRead(arrays);
    ExpectSameRead(objects);
  }
}

}  // namespace
}  // namespace imjson
