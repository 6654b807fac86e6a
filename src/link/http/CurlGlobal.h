#pragma once
#include <curl/curl.h>

namespace jboe {

// The result of libcurl's process-wide initialisation, which runs once when the library is loaded.
CURLcode curlGlobalResult();

// libcurl guards its process-wide state with a spin lock of its own, which its initialisation, its
// clean-up and the making of its handles take: a child forked while another thread held it would
// spin on it for good at its first handle or at its exit. So the driver makes its handles only
// through these, under a mutex the fork handlers take (platform/ForkGuard.h), and no fork finds
// one under way. Each gives nullptr where libcurl gives none.
CURL* newEasyHandle();
CURLM* newMultiHandle();

} // namespace jboe
