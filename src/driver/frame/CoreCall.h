#pragma once
// The one place where a failure of the driver core becomes the COM result of the running call.
// A product hook runs its core work inside callCore: the core's own exception becomes its code
// with the text "ZeltoSwitch: " and the core's message; running out of memory becomes message 20;
// anything else becomes the driver's internal error with its own text. Nothing escapes but a
// cancelled thread's unwinding.
#include <exception>
#include <new>
#include <string>

#include "framework/tree/CNode.h"
#include "link/errors/ZeltoException.h"
#include "platform/ThreadCancellation.h"

namespace driver {

// Sets the thread's COM error information for a core failure and returns its code (a code of 0
// gives DISP_E_EXCEPTION).
HRESULT reportCoreException(framework::CNode& node, const Wardek::ZeltoException& e);
// The driver's internal error (0x80044000) with its message text around `what`.
HRESULT reportUnexpected(framework::CNode& node, const std::string& what);

// Inline in its body, so that the work's captures are read where they stand rather than copied into
// an object of their own for the call.
template <typename Work> [[gnu::always_inline]] inline HRESULT callCore(framework::CNode& node, Work&& work) {
    try {
        work();
        return S_OK;
    } catch (const Wardek::ZeltoException& e) {
        return reportCoreException(node, e);
    } catch (const std::bad_alloc&) {
        return node.ReportError(20);
    } catch (const std::exception& e) {
        return reportUnexpected(node, e.what());
    } catch (...) {
        if (unwindingCancelledThread()) throw;
        return reportUnexpected(node, "unknown exception");
    }
}

} // namespace driver
