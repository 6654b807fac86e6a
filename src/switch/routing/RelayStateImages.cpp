/*
 * Empties the refused words along with the images, since they describe what an image holds.
 */
#include "switch/routing/RelayStateImages.h"

void RelayStateImages::Clear() {
    for (auto* image : {&commanded, &open, &latchingReset, &openHigh, &readbackAvailable, &readbackInverted,
                        &readDuringScan})
        image->clear();
    relayNames.clear();
    refused.clear();
}
