// UrlLogText: the form of a request URL that the transport may log. The
// address-list and connectivity-test URLs carry account numbers and
// enciphered names in their query, and a URL may carry a user and password
// before its host: the text keeps the scheme, host, port and path, and gives
// only the length of the query ("?<query:%zu bytes>"). A text without
// "scheme://" gives "<invalid url:%zu bytes>". Pure; any thread.
#ifndef NEROVA_CORE_NETWORK_HTTP_URL_LOG_TEXT_H_
#define NEROVA_CORE_NETWORK_HTTP_URL_LOG_TEXT_H_

#include <string>

std::string UrlLogText(const std::string& url);

#endif  // NEROVA_CORE_NETWORK_HTTP_URL_LOG_TEXT_H_
