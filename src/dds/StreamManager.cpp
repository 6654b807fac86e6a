#include "dds/StreamManager.h"

// The manager touches no process-wide setting: the program that loads the driver owns the JSON
// library's allocator and the data-file library's error printing, and values it made before the
// first session must still be freed by the allocator that made them.
StreamManager::StreamManager(ErrorManager*, ClientManager*) {}

StreamManager::~StreamManager() = default;
