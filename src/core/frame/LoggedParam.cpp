/*
 * Writes a logged parameter through the log call that matches its held type.
 */
#include "core/frame/LoggedParam.h"

#include <string>

#include "link/log/FunctionLogger.h"

namespace frame {

void LoggedParam::writeTo(FunctionLogger& log) const {
    struct Writer {
        FunctionLogger& log;
        const char* name;
        void operator()(std::string_view v) const { log.logStringParam(name, std::string(v)); }
        void operator()(std::int32_t v) const { log.logIntParam(name, v); }
        void operator()(double v) const { log.logDoubleParam(name, v); }
        void operator()(bool v) const { log.logBoolParam(name, v); }
    };
    // Each alternative has an exact overload, so a bool is not logged as an integer.
    std::visit(Writer{log, name_}, value_);
}

} // namespace frame
