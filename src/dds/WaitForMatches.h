#pragma once
// Waiting for remote peers of a reader or writer to be matched. Matching ignores the own
// participant, so a match means a remote node.
#include <dds/dds.h>

#include <chrono>

// Sleeps the settle time, then waits for the reader's and the writer's matches (each wait tried a
// second time when it saw none). Each wait ends at the first remote match: matches count readers
// and writers, and one participant may serve several node names through one of each, so no count
// of nodes can be waited for here; that every node answers is what the exchanges check, by sender.
// Never fails: a missing peer only costs the waits.
void waitForMatches(dds_entity_t reader, dds_entity_t writer);

// True when at least `peers` remote readers (writers) were matched within the time.
bool waitForSubscriptionMatch(dds_entity_t reader, std::chrono::milliseconds timeout, int peers = 1);
bool waitForPublicationMatch(dds_entity_t writer, std::chrono::milliseconds timeout, int peers = 1);
