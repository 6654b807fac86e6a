#include "switch/parts/ImpSwitchAttenuator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "core/frame/MethodFrame.h"
#include "link/errors/CommonErrorCodes.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"

namespace {

constexpr ErrorCode kInvalidValue = commonCode::kInvalidValue;
// Steps this close to zero cannot scale a code: such an attenuator is a table of settings.
constexpr double kTableStep = std::numeric_limits<double>::epsilon();
// How far from a setting a requested value may lie and still make it.
constexpr double kTolerance = 0.01;
// Values up to this many code steps beyond either end are taken as that end.
constexpr std::int64_t kCodeSlack = 4;
constexpr std::size_t kCodeBits = 32;

// The table's non-zero settings from the largest down, each with the mask of its last entry.
using ValueMap = std::map<double, std::int32_t, std::greater<>>;

ValueMap valueMap(const std::vector<AttenuatorStep>& steps) {
    ValueMap map;
    for (const AttenuatorStep& s : steps)
        if (s.setting != 0.0) map[s.setting] = s.mask;
    return map;
}

std::string valueText(double val) {
    std::ostringstream text;
    text << val;
    return text.str();
}

[[noreturn]] void raiseInvalid(const ErrorManager& errors, double val) {
    throw InternalException(kInvalidValue,
                            errors.formatMessage(kInvalidValue, valueText(val), "put_Setting", "val"));
}

// The code of a table attenuator for val, or none.
std::optional<std::int32_t> tableCode(const std::vector<AttenuatorStep>& steps, double val) {
    for (const AttenuatorStep& s : steps)
        if (s.setting - kTolerance < val && val < s.setting + kTolerance) return s.mask;
    double remaining = val;
    std::int32_t code = 0;
    for (const auto& [setting, mask] : valueMap(steps))
        if (remaining >= setting) {
            code |= mask;
            remaining -= setting;
        }
    if (code == 0 || !(std::fabs(remaining) <= kTolerance)) return std::nullopt;
    return code;
}

// The code of a linear attenuator for val, clamped to the range, or none beyond the slack.
std::optional<std::int32_t> linearCode(double val, double step, double offset, std::int32_t width) {
    const double quotient = (val - offset) / step + 0.5;
    // A quotient that is no number or does not fit 32 bits counts as below the range.
    std::int64_t code = std::numeric_limits<std::int64_t>::min();
    if (quotient >= std::numeric_limits<std::int32_t>::min() && quotient < 2147483648.0)
        code = static_cast<std::int32_t>(quotient);
    const std::int64_t max = (std::int64_t{1} << width) - 1;
    if (code < -kCodeSlack || code > max + kCodeSlack) return std::nullopt;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(code, 0, max));
}

} // namespace

ImpSwitchAttenuator::ImpSwitchAttenuator(ImpZeltoInherent* core, AttenuatorEntry entry)
    : core(core), moduleIndex(entry.moduleIndex), relayBits(std::move(entry.physicalBits)),
      step(entry.linearStep), offset(entry.linearOffset), width(entry.width), steps(std::move(entry.steps)) {
    const auto& modules = switchOf(core).switchState->modules;
    const auto m = static_cast<std::size_t>(moduleIndex);
    name = (m < modules.size() ? instrumentNamePrefix(modules[m].slot) : std::string()) + entry.name;
}

bool ImpSwitchAttenuator::IsTableMode() const {
    return step >= -kTableStep && step <= kTableStep;
}

std::int32_t ImpSwitchAttenuator::get_Setting(double& val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchAttenuator::get_Setting", frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] {
        const auto bits = static_cast<std::uint32_t>(switchOf(core).GetRelayBits(moduleIndex, relayBits));
        if (!IsTableMode()) {
            val = static_cast<double>(bits) * step + offset;
            return;
        }
        for (const AttenuatorStep& s : steps)
            if (static_cast<std::uint32_t>(s.mask) == bits) {
                val = s.setting;
                return;
            }
        std::uint32_t remaining = bits;
        double total = 0.0;
        for (const auto& [setting, mask] : valueMap(steps))
            if ((static_cast<std::uint32_t>(mask) & remaining) != 0) {
                total += setting;
                remaining &= ~static_cast<std::uint32_t>(mask);
            }
        if (remaining != 0) frame::raise(core->errorManager(), E_ZELTOSWITCH_UNKNOWN_BIT_PATTERN);
        val = total;
    });
}

std::int32_t ImpSwitchAttenuator::put_Setting(double val) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchAttenuator::put_Setting",
                                             frame::kConnected | frame::kNotScanning};
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        const std::optional<std::int32_t> code =
            IsTableMode() ? tableCode(steps, val) : linearCode(val, step, offset, width);
        if (!code) raiseInvalid(core->errorManager(), val);
        ImpSwitch& driver = switchOf(core);
        CoilStateBits& image = coilStateAt(driver.switchState->images.commanded, moduleIndex);
        // Only the 32 bits of the code take part; a bit the definition leaves out has no coil.
        for (std::size_t i = 0; i < relayBits.size() && i < kCodeBits; ++i)
            if (relayBits[i] >= 0)
                image.SetBit(static_cast<std::uint32_t>(relayBits[i]),
                             ((static_cast<std::uint32_t>(*code) >> i) & 1u) != 0);
        driver.WriteCoilStates();
    });
}
