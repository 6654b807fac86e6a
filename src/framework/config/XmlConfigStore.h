#pragma once
// The configuration store of this machine: an XML file of our own layout under the IVI root
// folder, read into the memory records.
//
//   <IviConfigurationStore>
//     <SoftwareModule name="ZeltoSwitch">
//       <PhysicalName name="ZeltoSwitchChannel!!102!R1" value="..."/>
//       <DataComponent name="Configurable Initial Settings" type="Structure">
//         <DataComponent name="Model" type="String" value="..."/>
//       </DataComponent>
//     </SoftwareModule>
//     <DriverSession name="MySwitch" softwareModule="ZeltoSwitch" cache="true" interchangeCheck="false"
//                    queryInstrStatus="false" rangeCheck="true" recordCoercions="false" simulate="false"
//                    driverSetup="...">
//       <HardwareAsset ioResourceDescriptor="TCPIP0::10.0.0.7::inst0::INSTR"/>
//       <VirtualName name="Ch" mapTo="slot3_ch"><Range min="1" max="3"
//       startingPhysicalIndex="10"/></VirtualName> <DataComponent .../>
//     </DriverSession>
//   </IviConfigurationStore>
#include <cstddef>
#include <string>

#include "framework/config/MemoryConfigStore.h"

namespace framework {

// Structures of a store nest a few levels; a file nested deeper is refused before it is parsed.
constexpr std::size_t kMaxConfigStoreDepth = 256;

class XmlConfigStore : public MemoryConfigStore {
public:
    explicit XmlConfigStore(const std::string& location) {
        processDefaultLocation = location;
        masterLocation = location;
    }
    // Reads the file; a file that is missing or not of this layout is refused, and one nested
    // deeper than kMaxConfigStoreDepth with kConfigStoreRefused.
    HRESULT Deserialize(const std::string& location) override;
};

// The store file under an IVI root folder.
std::string ConfigStoreLocation(const std::string& iviRoot);

} // namespace framework
