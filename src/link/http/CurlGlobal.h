#pragma once
#include <curl/curl.h>

namespace jboe {

// The result of libcurl's process-wide initialisation, which runs once when the library is loaded.
CURLcode curlGlobalResult();

} // namespace jboe
