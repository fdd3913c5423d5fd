// MessageElementDownload: the message center's download of one media
// element (image, sound, video, snapshot, file) to a local path, through the
// object-storage queue (QormHelper::DownloadFile).
//
// The URL of a received element comes from the peer who sent it, so it is
// checked before anything is fetched: only http and https, and, when the
// server configuration lists the object store's download hosts
// (kAllowedHostsKey, hosts separated by ","), only those hosts. A refused
// URL answers 6017 at once and nothing is fetched. The transfer writes into
// a temporary file beside the target and moves it into place only when the
// download succeeded, so a failed download leaves an existing file alone.
//
// Progress reports come with code 0 and an empty text; the result callback
// runs once, with the downloader's code (6009 download failed, 7004 local
// file, 6017 bad parameter). Logic thread only; a value with no state kept
// between calls.
#ifndef NEROVA_CORE_MESSAGE_MEDIA_MESSAGE_ELEMENT_DOWNLOAD_H_
#define NEROVA_CORE_MESSAGE_MEDIA_MESSAGE_ELEMENT_DOWNLOAD_H_

#include <string>

#include "core/engine/module/module_callbacks.h"
#include "core/model/history/download_param.h"

class MessageElementDownload {
 public:
  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr char kAllowedHostsKey[] = "qorm_download_host_list";

  // Checks |param|'s URL and queues the download; see the class comment.
  static void Start(const im::DownloadParam& param, DownloadProgressCallback progress, ResultCallback done);

  // Whether |url| may be fetched with |allowed_hosts| (the configuration's
  // text; empty: any host). Hosts compare without regard to case.
  static bool IsAllowedUrl(const std::string& url, const std::string& allowed_hosts);
};

#endif  // NEROVA_CORE_MESSAGE_MEDIA_MESSAGE_ELEMENT_DOWNLOAD_H_
