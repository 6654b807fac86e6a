#pragma once
// Matrix cards of any size for the benchmarks: rows R1.. and columns C1.., one relay per crossing
// on coil (row - 1) * columns + (column - 1), written as module definitions into a folder of their
// own that "ZeltoLibs" can name.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

inline std::string matrixDefinition(int rows, int columns) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvSwitch>\n  <system>\n"
        << "    <manufacturer>Bench maker</manufacturer>\n    <model>MTX-" << rows << "X" << columns
        << "</model>\n    <numColumns>" << columns << "</numColumns>\n    <numRows>" << rows
        << "</numRows>\n  </system>\n  <channels>\n";
    for (int r = 1; r <= rows; ++r)
        out << "    <channel channelDefinitionID=\"line\" isConfiguration=\"false\">R" << r << "</channel>\n";
    for (int c = 1; c <= columns; ++c)
        out << "    <channel channelDefinitionID=\"line\" isConfiguration=\"false\">C" << c << "</channel>\n";
    out << "  </channels>\n  <relays>\n";
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            out << "    <relay name=\"K" << r << "_" << c << "\"><connection><common>R" << r
                << "</common><throw bitOffset=\"" << (r - 1) * columns + (c - 1) << "\">C" << c
                << "</throw></connection></relay>\n";
    out << "  </relays>\n  <channelDefinitions>\n"
        << "    <channelDefinition id=\"line\"><bandwidth>5e7</bandwidth></channelDefinition>\n"
        << "  </channelDefinitions>\n</orvSwitch>\n";
    return out.str();
}

inline std::string matrixName(int rows, int columns) {
    return "matrix" + std::to_string(rows) + "x" + std::to_string(columns);
}

// A folder holding matrixRxC.dcf for the card, named by "ZeltoLibs" from now on.
inline void provideMatrix(int rows, int columns) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zelto-bench-cards";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (matrixName(rows, columns) + ".dcf")) << matrixDefinition(rows, columns);
    setenv("ZeltoLibs", folder.c_str(), 1);
}

} // namespace bench
