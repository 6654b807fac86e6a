// card-emulator: serves emulated object-protocol cards over HTTP until interrupted.
//   card-emulator [--address A] [--port N] NAME[=CLASS,CLASS...]...
// A card without classes offers "switch" and "common". Prints the host part of request paths.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "emulator/HttpEmulator.h"

namespace {

struct CardSpec {
    std::string name;
    std::vector<std::string> classes;
};

CardSpec parseCard(const std::string& text) {
    CardSpec spec;
    const auto equals = text.find('=');
    spec.name = text.substr(0, equals);
    if (equals == std::string::npos) {
        spec.classes = {"switch", "common"};
        return spec;
    }
    std::string rest = text.substr(equals + 1);
    for (std::size_t start = 0; start <= rest.size();) {
        const auto comma = rest.find(',', start);
        const auto item = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) spec.classes.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return spec;
}

int usage() {
    std::cerr << "usage: card-emulator [--address A] [--port N] NAME[=CLASS,CLASS...]...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string address = "127.0.0.1";
    unsigned long port = 0;
    std::vector<CardSpec> cards;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--address" || arg == "--port") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--address") {
                address = value;
                continue;
            }
            char* end = nullptr;
            port = std::strtoul(value.c_str(), &end, 10);
            if (*end != '\0' || port > 65535) return usage();
        } else if (arg.empty() || arg[0] == '-') {
            return usage();
        } else {
            cards.push_back(parseCard(arg));
        }
    }
    if (cards.empty()) return usage();

    // Block the stop signals before the server thread starts so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        emulator::HttpEmulator server(address, static_cast<unsigned short>(port));
        for (const auto& card : cards)
            server.addCard(card.name, card.classes);
        std::cout << server.host() << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::cerr << "card-emulator: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
