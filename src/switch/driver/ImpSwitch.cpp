/*
 * Builds the switch driver object, gives access to its parts and takes them down again. The
 * constructor creates each part with this driver as its core, then publishes plain pointers to the
 * parts, while Parts remains their owner. Opening, closing and the initialized query go on to
 * ImpZeltoInherent, the scanning query to the scan part. On destruction the devices are closed
 * while the parts still exist, and only then are the parts deleted.
 */
#include "switch/driver/ImpSwitch.h"

#include "core/capabilities/ImpZeltoInherentCapabilityDriverOperation.h"
#include "core/frame/MethodFrame.h"
#include "switch/driver/ImpSwitchIdentity.h"
#include "switch/driver/ImpSwitchPath.h"
#include "switch/driver/ImpSwitchUtility.h"
#include "switch/driver/RelayController.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchAttenuators.h"
#include "switch/parts/ImpSwitchChannels.h"
#include "switch/parts/ImpSwitchFpOpen.h"
#include "switch/parts/ImpSwitchInstrumentSpecific.h"
#include "switch/parts/ImpSwitchParallelIOs.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/parts/ImpSwitchSelfTest.h"

struct ImpSwitch::Parts {
    std::unique_ptr<ImpZeltoInherentCapabilityDriverOperation> driverOperation;
    std::unique_ptr<ImpSwitchIdentity> identity;
    std::unique_ptr<ImpSwitchUtility> utility;
    std::unique_ptr<ImpSwitchChannels> channels;
    std::unique_ptr<ImpSwitchPath> path;
    std::unique_ptr<ImpSwitchScan> scan;
    std::unique_ptr<ImpSwitchAttenuators> attenuators;
    std::unique_ptr<ImpSwitchParallelIOs> parallelIOs;
    std::unique_ptr<RelayController> relayController;
    std::unique_ptr<ImpSwitchSelfTest> selfTest;
    std::unique_ptr<ImpSwitchFpOpen> fpOpen;
    // Declared last, so it is also destroyed first when Parts goes without deleteParts having run,
    // since members are destroyed in reverse order.
    std::unique_ptr<ImpSwitchInstrumentSpecific> instrumentSpecific;
};

LibSwitch* LibSwitch::Create() {
    return new ImpSwitch();
}

// The model is made here so that one pointer can serve twice: the base takes ownership of it, and
// switchState merely refers to it.
ImpSwitch::ImpSwitch() : ImpSwitch(new ImpSwitchState) {}

ImpSwitch::ImpSwitch(ImpSwitchState* model)
    : ImpZeltoInherent(std::unique_ptr<ImpSwitchState>(model)), switchState(model),
      parts_(std::make_unique<Parts>()) {
    // The back pointer and the topology are in place before any part is made, because each part's
    // constructor receives this driver and can reach the model through it.
    switchState->core = this;
    switchState->topology = std::make_unique<SwitchTopology>(errorManager());

    Parts& p = *parts_;
    p.driverOperation = std::make_unique<ImpZeltoInherentCapabilityDriverOperation>(this);
    p.identity = std::make_unique<ImpSwitchIdentity>(this);
    p.utility = std::make_unique<ImpSwitchUtility>(this);
    p.channels = std::make_unique<ImpSwitchChannels>(this);
    p.path = std::make_unique<ImpSwitchPath>(this);
    p.scan = std::make_unique<ImpSwitchScan>(this);
    p.attenuators = std::make_unique<ImpSwitchAttenuators>(this);
    p.parallelIOs = std::make_unique<ImpSwitchParallelIOs>(this);
    p.relayController = std::make_unique<RelayController>(this);
    p.selfTest = std::make_unique<ImpSwitchSelfTest>(this);
    p.fpOpen = std::make_unique<ImpSwitchFpOpen>(this);
    p.instrumentSpecific = std::make_unique<ImpSwitchInstrumentSpecific>(this);

    DriverOperation = p.driverOperation.get();
    Identity = p.identity.get();
    Utility = p.utility.get();
    Channels = p.channels.get();
    Path = p.path.get();
    Scan = p.scan.get();
    attenuatorCollection = p.attenuators.get();
    parallelIOCollection = p.parallelIOs.get();
    relayController = p.relayController.get();
    selfTest = p.selfTest.get();
    fpOpen = p.fpOpen.get();
    InstrumentSpecific = p.instrumentSpecific.get();
    // Must follow the assignments above: the pointers passed here are null until then.
    p.instrumentSpecific->setParts(attenuatorCollection, parallelIOCollection, selfTest, fpOpen);

    Initialized = {static_cast<LibSwitch*>(this), &LibSwitch::get_Initialized, nullptr};
}

ImpSwitch::~ImpSwitch() {
    try {
        // CloseDevice comes first because emptying the model still uses the scan part and the item
        // collections. If it throws, deleteParts is skipped and the parts go with parts_ instead.
        CloseDevice();
        deleteParts();
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

void ImpSwitch::deleteParts() {
    // The plain pointers are cleared before their objects are deleted, so none of them is left
    // pointing at a deleted part.
    Utility = nullptr;
    DriverOperation = nullptr;
    Identity = nullptr;
    Channels = nullptr;
    Path = nullptr;
    Scan = nullptr;
    InstrumentSpecific = nullptr;
    attenuatorCollection = nullptr;
    parallelIOCollection = nullptr;
    relayController = nullptr;
    selfTest = nullptr;
    fpOpen = nullptr;
    // parts_ itself stays, holding empty owners, so a second call finds nothing more to delete.
    if (!parts_) return;
    // The instrument-specific capability goes first: it refers to the collections and objects.
    Parts& p = *parts_;
    p.instrumentSpecific.reset();
    p.channels.reset();
    p.path.reset();
    p.relayController.reset();
    p.scan.reset();
    p.attenuators.reset();
    p.parallelIOs.reset();
    p.selfTest.reset();
    p.fpOpen.reset();
    p.utility.reset();
    p.identity.reset();
    p.driverOperation.reset();
}

std::int32_t ImpSwitch::Close() {
    return ImpZeltoInherent::Close();
}

std::int32_t ImpSwitch::Initialize(const std::string& resourceName, bool idQuery, bool reset) {
    // Leaving out the options is the same as passing an empty option string.
    return Initialize(resourceName, idQuery, reset, std::string());
}

std::int32_t ImpSwitch::Initialize(const std::string& resourceName, bool idQuery, bool reset,
                                   const std::string& optionString) {
    return ImpZeltoInherent::Initialize(resourceName, idQuery, reset, optionString);
}

std::int32_t ImpSwitch::get_Initialized(bool& val) {
    return ImpZeltoInherent::get_Initialized(val);
}

std::int32_t ImpSwitch::QueryIsScanning() {
    return parts_->scan->QueryIsScanning();
}

// This accessor and those below dereference without a check, so they may be used only between
// construction and deleteParts.
ImpSwitchScan& ImpSwitch::scan() const {
    return *parts_->scan;
}
ImpSwitchChannels& ImpSwitch::channels() const {
    return *parts_->channels;
}
ImpSwitchInstrumentSpecific& ImpSwitch::instrumentSpecific() const {
    return *parts_->instrumentSpecific;
}
ImpSwitchPath& ImpSwitch::path() const {
    return *parts_->path;
}
ImpSwitchUtility& ImpSwitch::utility() const {
    return *parts_->utility;
}
