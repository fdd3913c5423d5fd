/*
 * Names, builds and reads back the zip archives that carry log files, using minizip. Zip handles
 * one file at a time: open it, start an entry, copy the bytes through one reused buffer, close
 * both. Its result tells only whether the archive was created and closed, not whether every file
 * got in; EntrySizes shows what an archive really holds.
 */
#include "core/foundation/log/log_file_zipper.h"

#include <fcntl.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/foundation/util/common_util.h"
#include "platform/base/file_util.h"

namespace {

// minizip's file open, for the archive only ever created here: the file is
// made with mode 0600 (fopen would leave it to the umask) and handed over as
// the FILE stream that the rest of minizip's stdio functions expect.
voidpf OpenNewZipFile(voidpf /*opaque*/, const void* filename, int mode) {
  if (filename == nullptr || (mode & ZLIB_FILEFUNC_MODE_CREATE) == 0) return nullptr;
  const int fd = base::OpenPrivateFile(static_cast<const char*>(filename), O_WRONLY | O_TRUNC);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "wb");
  // fdopen takes over |fd| only when it succeeds; after that, closing the stream closes it.
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

std::string LogFileZipper::MakeZipPath(const std::string& folder, uint64_t tiny_id,
                                       int64_t last_upload, int64_t now) {
  return folder + "/nerova_" + std::to_string(tiny_id) + "_" +
         CommonUtil::FormatTime(last_upload, false) + "_" + CommonUtil::FormatTime(now, false) + ".zip";
}

bool LogFileZipper::IsUploadArchiveName(std::string_view name) {
  constexpr std::string_view kPrefix = "nerova_";
  constexpr std::string_view kSuffix = ".zip";
  // Strictly longer than both parts together (7 + 4), so a bare "nerova_.zip" is refused.
  return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

bool LogFileZipper::Zip(const std::set<std::string>& files, const std::string& zip_path) {
  zlib_filefunc64_def file_functions;
  fill_fopen64_filefunc(&file_functions);
  // Set after the fill, which would overwrite it; the other functions stay minizip's stdio ones.
  file_functions.zopen64_file = OpenNewZipFile;
  zipFile zip = zipOpen2_64(zip_path.c_str(), APPEND_STATUS_CREATE, nullptr, &file_functions);
  if (zip == nullptr) return false;
  std::vector<char> chunk;
  for (const std::string& path : files) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    zip_fileinfo info;
    std::memset(&info, 0, sizeof(info));
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1) != ZIP_OK) {
      close(fd);
      break;
    }
    // The size is taken once, so lines appended during the copy are left out. A 25 MiB file is
    // read in pieces of up to 10, 10 and 5 MiB; for an empty one the buffer is still 1 byte, but
    // the loop does not run.
    const int64_t size = CommonUtil::GetFileSize(path);
    chunk.resize(static_cast<std::size_t>(std::clamp<int64_t>(size, 1, kChunkSize)));
    int64_t offset = 0;
    while (offset < size) {
      const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(size - offset, kChunkSize));
      const ssize_t got = pread(fd, chunk.data(), want, offset);
      if (got < 0 && errno == EINTR) continue;
      // 0 means the file became shorter than |size|; without this stop the loop would never end.
      if (got <= 0) break;  // keep what was copied
      if (zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(got)) != ZIP_OK) break;
      offset += got;
    }
    zipCloseFileInZip(zip);
    close(fd);
  }
  return zipClose(zip, nullptr) == ZIP_OK;
}

std::map<std::string, uint64_t> LogFileZipper::EntrySizes(const std::string& zip_path) {
  std::map<std::string, uint64_t> sizes;
  unzFile zip = unzOpen64(zip_path.c_str());
  if (zip == nullptr) return sizes;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) break;
    // Entries of the same name share one key, and the last one's size stays.
    sizes[name] = info.uncompressed_size;
  }
  unzClose(zip);
  return sizes;
}
