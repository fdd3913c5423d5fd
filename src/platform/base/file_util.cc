#include "platform/base/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace base {
namespace {

bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// open and mkdir take the umask's bits out of the mode they are given. A
// umask never adds bits, so a new entry is never wider than asked; but one
// that takes the user's own bits away would leave a file its creator cannot
// reopen. A new entry, still empty and reachable only by its creator, gets
// the asked mode back.
void RestoreCreationMode(int fd, unsigned mode) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != mode) {
    // A file system without modes refuses; the file stays as it was made.
    (void)::fchmod(fd, mode);
  }
}

void RestoreCreationMode(const std::string& folder, unsigned mode) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) != mode) {
    (void)::chmod(folder.c_str(), mode);
  }
}

}  // namespace

int OpenPrivateFile(const std::string& path, int flags) {
  flags = (flags & ~O_CREAT) | O_CLOEXEC;
  // Creating exclusively tells a new file from an existing one. A file
  // removed between the two opens is created on the next turn; a few turns
  // are enough, as that takes someone deleting it at the same moment.
  for (int turn = 0; turn < 4; ++turn) {
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, kPrivateFileMode);
    if (fd >= 0) {
      RestoreCreationMode(fd, kPrivateFileMode);
      return fd;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST || (flags & O_EXCL) != 0) return -1;
    do {
      fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return -1;
}

bool ReadFileToString(const std::string& path, std::string* contents, std::size_t max_size) {
  contents->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string out;
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > max_size) {
      ok = false;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (ok) *contents = std::move(out);
  return ok;
}

bool WriteFile(const std::string& path, std::string_view data) {
  int fd = OpenPrivateFile(path, O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  return ::close(fd) == 0 && ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode) {
  std::random_device rd;
  std::string tmp = path + ".tmp" + std::to_string(rd());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

bool CreateDirectory(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), kPrivateDirectoryMode) == 0) {
      RestoreCreationMode(partial, kPrivateDirectoryMode);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return DirectoryExists(path);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<int64_t> GetFileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

bool DeleteFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

}  // namespace base
