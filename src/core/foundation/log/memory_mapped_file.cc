#include "core/foundation/log/memory_mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/base/file_util.h"

namespace {

// Writes |size| zero bytes from offset 0, so the file's blocks are allocated
// now: a mapped page that cannot be backed later would kill the process.
bool ZeroFill(int fd, std::size_t size) {
  std::vector<uint8_t> zeros(std::min<std::size_t>(size, 65536), 0);
  std::size_t done = 0;
  while (done < size) {
    const std::size_t n = std::min(zeros.size(), size - done);
    ssize_t w = pwrite(fd, zeros.data(), n, static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

bool MemoryMappedFile::Open(const std::string& path, std::size_t size) {
  Close();
  if (path.empty() || size == 0) return false;
  struct stat st;
  const bool existed = lstat(path.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return false;
  int fd = base::OpenPrivateFile(path, O_RDWR | O_NOFOLLOW);
  if (fd < 0) return false;
  bool fresh = !existed;
  if (existed && static_cast<std::size_t>(st.st_size) != size) {
    // Its content was laid out for another size; start it over.
    if (ftruncate(fd, 0) != 0) {
      close(fd);
      return false;
    }
    fresh = true;
  }
  if (fresh && (ftruncate(fd, static_cast<off_t>(size)) != 0 || !ZeroFill(fd, size))) {
    close(fd);
    if (!existed) unlink(path.c_str());
    return false;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    return false;
  }
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  fd_ = fd;
  return true;
}

void MemoryMappedFile::Close() {
  if (data_ != nullptr) munmap(data_, size_);
  if (fd_ >= 0) close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
}
