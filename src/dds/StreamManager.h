#pragma once
// The packet-streaming manager of a session. In this system it streams nothing, starts no thread and
// changes nothing outside itself.
#include <memory>

class ClientManager;
class ErrorManager;

class StreamManager {
public:
    // The device link is still null when the session core builds the manager. Neither is kept:
    // nothing streams, so the manager has no use for them yet.
    StreamManager(ErrorManager* errors, ClientManager* clientManager);
    ~StreamManager();
    StreamManager(const StreamManager&) = delete;
    StreamManager& operator=(const StreamManager&) = delete;

    // The session's PreferPCIeConnection setting of its latest Initialize; nothing streams by it yet.
    bool preferPCIe = false;
};
