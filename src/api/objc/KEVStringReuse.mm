#include "api/objc/KEVStringReuse.h"


#include "api/objc/KEVConvert.h"

namespace {

thread_local KEVStringReuse* current_scope = nullptr;

}  // namespace

KEVStringReuse::KEVStringReuse() : outer_(current_scope) { current_scope = this; }

KEVStringReuse::~KEVStringReuse() {
  current_scope = outer_;
  for (Entry& entry : entries_) [entry.string release];
}

KEVStringReuse* KEVStringReuse::Current() { return current_scope; }

NSString* KEVStringReuse::NewString(const std::string& text) {
  if (text.size() > kLongestKept) return KEVNewOCString(text);
  ++clock_;
  Entry* oldest = &entries_[0];
  for (Entry& entry : entries_) {
    if (entry.string != nil && entry.text == text) {
      entry.used = clock_;
      return [entry.string retain];
    }
    if (entry.used < oldest->used) oldest = &entry;
  }
  NSString* string = KEVNewOCString(text);
  if (string == nil) return nil;
  [oldest->string release];
  oldest->text = text;
  oldest->string = [string retain];
  oldest->used = clock_;
  return string;
}

NSString* KEVNewSharedOCString(const std::string& text) {
  if (text.empty()) return nil;
  KEVStringReuse* scope = KEVStringReuse::Current();
  return scope != nullptr ? scope->NewString(text) : KEVNewOCString(text);
}
