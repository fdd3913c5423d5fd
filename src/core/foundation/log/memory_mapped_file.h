// MemoryMappedFile: the appender's cache file, mapped readable, writable and
// shared, so that what the block buffer writes into it reaches the page
// cache at once and survives a crash of the process. Owned by the appender;
// used under its buffer lock.
#ifndef NEROVA_CORE_FOUNDATION_LOG_MEMORY_MAPPED_FILE_H_
#define NEROVA_CORE_FOUNDATION_LOG_MEMORY_MAPPED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

class MemoryMappedFile {
 public:
  MemoryMappedFile() = default;
  ~MemoryMappedFile() { Close(); }
  MemoryMappedFile(const MemoryMappedFile&) = delete;
  MemoryMappedFile& operator=(const MemoryMappedFile&) = delete;

  // Maps |path| with exactly |size| bytes. A missing file is created
  // (mode 0600) and zero-filled. An existing file of another size is not
  // trusted: it is emptied and zero-filled at |size|, so the mapping always
  // matches what the caller assumes. False (and nothing mapped) on failure.
  bool Open(const std::string& path, std::size_t size);
  void Close();

  bool is_open() const { return data_ != nullptr; }
  uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_MEMORY_MAPPED_FILE_H_
