#include "link/http/CurlGlobal.h"

namespace jboe {
namespace {

struct CurlGlobal {
    CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    ~CurlGlobal() {
        if (result == CURLE_OK) curl_global_cleanup();
    }
};

const CurlGlobal& global() {
    static const CurlGlobal instance;
    return instance;
}

// libcurl's initialisation is not thread-safe, so it runs while the library loads, before any
// caller's thread can create a client.
[[maybe_unused]] const CurlGlobal& atLoad = global();

} // namespace

CURLcode curlGlobalResult() {
    return global().result;
}

} // namespace jboe
