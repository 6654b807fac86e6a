#pragma once
// One pooled connection of the transport: a libcurl easy handle with its request headers, the codec
// of the request in hand and what its reply has delivered so far.
#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <vector>

#include "link/jboe/Decoder.h"
#include "link/jboe/Encoder.h"
#include "link/jboe/Object.h"

namespace jboe {

class ClientHandle {
public:
    enum class BodyKind { none, text, jboe };

    // Raises BadTransfer "failed to allocate connection handle" when libcurl gives no handle.
    ClientHandle();
    virtual ~ClientHandle();
    ClientHandle(const ClientHandle&) = delete;
    ClientHandle& operator=(const ClientHandle&) = delete;

    // Forgets the request in hand; the connection stays open for the next one.
    void clearRequest();

    unsigned busy = 0; // 0 idle, else the number of the queue whose request this handle carries
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Decoder decoder;
    Encoder encoder;

    const std::string* path = nullptr;
    Object* target = nullptr; // reads only
    std::string body;         // text bodies whole, jboe bodies while they may still be cached
    std::size_t received = 0; // body bytes received
    BodyKind kind = BodyKind::none;
    bool noStore = true;
    std::vector<std::string> invalidations;
};

} // namespace jboe
