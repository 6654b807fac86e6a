#pragma once
// An emulated card's error queue: "common/error_queue/count" tells how many entries wait, and each
// read of "common/error_queue/next_entry" hands out the oldest and drops it.
#include <deque>
#include <memory>

#include "emulator/HttpCard.h"

class ErrorQueueCard {
public:
    explicit ErrorQueueCard(emulator::HttpCard& card)
        : entries_(std::make_shared<std::deque<jboe::Object>>()) {
        auto entries = entries_;
        card.onGet("common/error_queue/count", [entries](emulator::HttpCard&, const emulator::HttpRequest&) {
            return emulator::HttpReply::changing(jboe::Object(static_cast<std::int64_t>(entries->size())));
        });
        card.onGet("common/error_queue/next_entry",
                   [entries](emulator::HttpCard&, const emulator::HttpRequest&) {
                       if (entries->empty()) return emulator::HttpReply::empty(404);
                       jboe::Object entry = entries->front();
                       entries->pop_front();
                       return emulator::HttpReply::changing(entry);
                   });
    }

    void push(const jboe::Object& entry) { entries_->push_back(entry); }
    // An entry {"error_code": code, "args": [texts]}.
    void push(std::int64_t code, std::initializer_list<const char*> args = {}) {
        jboe::Object entry;
        entry["error_code"] = jboe::Object(code);
        jboe::Object& list = entry["args"];
        list.resize(0);
        for (const char* arg : args)
            list[list.size()] = jboe::Object(arg);
        push(entry);
    }

private:
    // Shared with the hooks, which the card may run after this object is gone.
    std::shared_ptr<std::deque<jboe::Object>> entries_;
};
