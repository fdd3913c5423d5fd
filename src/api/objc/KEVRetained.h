// KEVRetained: a strong reference to an Objective-C object that a block can
// capture. The BlocksRuntime used on Linux copies a block's captured objects
// without retaining them (it has no hook into the Objective-C runtime), so a
// block that must keep an object alive captures it through this holder: the
// block's copy runs the C++ copy constructor (a retain) and its disposal the
// destructor (a release). Any thread; a value type.
#ifndef NEROVA_API_OBJC_KEV_RETAINED_H_
#define NEROVA_API_OBJC_KEV_RETAINED_H_

#import <Foundation/Foundation.h>

template <typename T>
class KEVRetained {
 public:
  explicit KEVRetained(T object) : object_([object retain]) {}
  KEVRetained(const KEVRetained& other) : object_([other.object_ retain]) {}
  KEVRetained& operator=(const KEVRetained&) = delete;
  ~KEVRetained() { [object_ release]; }

  T get() const { return object_; }

 private:
  T object_;
};

#endif  // NEROVA_API_OBJC_KEV_RETAINED_H_
