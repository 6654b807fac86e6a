#include "framework/trace/CTraceSink.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "framework/errors/MessageTable.h"
#include "framework/text/AsciiText.h"
#include "platform/FileErrors.h"
#include "platform/LocalTime.h"
#include "platform/OwnFiles.h"

namespace framework {
namespace {

constexpr int kWritingFile = 6;

bool hasExtension(const std::string& path, const char* ext) {
    std::string name = std::filesystem::path(path).filename().string();
    auto dot = name.rfind('.');
    return dot != std::string::npos && text::equalsIgnoreCase(name.substr(dot), ext);
}

bool isBareFileName(const std::string& path) {
    return path.find('/') == std::string::npos;
}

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

// A file still open closes without the root's end tag.
CTraceSink::~CTraceSink() {
    writeOut();
}

void CTraceSink::Descriptor::reset(int to) {
    if (fd >= 0) ::close(fd);
    fd = to;
}

void CTraceSink::SwitchOff() {
    if (Trace && state_ != Closed) state_ = Closed;
    Trace = false;
}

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
    const int fd = ownfiles::openForWriting(path, false);
    if (fd < 0) {
        unopenedPath_ = path;
        return HResultOfFileCreation(errno);
    }
    writeOut(); // what the file being replaced still holds in memory goes to it first
    file_.reset(fd);
    unwritten_.clear();
    lostRecords_ = 0;
    path_ = path;
    stack_.clear();
    startTagOpen_ = false;
    listenerText_.clear();
    write("<?xml version=\"1.0\"?>\r\n", false);
    TraceTransform = StylesheetPath(TraceTransform, traceFolder);
    std::error_code ec;
    if (std::filesystem::is_regular_file(TraceTransform, ec)) {
        std::string absolute = std::filesystem::absolute(TraceTransform, ec).string();
        write("<?xml-stylesheet type=\"text/xsl\" href=\"file://" + EscapeXml(absolute) + "\"?>\r\n", false);
    }
    StartElement("TraceRecords", false);
    return S_OK;
}

void CTraceSink::write(const std::string& text, bool mirror) {
    if (file_.fd >= 0) unwritten_ += text;
    if (mirror && !listeners_.empty()) listenerText_ += text;
}

void CTraceSink::beginWholePart() {
    wholePartAt_ = unwritten_.size();
    if (lostRecords_ > 0 && !startTagOpen_)
        write("\t<!-- " + std::string(findMessage(kWritingFile)->text) + " " +
                  ownfiles::lossText(lostRecords_, "record", lossError_) + " -->\r\n",
              false);
}

// A record the disk has no room for leaves the file as it was (the write takes back what it made),
// and the calls go on: the trace loses that record, not the file.
void CTraceSink::writeOut() {
    const std::size_t kept = std::exchange(wholePartAt_, std::string::npos);
    if (file_.fd < 0 || unwritten_.empty() || ownfiles::writeAll(file_.fd, unwritten_)) {
        if (kept != std::string::npos) lostRecords_ = 0; // the note went with the record
        unwritten_.clear();
        return;
    }
    lossError_ = errno;
    if (kept == std::string::npos) return; // nothing to lose: the opening waits for the next record
    if (!stack_.empty()) ++lostRecords_;   // with the stack empty it was the root's end
    unwritten_.resize(kept);
}

void CTraceSink::StartElement(const std::string& name, bool mirror) {
    if (startTagOpen_) {
        write(">\r\n", mirror);
        if (!stack_.empty()) stack_.back().hasChildren = true;
        startTagOpen_ = false;
    }
    if (stack_.size() == 1) beginWholePart();
    write(std::string(stack_.size(), '\t') + "<" + name, mirror);
    stack_.push_back({name, false});
    startTagOpen_ = true;
}

void CTraceSink::WriteAttribute(const std::string& name, const std::string& value) {
    if (!startTagOpen_) return;
    write(" " + name + "=\"" + EscapeXml(value) + "\"", true);
}

void CTraceSink::EndElement(bool mirror) {
    if (stack_.empty()) return;
    OpenElement element = std::move(stack_.back());
    stack_.pop_back();
    if (stack_.empty()) beginWholePart();
    if (element.hasChildren)
        write(std::string(stack_.size(), '\t') + "</" + element.name + ">\r\n", mirror);
    else
        write("/>\r\n", mirror);
    startTagOpen_ = false;
    if (stack_.size() <= 1) writeOut(); // a call's record is whole, or the file's end
}

void CTraceSink::FireTraceEvent() {
    if (listeners_.empty()) return;
    auto first = listenerText_.find('<');
    if (first != std::string::npos) {
        std::string record = listenerText_.substr(first);
        for (auto& listener : listeners_)
            listener->OnTraceEvent(processId_, identifier_, 1, record);
    }
    listenerText_.clear();
}

bool CTraceSink::saveDue() const {
    std::int64_t elapsed = static_cast<std::int64_t>(std::time(nullptr)) - lastSaveTime_;
    return elapsed >= static_cast<std::int64_t>(TraceSaveInterval) * 60;
}

bool CTraceSink::save() {
    if (file_.fd < 0) return false;
    struct stat info {};
    // A size that cannot be read is taken as within the limit: the data is already on disk.
    if (::fstat(file_.fd, &info) != 0) return true;
    if (TraceSizeMax >= 0 && static_cast<std::int64_t>(info.st_size) > TraceSizeMax) {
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
    if (file_.fd >= 0) {
        while (!stack_.empty())
            EndElement(false);
        writeOut();
        file_.reset();
    }
    closeRequested_ = false;
    state_ = Closed;
}

} // namespace framework
