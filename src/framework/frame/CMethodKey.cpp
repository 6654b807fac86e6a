/*
 * Builds a method's record and derives the member key that a property's getter and setter share.
 */
#include "framework/frame/CMethodKey.h"

namespace framework {

std::string MemberName(const std::string& methodName) {
    // Longer than 4, so a bare "get_" keeps its name instead of becoming empty; "get_Count" gives
    // "Count".
    if (methodName.size() > 4 &&
        (methodName.compare(0, 4, "put_") == 0 || methodName.compare(0, 4, "get_") == 0))
        return methodName.substr(4);
    return methodName;
}

// The key is built from the members, not the moved-from parameters; this relies on memberKey being
// declared last.
CMethodKey::CMethodKey(const IID& iid_, std::string interfaceName_, std::string methodName_)
    : iid(iid_), interfaceName(std::move(interfaceName_)), methodName(std::move(methodName_)),
      memberKey(interfaceName + "." + MemberName(methodName)) {}

} // namespace framework
