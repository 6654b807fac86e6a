/*
 * Builds the XML of traced calls and sends it two ways: to the trace file and, for mirrored text,
 * to the listeners. Start renews the listeners and opens the file when tracing is on.
 * StartElement, WriteAttribute and EndElement then append to two buffers, guided by the element
 * stack. The file buffer is written when the depth returns to the root, the listener buffer when
 * FireTraceEvent runs. EndOfCall checks the file size and carries out a close that was requested
 * earlier.
 */
#include "framework/trace/CTraceSink.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <utility>

#include "framework/text/AsciiText.h"
#include "platform/FileErrors.h"
#include "platform/LocalTime.h"

namespace framework {
namespace {

// Only the last dot of the file name counts, in any case: "run.XML" has the extension ".xml",
// "run.xml.bak" does not.
bool hasExtension(const std::string& path, const char* ext) {
    std::string name = std::filesystem::path(path).filename().string();
    auto dot = name.rfind('.');
    return dot != std::string::npos && text::equalsIgnoreCase(name.substr(dot), ext);
}

bool isBareFileName(const std::string& path) {
    return path.find('/') == std::string::npos;
}

// An empty result on failure makes JoinPath return the trace name alone, which the system still
// resolves against the current directory.
std::string currentDirectory() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

} // namespace

std::string JoinPath(const std::string& first, const std::string& second) {
    if (first.empty() || (!second.empty() && second.front() == '/')) return second;
    if (second.empty()) return first;
    return first.back() == '/' ? first + second : first + "/" + second;
}

// The stamp has a resolution of one second, so two unnamed traces with the same identifier started
// within one second get the same path. tm_year counts from 1900 and tm_mon from 0, hence the
// additions.
std::string TraceFilePath(const std::string& traceName, const std::string& identifier, std::time_t now) {
    std::string name = traceName;
    if (name.empty()) {
        const std::tm local = localTimeOf(now);
        char stamp[64];
        // Numbers only, so no locale or time-zone look-up of strftime's is needed.
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        name = identifier + "_" + stamp + ".xml";
    } else if (!hasExtension(name, ".xml")) {
        name += ".xml";
    }
    return JoinPath(currentDirectory(), name);
}

std::string StylesheetPath(const std::string& traceTransform, const std::string& traceFolder) {
    if (traceTransform.empty()) return JoinPath(traceFolder, "trace.xslt");
    if (!isBareFileName(traceTransform)) return traceTransform;
    std::string name = hasExtension(traceTransform, ".xslt") ? traceTransform : traceTransform + ".xslt";
    return JoinPath(traceFolder, name);
}

// A ">" may stand unescaped in an attribute value, and a single quote needs no entity because
// WriteAttribute encloses values in double quotes.
std::string EscapeXml(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

CTraceSink::CTraceSink() : processId_(static_cast<std::uint32_t>(::getpid())) {}

CTraceSink::~CTraceSink() = default;

void CTraceSink::SwitchOff() {
    if (Trace && state_ != Closed) state_ = Closed;
    Trace = false;
}

// On failure the previous listeners stay in place, since listeners_ is replaced only after a
// successful search.
HRESULT CTraceSink::FindListeners() {
    if (!finder_) return S_OK;
    std::vector<std::shared_ptr<ITraceListener>> found;
    HRESULT hr = finder_->FindListeners(found);
    if (FAILED(hr)) return hr;
    // Each start finds the registered classes afresh; holding the new set instead of adding it
    // keeps a driver initialised twice from calling every listener twice.
    listeners_ = std::move(found);
    return S_OK;
}

// The identifier and the listeners are set before the Trace test because listeners can be served
// without a file.
HRESULT CTraceSink::Start(const std::string& driverIdentifier, const std::string& traceFolder) {
    identifier_ = driverIdentifier;
    unopenedPath_.clear();
    if (HRESULT hr = FindListeners(); FAILED(hr)) return hr;
    if (!Trace) return S_OK;
    if (state_ == Open) return E_UNEXPECTED;
    std::time_t now = std::time(nullptr);
    HRESULT hr = OpenFile(TraceFilePath(TraceName, identifier_, now), traceFolder);
    if (SUCCEEDED(hr)) {
        startTime_ = now;
        state_ = Open;
    }
    return hr;
}

HRESULT CTraceSink::OpenFile(const std::string& path, const std::string& traceFolder) {
    const std::string stylesheet = StylesheetPath(TraceTransform, traceFolder);
    std::string prolog = "<?xml version=\"1.0\"?>\r\n";
    std::error_code ec;
    // The stylesheet instruction is written only for a file that exists. The error_code overload
    // makes an unreadable path count as absent instead of throwing.
    if (std::filesystem::is_regular_file(stylesheet, ec)) {
        std::string absolute = std::filesystem::absolute(stylesheet, ec).string();
        prolog += "<?xml-stylesheet type=\"text/xsl\" href=\"file://" + EscapeXml(absolute) + "\"?>\r\n";
    }
    if (!file_.open(path, std::move(prolog))) {
        unopenedPath_ = path;
        return HResultOfFileCreation(errno);
    }
    // The setting now holds the resolved path; once that contains a folder, StylesheetPath returns
    // it unchanged at the next start.
    TraceTransform = stylesheet;
    path_ = path;
    unwritten_.clear();
    listenerText_.clear();
    // The root's start tag is the file's head, written with the first record.
    stack_.assign(1, {TraceFile::kRoot, false});
    // Marks the root's tag as open so that the first record sets the root's hasChildren.
    startTagOpen_ = true;
    return S_OK;
}

void CTraceSink::write(const std::string& text, bool mirror) {
    if (file_.isOpen()) unwritten_ += text;
    if (mirror && !listeners_.empty()) listenerText_ += text;
}

void CTraceSink::writeOut() {
    file_.writeRecord(unwritten_);
    unwritten_.clear();
}

void CTraceSink::StartElement(const std::string& name, bool mirror) {
    if (startTagOpen_) {
        // The ">" of the root's start tag is in the file's head; listeners hear records only.
        if (stack_.size() > 1) write(">\r\n", mirror);
        if (!stack_.empty()) stack_.back().hasChildren = true;
        startTagOpen_ = false;
    }
    // The indent is the depth before the push: a call directly under the root gets one tab, an
    // element inside it two.
    write(std::string(stack_.size(), '\t') + "<" + name, mirror);
    stack_.push_back({name, false});
    startTagOpen_ = true;
}

void CTraceSink::WriteAttribute(const std::string& name, const std::string& value) {
    // Attributes can be added only until the element's first child starts or the element ends;
    // later ones are dropped.
    if (!startTagOpen_) return;
    write(" " + name + "=\"" + EscapeXml(value) + "\"", true);
}

// The root's end is the file's, written as the last writer closes it.
void CTraceSink::EndElement(bool mirror) {
    if (stack_.empty()) return;
    OpenElement element = std::move(stack_.back());
    stack_.pop_back();
    // A parent's start tag was completed when this child began, so no tag is open after the pop.
    startTagOpen_ = false;
    if (stack_.empty()) return;
    if (element.hasChildren)
        write(std::string(stack_.size(), '\t') + "</" + element.name + ">\r\n", mirror);
    else
        write("/>\r\n", mirror);
    if (stack_.size() == 1) writeOut(); // a call's record is whole
}

void CTraceSink::FireTraceEvent() {
    if (listeners_.empty()) return;
    // Skips the indent, so a listener's record begins with "<".
    auto first = listenerText_.find('<');
    if (first != std::string::npos) {
        std::string record = listenerText_.substr(first);
        for (auto& listener : listeners_)
            listener->OnTraceEvent(processId_, identifier_, 1, record);
    }
    listenerText_.clear();
}

// The interval is in minutes: 1 means 60 seconds. lastSaveTime_ starts at 0, so the first traced
// call is due at once, and an interval of 0 makes each traced call due.
bool CTraceSink::saveDue() const {
    std::int64_t elapsed = static_cast<std::int64_t>(std::time(nullptr)) - lastSaveTime_;
    return elapsed >= static_cast<std::int64_t>(TraceSaveInterval) * 60;
}

// Writes nothing itself, as records reach the file in writeOut; it only compares the size with the
// limit. A negative TraceSizeMax means no limit, and a file of exactly the limit is not yet Full.
bool CTraceSink::save() {
    if (!file_.isOpen()) return false;
    // A size that cannot be read is taken as within the limit: the data is already on disk.
    const std::optional<std::int64_t> size = file_.size();
    if (!size) return true;
    if (TraceSizeMax >= 0 && *size > TraceSizeMax) {
        if (!Trace || state_ == Closed) return false;
        state_ = Full;
    }
    return true;
}

void CTraceSink::EndOfCall(bool traced) {
    if (traced && saveDue()) {
        bool saved = save();
        lastSaveTime_ = std::time(nullptr);
        if (!saved) return;
    }
    if (!closeRequested_) return;
    if (file_.isOpen()) {
        // Ending the elements still open brings the depth back to the root, which writes the
        // buffered record out before the file closes. The root is just dropped from the stack,
        // because TraceFile writes its end tag.
        while (stack_.size() > 1)
            EndElement(false);
        stack_.clear();
        startTagOpen_ = false;
        file_.close(true);
    }
    closeRequested_ = false;
    state_ = Closed;
}

} // namespace framework
