// Prints the users' list of IVI-C attributes: attribute-table [HEADER [OUTPUT]]. HEADER defaults to
// the source tree's include/ZeltoSwitch.h, OUTPUT to standard output.
#include <fstream>
#include <iostream>
#include <sstream>

#include "AttributeDocument.h"

int main(int argc, char** argv) {
    const char* headerPath = argc > 1 ? argv[1] : ZELTO_PUBLIC_HEADER;
    std::ifstream in(headerPath);
    if (!in) {
        std::cerr << "attribute-table: cannot read " << headerPath << "\n";
        return 1;
    }
    std::ostringstream header;
    header << in.rdbuf();
    try {
        const std::string document = attrdoc::attributeDocument(header.str());
        if (argc > 2) {
            std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
            out << document;
            if (!out.flush()) {
                std::cerr << "attribute-table: cannot write " << argv[2] << "\n";
                return 1;
            }
        } else {
            std::cout << document;
        }
    } catch (const std::exception& e) {
        std::cerr << "attribute-table: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
