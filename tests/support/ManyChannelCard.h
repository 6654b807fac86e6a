#pragma once
// A multiplexer card of any size for the look-up tests: COM and CH1 .. CHn, and a few more
// channels of given names, two on each relay, written as "<name>.dcf" into a
// folder of its own that "ZeltoLibs" is made to name.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace testcards {

inline std::string manyChannelDefinition(int channels, const std::vector<std::string>& extra) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvSwitch>\n  <system>\n"
                      "    <manufacturer>Test maker</manufacturer>\n    <model>MUX-" +
                      std::to_string(channels) + "</model>\n    <numColumns>1</numColumns>\n    <numRows>" +
                      std::to_string(channels + extra.size()) + "</numRows>\n  </system>\n  <channels>\n";
    std::vector<std::string> names;
    for (int i = 1; i <= channels; ++i)
        names.push_back("CH" + std::to_string(i));
    names.insert(names.end(), extra.begin(), extra.end());
    out += "    <channel channelDefinitionID=\"line\" isConfiguration=\"false\">COM</channel>\n";
    for (const std::string& name : names)
        out += "    <channel channelDefinitionID=\"line\" isConfiguration=\"false\">" + name + "</channel>\n";
    out += "  </channels>\n  <relays>\n";
    // Two channels to a relay, as coils are fewer than such a card's channels.
    for (std::size_t i = 0; i < names.size(); i += 2) {
        out += "    <relay name=\"K" + std::to_string(i / 2 + 1) + "\">";
        for (std::size_t j = i; j < std::min(i + 2, names.size()); ++j)
            out += "<connection><common>COM</common><throw bitOffset=\"" + std::to_string(i / 2) + "\">" +
                   names[j] + "</throw></connection>";
        out += "</relay>\n";
    }
    out += "  </relays>\n  <channelDefinitions>\n"
           "    <channelDefinition id=\"line\"><bandwidth>5e7</bandwidth></channelDefinition>\n"
           "  </channelDefinitions>\n</orvSwitch>\n";
    return out;
}

// The folder of this process's generated cards, removed when the process ends.
inline const std::filesystem::path& generatedCardFolder() {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("zelto-many-channels-" + std::to_string(getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Writes the card as `card`.dcf (once per process and card name) and lets "ZeltoLibs" name its
// folder from now on.
inline void provideManyChannelCard(const std::string& card, int channels,
                                   const std::vector<std::string>& extra) {
    const std::filesystem::path file = generatedCardFolder() / (card + ".dcf");
    if (!std::filesystem::exists(file)) std::ofstream(file) << manyChannelDefinition(channels, extra);
    setenv("ZeltoLibs", generatedCardFolder().c_str(), 1);
}

} // namespace testcards
