#pragma once
// The pending requests of one card, with the two pool handles that may carry them at a time.
#include <array>
#include <deque>
#include <string>

#include "link/http/ClientHandle.h"
#include "link/jboe/Object.h"

namespace jboe {

struct RequestQueue {
    struct Request {
        const std::string* path; // the caller's; null once answered from the cache
        Object* object;          // the caller's target (read) or value (write)
    };

    unsigned number = 0; // 0 until the queue starts its first request
    std::array<ClientHandle*, 2> slots{};
    std::deque<Request> pending;
};

} // namespace jboe
