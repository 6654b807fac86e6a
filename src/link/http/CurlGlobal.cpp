/*
 * Initialises libcurl once per process and makes its handles, taking the fork mutex around each of
 * these calls. The result lives in a function-local static, so the first use of global() runs the
 * initialisation and later ones read the stored code.
 */
#include "link/http/CurlGlobal.h"

#include <mutex>

#include "link/http/WakeupPair.h"
#include "platform/ForkGuard.h"

namespace jboe {
namespace {

struct CurlGlobal {
    CURLcode result = initialise();
    ~CurlGlobal() {
        // Cleanup pairs only with an initialisation that succeeded.
        if (result != CURLE_OK) return;
        const std::lock_guard hold(forking::curlGlobalMutex());
        curl_global_cleanup();
    }
    static CURLcode initialise() {
        const std::lock_guard hold(forking::curlGlobalMutex());
        return curl_global_init(CURL_GLOBAL_DEFAULT);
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

CURL* newEasyHandle() {
    const std::lock_guard hold(forking::curlGlobalMutex());
    return curl_easy_init();
}

CURLM* newMultiHandle() {
    // Taken before curl_multi_init, so that the sockets it opens stand out as new in the later
    // comparison.
    const UnixSockets before = UnixSockets::open();
    CURLM* multi = nullptr;
    {
        const std::lock_guard hold(forking::curlGlobalMutex());
        multi = curl_multi_init();
    }
    if (multi) keepWakeupPairFromPrograms(multi, before);
    return multi;
}

} // namespace jboe
