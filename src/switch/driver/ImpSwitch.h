#pragma once
// The switch driver object: outwardly the LibSwitch interface with every capability, inwardly the
// session core with the switch's product hooks. It owns every capability and part object; each of
// them keeps a plain pointer to the core and reaches the members below through switchOf(core).
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/session/ImpZeltoInherent.h"
#include "switch/driver/LibSwitch.h"

class CardTurns;
class ImpSwitchState;
class ImpSwitchAttenuators;
class ImpSwitchParallelIOs;
class RelayController;
class ImpSwitchSelfTest;
class ImpSwitchFpOpen;
class ImpSwitchScan;
class ImpSwitchChannels;
class ImpSwitchInstrumentSpecific;
class ImpSwitchPath;
class ImpSwitchUtility;
struct TarloClient;
struct CoilContext;

class ImpSwitch : public LibSwitch, public ImpZeltoInherent {
public:
    ImpSwitch();
    // Shuts the devices down and deletes the parts; never raises.
    ~ImpSwitch() override;

    std::int32_t Close() override;
    std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset) override;
    std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset,
                            const std::string& optionString) override;
    std::int32_t get_Initialized(bool& val) override;

    // Product hooks: card classes, class messages and the switch's DriverSetup keys.
    std::deque<std::string> GetDriverClassNames() override;
    void RegisterClassErrorMessages() override;
    void ParseDriverSetupOption(const std::string& key, const std::string& value) override;
    void ParseOverrideDcf(const std::string& value);
    // Start-up on the connected cards: modules, definitions, address groups, reset or coil
    // read-back, items. Any failure shuts the devices down again before it leaves.
    void InitializeDevice(bool reset) override;
    // Releases the Tarlo cards, closes the Tarlo client and empties the model and the collections.
    void CloseDevice() override;
    std::int32_t QueryIsScanning() override;

    // Loads and checks every card's module definition (src/switch/loading/).
    void LoadModuleDefinitions();
    // Coil-state transfer between the commanded image and the cards (src/switch/coils/). The read
    // loads the commanded image (an open without reset, an abort); the relay reads of a session
    // whose scan may still run go elsewhere (CoilContext::readImage).
    void ReadCoilStates();
    void WriteCoilStates();
    // The same, each card waited for no longer than its turn, and a card's failure leaving as that
    // card's (CardFailure), its text naming the card.
    void WriteCoilStatesNamingCards(CardTurns* turns);
    std::int32_t GetRelayBits(std::int32_t moduleIndex, const std::vector<std::int32_t>& bits);
    // The two halves of the Tarlo coil read: 0 (send) or the reply's status (receive), a negative
    // Tarlo result as it came, 0xBAAD002C for an unexpected item count.
    static int SendReadCoils(TarloClient* client, int node, std::int32_t first, std::int32_t count,
                             std::uint8_t flag);
    static int ReceiveCoils(TarloClient* client, int node, std::int32_t* coilCount, std::uint32_t** coilWords,
                            std::int32_t* confCount, std::uint32_t** confWords);

    ImpSwitchAttenuators* attenuatorCollection = nullptr;
    ImpSwitchParallelIOs* parallelIOCollection = nullptr;
    RelayController* relayController = nullptr;
    ImpSwitchSelfTest* selfTest = nullptr;
    ImpSwitchFpOpen* fpOpen = nullptr;
    ImpSwitchState* switchState;
    std::map<std::int32_t, std::string> cardModels;
    std::map<std::int32_t, std::string> definitionModels;
    std::map<std::int32_t, std::string> overrideDcfFiles;
    std::int32_t debugGroup = -1;
    bool disableInUseCheck = false;

    // The capability objects with their own classes, for the parts that need more than the
    // LibSwitch interfaces.
    ImpSwitchScan& scan() const;
    ImpSwitchChannels& channels() const;
    ImpSwitchInstrumentSpecific& instrumentSpecific() const;
    ImpSwitchPath& path() const;
    ImpSwitchUtility& utility() const;

private:
    explicit ImpSwitch(ImpSwitchState* model);

    void startDevice(bool reset);
    void createPartGroups();
    void createItems();
    void releaseTarloModules();
    void emptyModel();
    void deleteParts();
    void writeCoils(const CoilContext& context);

    // The owners of the objects the pointers above and the LibSwitch members name.
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The switch driver object whose core this is: every core of this driver is one.
inline ImpSwitch& switchOf(ImpZeltoInherent* core) {
    return static_cast<ImpSwitch&>(*core);
}
