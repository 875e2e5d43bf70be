// Why a transfer failed, said for a person: one line naming the host and the cause, without repeating
// libcurl's generic text beside its detailed one, and what to do where there is something to do.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace veltane::net {

// What libcurl told about a failed transfer.
struct TransferFailure {
  CURLcode result = CURLE_OK;
  std::string_view url;     // as shown (credentials already hidden)
  std::string_view detail;  // libcurl's error buffer, possibly empty
  long os_error = 0;        // CURLINFO_OS_ERRNO: the system's error of a failed connect, or 0
};

// The cause, as the text after "error sending request for url (...): ".
std::string describe_transfer_failure(const TransferFailure& failure);

}  // namespace veltane::net
