/*
 * Reduces the results of a Tarlo exchange to one code, 0 for success.
 */
#include "switch/coils/TarloExchange.h"

#include "link/tarlo/TarloStatus.h"

int tarloItemsFailure(int result, int formatItems) {
    if (result < 0) return result;
    // With formatItems 5, results 0 and 5 pass; 3 is a mismatch.
    if (result != 0 && result != formatItems) return TARLO_ARGUMENT_MISMATCH;
    return 0;
}

int tarloOutcome(int sendFailure, int receiveFailure, std::int32_t status) {
    if (receiveFailure != 0) return receiveFailure;
    if (status != 0) return status;
    return sendFailure;
}
