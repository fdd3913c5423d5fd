// LineCommand: one command of the line protocols that the scriptable test
// client and nerova-testserver read on their standard input: a name and its
// words, separated by spaces. A word "key=value" is also an option under
// its key; its value runs to the next space.
//
//   LineCommand c = LineCommand::Parse("init port=4000 device=phone");
//   c.name() == "init"; c.Option("port") == "4000"; c.Word(1) == "device=phone"
//
// FormatField writes the other direction: "key=value", the value quoted
// (with \" \\ \n escapes) when it is empty or holds a space, a quote, a
// backslash or a line break, so that an event line stays one line.
//
// A plain value; any thread.
#ifndef NEROVA_TESTING_SUPPORT_LINE_COMMAND_H_
#define NEROVA_TESTING_SUPPORT_LINE_COMMAND_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nerova::testing {

class LineCommand {
 public:
  // Leading, trailing and repeated spaces (and a trailing "\r") are
  // ignored; an empty line gives an empty name.
  static LineCommand Parse(const std::string& line);
  static std::string FormatField(const std::string& key, const std::string& value);
  // "result <name> code=<code>", with message="..." after a failure that
  // carries one: the line a client prints for each command's answer.
  static std::string ResultLine(const std::string& name, int32_t code, const std::string& message);

  const std::string& name() const { return name_; }
  // The words after the name.
  const std::vector<std::string>& words() const { return words_; }
  // Word |index| after the name; empty when there is none.
  std::string Word(size_t index) const { return index < words_.size() ? words_[index] : std::string(); }
  // The value of the first word "key=..."; |fallback| when there is none.
  std::string Option(const std::string& key, const std::string& fallback = "") const;
  bool HasOption(const std::string& key) const;

 private:
  std::string name_;
  std::vector<std::string> words_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_LINE_COMMAND_H_
