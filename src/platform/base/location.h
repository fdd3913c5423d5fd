// Where a task or callback was created: function, file and line. Carried with
// every posted task so that logs and slow-task reports can name its origin.
// A plain value; copy it freely on any thread. The strings it points to are
// string literals from FROM_HERE and live for the whole process.
#ifndef NEROVA_PLATFORM_BASE_LOCATION_H_
#define NEROVA_PLATFORM_BASE_LOCATION_H_

#include <string>

namespace base {

class Location {
 public:
  constexpr Location() = default;
  constexpr Location(const char* function_name, const char* file_name, int line_number)
      : function_name_(function_name), file_name_(file_name), line_number_(line_number) {}

  // A location that carries only a name, for tasks tagged by the operation
  // they carry out (for example "NotifySystemNetworkChange").
  static constexpr Location FromName(const char* function_name) {
    return Location(function_name, nullptr, -1);
  }

  bool has_source_info() const { return function_name_ != nullptr; }
  // Never null: "unknown" when the location was default-constructed.
  const char* function_name() const { return function_name_ ? function_name_ : "unknown"; }
  const char* file_name() const { return file_name_ ? file_name_ : ""; }
  int line_number() const { return line_number_; }

  // "function@file:line", or the function name alone when there is no file.
  std::string ToString() const;

 private:
  const char* function_name_ = nullptr;
  const char* file_name_ = nullptr;
  int line_number_ = -1;
};

}  // namespace base

// The location of the code that uses it; the function name is the enclosing
// function's own (__func__).
#define FROM_HERE ::base::Location(__func__, __FILE__, __LINE__)

#endif  // NEROVA_PLATFORM_BASE_LOCATION_H_
