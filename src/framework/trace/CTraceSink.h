#pragma once
// The driver's XML trace: its settings, the open file with the element stack of its writer, and
// the listeners that receive the XML of each top-level call. One sink per driver object; every
// call into it runs under the driver tree's lock. Sinks that trace under one name share one file
// (TraceFile.h).
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "framework/trace/TraceFile.h"
#include "platform/HResult.h"

namespace framework {

// Receives the XML of one top-level traced call.
class ITraceListener {
public:
    virtual ~ITraceListener() = default;
    virtual void OnTraceEvent(std::uint32_t processId, const std::string& driverIdentifier, std::int32_t kind,
                              const std::string& record) = 0;
};

// Finds the listeners registered on this machine; a failure makes Initialize fail.
class ITraceListenerFinder {
public:
    virtual ~ITraceListenerFinder() = default;
    virtual HRESULT FindListeners(std::vector<std::shared_ptr<ITraceListener>>& found) = 0;
};

class CTraceSink {
public:
    enum State : std::int32_t { Open = 0, Closed = 1, Full = 2 };

    CTraceSink();
    ~CTraceSink();
    CTraceSink(const CTraceSink&) = delete;
    CTraceSink& operator=(const CTraceSink&) = delete;

    // Settings, written by the DriverSetup keys and kept across sessions of one driver object.
    std::string TraceName;
    std::string TraceTransform;
    bool Trace = false;
    std::int32_t TraceSizeMax = 1000000;
    bool TraceArray = false;
    std::int32_t TraceArraySizeMax = 10;
    std::int32_t TraceSaveInterval = 1;

    State GetState() const { return state_; }
    // "Trace=false": a running or full trace ends here and its file closes at the next close
    // request; with no trace running it only switches tracing off.
    void SwitchOff();

    // Starts a trace file when tracing is on. `folder` is where the stylesheet is looked for.
    HRESULT Start(const std::string& driverIdentifier, const std::string& traceFolder);
    // A file that cannot be created gives the HRESULT of its cause and is kept as UnopenedPath()
    // until the next start.
    HRESULT OpenFile(const std::string& path, const std::string& traceFolder);
    const std::string& FilePath() const { return path_; }
    const std::string& UnopenedPath() const { return unopenedPath_; }

    void SetListenerFinder(std::shared_ptr<ITraceListenerFinder> finder) { finder_ = std::move(finder); }
    HRESULT FindListeners();
    std::size_t ListenerCount() const { return listeners_.size(); }

    void StartElement(const std::string& name, bool mirror);
    void WriteAttribute(const std::string& name, const std::string& value);
    void EndElement(bool mirror);
    int Depth() const { return static_cast<int>(stack_.size()); }
    void FireTraceEvent();

    // The end of every call: save when due, then carry out a pending close request.
    void EndOfCall(bool traced);
    // The end of a call that wrote no record: nothing to do unless a close request waits.
    void EndOfUntracedCall() {
        if (closeRequested_) EndOfCall(false);
    }
    void RequestClose() { closeRequested_ = true; }

private:
    struct OpenElement {
        std::string name;
        bool hasChildren;
    };
    void write(const std::string& text, bool mirror);
    void writeOut();
    bool saveDue() const;
    bool save();

    std::string identifier_;
    bool closeRequested_ = false;
    std::int64_t startTime_ = 0;
    std::int64_t lastSaveTime_ = 0;
    std::uint32_t processId_ = 0;
    State state_ = Closed;
    bool startTagOpen_ = false;
    TraceFile file_;
    // The text of the record under way, written whole as the record ends: a child of fork() has a
    // copy of it in its memory, which its exit does not write.
    std::string unwritten_;
    std::string path_;
    std::string unopenedPath_;
    std::string listenerText_;
    std::vector<OpenElement> stack_;
    std::vector<std::shared_ptr<ITraceListener>> listeners_;
    std::shared_ptr<ITraceListenerFinder> finder_;
};

// Path rules of the trace: a second part that is absolute replaces the first.
std::string JoinPath(const std::string& first, const std::string& second);
// The file the trace writes: TraceName (".xml" added unless it ends so), or the identifier and the
// local start time, relative names in the current directory.
std::string TraceFilePath(const std::string& traceName, const std::string& identifier, std::time_t now);
// The stylesheet the file names: "trace.xslt" or TraceTransform (".xslt" added to a bare name)
// in the trace folder; a name with a folder is used unchanged.
std::string StylesheetPath(const std::string& traceTransform, const std::string& traceFolder);
// XML attribute text: "&", "<" and the double quote as entities.
std::string EscapeXml(const std::string& value);

} // namespace framework
