/*
 * Acquires and frees the libcurl resources of one pooled handle and wipes its per-request state
 * between transfers.
 */
#include "link/http/ClientHandle.h"

#include "link/http/CurlGlobal.h"
#include "link/http/TransferExceptions.h"

namespace jboe {

ClientHandle::ClientHandle() : easy(newEasyHandle()) {
    if (!easy) throw BadTransfer("failed to allocate connection handle");
}

ClientHandle::~ClientHandle() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

// Leaves noStore and the codecs as they are; Client::startRequest sets the one and resets the
// codec its mode needs.
void ClientHandle::clearRequest() {
    path = nullptr;
    target = nullptr;
    body.clear();
    received = 0;
    kind = BodyKind::none;
    invalidations.clear();
}

} // namespace jboe
