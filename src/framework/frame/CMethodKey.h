#pragma once
// One record per COM method, built while the library loads: the interface's id and name, the method's
// name and the member key ("Interface.Member", without "get_" or "put_") that the attribute cache
// and the error reports use.
#include <string>

#include "platform/Guid.h"

namespace framework {

struct CMethodKey {
    CMethodKey(const IID& iid, std::string interfaceName, std::string methodName);

    IID iid;
    std::string interfaceName;
    std::string methodName;
    std::string memberKey;
};

// The member name of a method: "get_X" and "put_X" are the property X.
std::string MemberName(const std::string& methodName);

} // namespace framework
