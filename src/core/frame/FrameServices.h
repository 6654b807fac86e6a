#pragma once
// What the method frame needs of a session: its lock, its error object, its method-call log, the
// switch model's connected and relay-level flags, and the scan part's running-scan query. The
// session core implements it; every capability object reaches it through its core pointer.
#include <cstdint>
#include <mutex>

class ErrorManager;
class FunctionLogger;

class FrameServices {
public:
    // Held by the frame for the whole of every public call, so calls from several threads on one
    // session run one after the other. Recursive: a public method may call another one.
    virtual std::recursive_mutex& sessionLock() = 0;
    virtual ErrorManager& errorManager() = 0;
    virtual FunctionLogger& functionLogger() = 0;
    virtual bool isConnected() const = 0;
    virtual bool isRelayLevelMode() const = 0;
    // Non-zero while a scan runs on any card; may ask the cards and raise.
    virtual std::int32_t QueryIsScanning() = 0;

protected:
    ~FrameServices() = default;
};
