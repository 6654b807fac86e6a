#pragma once
// Reports an error by message id: formats the id's text with its inserts, appends an extra text,
// maps the id to its HRESULT and help context, and sets the calling thread's error information.
// A second path reports an HRESULT with a ready text (errors of the driver core).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Guid.h"

namespace framework {

struct CMethodKey;
class CallContextStack;

// What one report leaves as the thread's error information.
struct ErrorDetails {
    HRESULT hr = 0;
    std::string description;
    const CMethodKey* call = nullptr; // the interface of the running call; null: the all-zero id
    std::string helpFile;             // empty: none
    std::uint32_t helpContext = 0;
};

class IErrorReporter {
public:
    virtual ~IErrorReporter() = default;
};

class CErrorReporter : public IErrorReporter {
public:
    // The driver class's id (the source of every report) and the tree's calls in progress.
    CErrorReporter(const CLSID& clsid, const CallContextStack* calls) : clsid_(clsid), calls_(calls) {}
    virtual ~CErrorReporter() = default;

    virtual HRESULT ReportHResult(HRESULT hr, const std::string& text);
    template <typename... Inserts> HRESULT ReportError(int id, const Inserts&... inserts) {
        return ReportErrorV(id, {std::string(inserts)...});
    }
    virtual HRESULT ReportErrorV(int id, const std::vector<std::string>& inserts);
    template <typename... Inserts>
    HRESULT ReportErrorEx(int id, const std::string& extra, const Inserts&... inserts) {
        return ReportErrorExV(id, extra, {std::string(inserts)...});
    }
    virtual HRESULT ReportErrorExV(int id, const std::string& extra, const std::vector<std::string>& inserts);
    virtual HRESULT FormatMessageFromTable(int id, const std::vector<std::string>& inserts,
                                           std::string& text);
    // Raises the id's text for the running call.
    HRESULT RaiseError(int id, const std::string& text) { return RaiseErrorOf(id, text, CurrentCall()); }
    // Reports the id for a call refused before it began: the call is named by its own key, and the
    // tree's calls in progress (and so its lock) are not looked at.
    HRESULT ReportRefusedCall(int id, const CMethodKey& call);

    // The HRESULT a report of the id returns, for callers that have no reporter.
    static HRESULT ResultOfId(int id);
    // The description of the thread's current error information, or empty text.
    static std::string PendingErrorDescription();

    // The running call, or null when no call is in progress.
    const CMethodKey* CurrentCall() const;
    std::string CurrentMethodName() const;

protected:
    // Raises the id's text for `call` (null: no call).
    virtual HRESULT RaiseErrorOf(int id, const std::string& text, const CMethodKey* call) = 0;
    // Sets the thread's error information; returns the code, or DISP_E_EXCEPTION for 0.
    HRESULT Publish(const ErrorDetails& details);

    CLSID clsid_;
    const CallContextStack* calls_; // lives as long as the tree's share that holds the reporter
};

} // namespace framework
