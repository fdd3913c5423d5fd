/*
 * Builds, copies and prints the file element. The constructor stamps the element kind, and Clone
 * gives the caller an owned copy behind the base type. GetDescription supplies a display name,
 * while ToString prints the stored fields as they are, without that fallback.
 */
#include "core/model/media_element/file_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/util/common_util.h"
#include "core/model/internal/text_format.h"
#include "core/model/media_element/url_list_text.h"

namespace im {

FileElement::FileElement() { element_type = kElementTypeFile; }
FileElement::FileElement(const FileElement&) = default;
FileElement::FileElement(FileElement&&) noexcept = default;
FileElement& FileElement::operator=(const FileElement&) = default;
FileElement& FileElement::operator=(FileElement&&) noexcept = default;
FileElement::~FileElement() = default;

std::string FileElement::GetDescription() const {
  // An explicit file name wins; only when it is empty is the name taken from the local path.
  return file_name.empty() ? CommonUtil::GetFileName(file_path) : file_name;
}

std::unique_ptr<MessageBaseElement> FileElement::Clone() const { return std::make_unique<FileElement>(*this); }

std::string FileElement::ToString() const {
  return internal::Format(
      "[file] file_uuid:%s\n       file_name:%s\n       file_path:%s\n       file_size:%d bytes\n"
      "       business_id:%s\n       file_download_url:%s",
      file_uuid.c_str(), file_name.c_str(), file_path.c_str(), static_cast<int>(file_size),
      FileBusinessIDToString(static_cast<int>(business_id)).c_str(), internal::UrlListText(file_download_url).c_str());
}

}  // namespace im
