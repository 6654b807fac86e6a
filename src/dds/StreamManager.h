#pragma once
// The packet-streaming manager of a session. In this system it streams nothing and starts no thread;
// building it prepares the libraries the session's JSON and data files rely on.
#include <memory>

class ClientManager;
class ErrorManager;

class StreamManager {
public:
    // The device link is still null when the session core builds the manager.
    StreamManager(ErrorManager* errors, ClientManager* clientManager);
    ~StreamManager();
    StreamManager(const StreamManager&) = delete;
    StreamManager& operator=(const StreamManager&) = delete;

private:
    ErrorManager* errors_;
    ClientManager* clientManager_;
};
