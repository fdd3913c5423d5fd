// The callback objects through which the exported C++ interface reports the
// result of an operation. The app derives from one of them, owns the object
// and passes a plain pointer (null: no report wanted).
//
// Threads: results, progress reports and errors reach the object on the main
// queue, never inside the call that started the operation; only an argument
// error found by the operation itself is reported at once on the calling
// thread (code 6017).
//
// Lifetime: every V2KEVBaseCallback is known to the library from its
// construction to its destruction. A callback destroyed before its report
// arrives is never called, and a new object built at the same address does not
// receive the old report. Destroying a callback on another thread while its
// method runs waits until the method returns; a method may delete its own
// object or create and destroy others. As with listeners, the wait happens in
// the base destructor, after the derived part is gone: destroy a callback on
// the main queue, or only once its report can no longer be running.
#ifndef NEROVA_V2KEV_CALLBACK_H_
#define NEROVA_V2KEV_CALLBACK_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVString.h"

class V2KEVMessage;

// The classes below have their destructors in the library, so that their
// type information and virtual tables are the library's, one for every app
// and module.

class NEROVA_API V2KEVBaseCallback {
 public:
  V2KEVBaseCallback();
  V2KEVBaseCallback(const V2KEVBaseCallback&);
  V2KEVBaseCallback& operator=(const V2KEVBaseCallback&) { return *this; }
  virtual ~V2KEVBaseCallback();
};

class NEROVA_API V2KEVCallback : public V2KEVBaseCallback {
 public:
  ~V2KEVCallback() override;
  virtual void OnSuccess() = 0;
  virtual void OnError(int error_code, const V2KEVString& error_message) = 0;
};

template <typename T>
class NEROVA_API V2KEVValueCallback : public V2KEVBaseCallback {
 public:
  ~V2KEVValueCallback() override = default;
  virtual void OnSuccess(const T& value) = 0;
  virtual void OnError(int error_code, const V2KEVString& error_message) = 0;
};

class NEROVA_API V2KEVSendCallback : public V2KEVBaseCallback {
 public:
  ~V2KEVSendCallback() override;
  virtual void OnSuccess(const V2KEVMessage& message) = 0;
  virtual void OnError(int error_code, const V2KEVString& error_message) = 0;
  // |progress| in percent.
  virtual void OnProgress(uint32_t progress) = 0;
};

class NEROVA_API V2KEVDownloadCallback : public V2KEVBaseCallback {
 public:
  ~V2KEVDownloadCallback() override;
  virtual void OnSuccess() = 0;
  virtual void OnError(int error_code, const V2KEVString& error_message) = 0;
  virtual void OnDownloadProgress(uint32_t current_size, uint32_t total_size) = 0;
};

// One report whatever the outcome: the code, its text and the value.
template <typename T>
class NEROVA_API V2KEVCompleteCallback : public V2KEVBaseCallback {
 public:
  ~V2KEVCompleteCallback() override = default;
  virtual void OnComplete(int error_code, const V2KEVString& error_message, const T& value) = 0;
};

#endif  // NEROVA_V2KEV_CALLBACK_H_
