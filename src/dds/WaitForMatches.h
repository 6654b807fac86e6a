#pragma once
// Waiting for remote peers of a reader or writer to be matched. Matching ignores the own
// participant, so a match means a remote node.
#include <dds/dds.h>

#include <chrono>

// Sleeps the settle time, then waits for the reader's and the writer's matches (each wait tried a
// second time when it saw none). Never fails: a missing peer only costs the waits. A peer count
// above 1 waits until that many peers are matched.
void waitForMatches(dds_entity_t reader, dds_entity_t writer, int peers = 1);

// True when at least `peers` remote peers were matched within the time.
bool waitForSubscriptionMatch(dds_entity_t reader, std::chrono::milliseconds timeout, int peers = 1);
bool waitForPublicationMatch(dds_entity_t writer, std::chrono::milliseconds timeout, int peers = 1);
