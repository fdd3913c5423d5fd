// Sets the process umask for its lifetime and puts the earlier one back. The
// umask is process-wide: use it only in a test that creates its files on the
// test's own threads.
#ifndef NEROVA_TESTING_SUPPORT_SCOPED_UMASK_H_
#define NEROVA_TESTING_SUPPORT_SCOPED_UMASK_H_

#include <sys/stat.h>

namespace nerova::testing {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  const mode_t saved_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_SCOPED_UMASK_H_
