/*
 * Copies a card's port, attenuator and channel definition records to the end of tables that may
 * already hold other cards' entries. Positions are taken from the table's size just before an
 * entry is appended, so earlier indexes stay valid and new ones need no later correction.
 */
#include "switch/model/ModelTableBuilder.h"

void appendParallelIOTable(const std::vector<DcfParallelIO>& ports, std::int32_t moduleIndex,
                           std::vector<ParallelIOEntry>& table, VerifyOutputSelector& verifyOutput) {
    for (const DcfParallelIO& port : ports) {
        if (port.errorMask != 0) {
            // Must run before the push_back below: the current size is the index this port is
            // about to get, 3 when three ports are already there. A card without such a port
            // leaves the selector as an earlier card set it.
            verifyOutput.portIndex = static_cast<std::int32_t>(table.size());
            verifyOutput.errorSetValue = port.errorSetValue;
            verifyOutput.errorClearValue = port.errorClearValue;
            verifyOutput.errorMask = port.errorMask;
        }
        table.push_back({port.name, port.type == kParallelIOHard ? kParallelIOKindHard : kParallelIOKindSoft,
                         moduleIndex, port.bitOffsets, port.boardNumber});
    }
}

void appendAttenuatorTable(const std::vector<DcfAttenuator>& attenuators,
                           const std::map<std::string, DcfAttenuatorDefinition>& definitions,
                           std::int32_t moduleIndex, std::vector<AttenuatorEntry>& table) {
    for (const DcfAttenuator& attenuator : attenuators) {
        auto found = definitions.find(attenuator.attenuatorDefinitionID);
        // A skipped attenuator takes no entry, so a table position cannot be derived from the
        // position in the records.
        if (found == definitions.end()) continue;
        const DcfAttenuatorDefinition& definition = found->second;
        // The coils come from the attenuator itself, while step, offset, width and settings come
        // from the definition, which several attenuators can share; each entry gets its own copy.
        AttenuatorEntry entry{attenuator.name,
                              attenuator.attenuatorDefinitionID,
                              {},
                              moduleIndex,
                              attenuator.physicalBits,
                              definition.step,
                              definition.offset,
                              definition.width,
                              {}};
        for (const DcfDbSetting& setting : definition.settings)
            entry.steps.push_back({setting.db, setting.mask});
        table.push_back(std::move(entry));
    }
}

std::map<std::string, std::int32_t>
appendChannelDefinitionTable(const std::map<std::string, ChannelDefinition>& definitions,
                             std::vector<ChannelDefinition>& table) {
    std::map<std::string, std::int32_t> indexes;
    for (const auto& [id, definition] : definitions) {
        // With five entries in the table, identifiers "a" and "b" get 5 and 6. The returned map
        // covers this call's definitions only.
        indexes[id] = static_cast<std::int32_t>(table.size());
        table.push_back(definition);
    }
    return indexes;
}
