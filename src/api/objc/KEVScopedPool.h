// KEVScopedPool: an autorelease pool for the scope of a C++ block of code.
// The engine calls the observer on its own threads, where no pool exists;
// objects autoreleased there drain when the scope ends. Stack only.
#ifndef NEROVA_API_OBJC_KEV_SCOPED_POOL_H_
#define NEROVA_API_OBJC_KEV_SCOPED_POOL_H_

#import <Foundation/Foundation.h>

#include "api/objc/KEVClassCache.h"

class KEVScopedPool {
 public:
  KEVScopedPool() : pool_([[KEV_CLASS(NSAutoreleasePool) alloc] init]) {}
  ~KEVScopedPool() { [pool_ release]; }
  KEVScopedPool(const KEVScopedPool&) = delete;
  KEVScopedPool& operator=(const KEVScopedPool&) = delete;

 private:
  NSAutoreleasePool* pool_;
};

#endif  // NEROVA_API_OBJC_KEV_SCOPED_POOL_H_
