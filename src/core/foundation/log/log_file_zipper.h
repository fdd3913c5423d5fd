// LogFileZipper: packs log files into one zip archive for upload: one deflate
// entry per file, named after the file, with no time stamp or attributes,
// copied in chunks of at most 10 MiB. Runs on the calling thread (the
// logic thread when an upload is due); no state.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_FILE_ZIPPER_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_FILE_ZIPPER_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

class LogFileZipper {
 public:
  static constexpr std::size_t kChunkSize = 10485760;

  // <folder>/nerova_<tiny id>_<last>_<now>.zip, times in the local compact
  // form "%Y%m%d%H%M%S".
  static std::string MakeZipPath(const std::string& folder, uint64_t tiny_id, int64_t last_upload,
                                 int64_t now);
  // True for a file name of the form MakeZipPath gives ("nerova_" ...
  // ".zip"): an upload archive of this logger.
  static bool IsUploadArchiveName(std::string_view name);

  // Creates |zip_path| holding |files| in set order. A file that cannot be
  // opened, or whose entry cannot be created, ends the packing (the files
  // before it stay in the archive); a read error ends that entry early. True
  // when the archive was created and closed without error.
  static bool Zip(const std::set<std::string>& files, const std::string& zip_path);

  // The entries of |zip_path| by name, with the bytes each unpacks to; empty
  // when the archive cannot be read.
  static std::map<std::string, uint64_t> EntrySizes(const std::string& zip_path);
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_FILE_ZIPPER_H_
