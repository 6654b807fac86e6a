/*
 * Blocks until a reader or writer has remote peers, or until a time limit passes. Both public
 * waits share one loop and differ in the status they listen for and in how they read the current
 * match count. waitForMatches strings them together after a settling pause and drops their
 * results, so its callers go on either way.
 */
#include "dds/WaitForMatches.h"

#include <cstdint>
#include <thread>

#include "dds/DDSEntity.h"
#include "dds/DDSTimings.h"

namespace {

// The count is read before each wait, so a peer matched earlier returns at once. Reading the
// status also clears its changed flag, so the next wait blocks until a new change instead of
// waking immediately.
template <class ReadCount>
bool waitForMatch(dds_entity_t entity, dds_entity_t participant, std::uint32_t status,
                  std::chrono::milliseconds timeout, int peers, ReadCount matched) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    dds_set_status_mask(entity, status);
    DDSEntity waitset(dds_create_waitset(participant));
    if (!waitset.valid()) return false;
    dds_waitset_attach(waitset.get(), entity, entity);
    for (;;) {
        if (matched() >= peers) return true;
        // Measured against one fixed deadline, so wake-ups that bring too few peers do not extend
        // the total time.
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        dds_waitset_wait(waitset.get(), nullptr, 0,
                         std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
    }
}

} // namespace

bool waitForSubscriptionMatch(dds_entity_t reader, std::chrono::milliseconds timeout, int peers) {
    return waitForMatch(reader, dds_get_participant(reader), DDS_SUBSCRIPTION_MATCHED_STATUS, timeout, peers,
                        [reader] {
                            dds_subscription_matched_status_t status{};
                            dds_get_subscription_matched_status(reader, &status);
                            return static_cast<int>(status.current_count);
                        });
}

bool waitForPublicationMatch(dds_entity_t writer, std::chrono::milliseconds timeout, int peers) {
    return waitForMatch(writer, dds_get_participant(writer), DDS_PUBLICATION_MATCHED_STATUS, timeout, peers,
                        [writer] {
                            dds_publication_matched_status_t status{};
                            dds_get_publication_matched_status(writer, &status);
                            return static_cast<int>(status.current_count);
                        });
}

void waitForMatches(dds_entity_t reader, dds_entity_t writer) {
    std::this_thread::sleep_for(DDSTimings::of(DDSTimings::settleMs));
    // A handle that is not positive is an absent entity or a DDS error code and is skipped. With
    // the default timings and no peers at all, the call takes about 2 + 2 * 4 + 2 * 8 = 26
    // seconds.
    if (reader > 0 && !waitForSubscriptionMatch(reader, DDSTimings::of(DDSTimings::subscriptionMatchMs)))
        waitForSubscriptionMatch(reader, DDSTimings::of(DDSTimings::subscriptionMatchMs));
    if (writer > 0 && !waitForPublicationMatch(writer, DDSTimings::of(DDSTimings::publicationMatchMs)))
        waitForPublicationMatch(writer, DDSTimings::of(DDSTimings::publicationMatchMs));
}
