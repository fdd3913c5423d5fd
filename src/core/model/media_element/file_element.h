// im::FileElement (kind 6): a file. Owned by its message.
#ifndef NEROVA_CORE_MODEL_MEDIA_ELEMENT_FILE_ELEMENT_H_
#define NEROVA_CORE_MODEL_MEDIA_ELEMENT_FILE_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API FileElement : public MessageBaseElement {
 public:
  FileElement();
  FileElement(const FileElement&);
  FileElement(FileElement&&) noexcept;
  FileElement& operator=(const FileElement&);
  FileElement& operator=(FileElement&&) noexcept;
  ~FileElement() override;

  std::string GetDescription() const override;
  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[file] file_uuid:%s" and the indented file fields and URLs.
  std::string ToString() const override;

  std::string file_uuid;
  // Name shown to users.
  std::string file_name;
  std::string file_path;
  uint32_t file_size = 0;
  // As for sound.
  uint32_t business_id = 0;
  std::vector<std::string> file_download_url;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MEDIA_ELEMENT_FILE_ELEMENT_H_
