#pragma once
// Waiting for remote peers of a reader or writer to be matched. Matching ignores the own
// participant, so a match means a remote node.
#include <dds/dds.h>

#include <chrono>
#include <cstdint>

// Sleeps the settle time, then waits for the reader's and the writer's matches (each wait tried a
// second time when it saw none). Each wait ends at the first remote match: matches count readers
// and writers, and one participant may serve several node names through one of each, so no count
// of nodes can be waited for here; that every node answers is what the exchanges check, by sender.
// Never fails: a missing peer only costs the waits.
void waitForMatches(dds_entity_t reader, dds_entity_t writer);

// Watches a reader and a writer for remote peers they had not met before, while a request or
// command written with them awaits its reply: a node met by one of them only after the writing
// either never got it (its reader) or had no way to answer (its writer), so the caller writes it
// again. Both match statuses wake the wait set for as long as the object lives.
class NewMatches {
public:
    NewMatches(dds_entity_t waitset, dds_entity_t reader, dds_entity_t writer);
    ~NewMatches();
    NewMatches(const NewMatches&) = delete;
    NewMatches& operator=(const NewMatches&) = delete;

    // True when the reader or the writer met a peer since the object was made or last asked.
    bool seen();

private:
    dds_entity_t waitset_;
    dds_entity_t reader_;
    dds_entity_t writer_;
    std::uint32_t writersMet_;
    std::uint32_t readersMet_;
};

// True when at least `peers` remote readers (writers) were matched within the time.
bool waitForSubscriptionMatch(dds_entity_t reader, std::chrono::milliseconds timeout, int peers = 1);
bool waitForPublicationMatch(dds_entity_t writer, std::chrono::milliseconds timeout, int peers = 1);
