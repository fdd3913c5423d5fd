// LogLayout: the one layout of every log line, fixed to the character:
//   "KEV: " time " " level-letter " " pid-tid(padded to 16) "|-"
//   file:line(padded to 40) function(padded to 40) "|" message "\n"
// The time is local "%Y-%m-%d %H:%M:%S.mmm". Re-entrant; safe on any thread.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_LAYOUT_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_LAYOUT_H_

#include <string>
#include <string_view>

// The letter of a level 1..7 ("T V D I W E A"); "" for any other level.
std::string_view LogLevelLetter(int level);

// The location part: the file name after its last "\" and then its last "/",
// followed by ":" and |line| unless |line| is 0.
std::string LogLocation(std::string_view file, int line);

// The whole line, ending in "\n". Without |with_header| the line is the
// message and "\n" alone.
std::string LogLayout(int level, std::string_view file, std::string_view function, int line,
                      std::string_view message, bool with_header);

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_LAYOUT_H_
