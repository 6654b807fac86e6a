// card-emulator: serves emulated switch cards on this machine until SIGINT or SIGTERM, so that a
// session opened with the driver (not simulated) has cards to talk to.
//   card-emulator [--address A] [--port N] [--tarlo] [--self-test-failure SLOT=TEXT]...
//                 [--drop-scanning-question SLOT]... [--drop-trigger SLOT]...
//                 [--refuse SLOT=abort|clear|start|coils|question|trigger]... SLOT=FILE.dcf...
// Each card serves the module definition FILE for the slot number SLOT (mainframe × 100 + slot):
// over the object protocol (HTTP, an ephemeral port unless --port is given) or, with --tarlo, as
// the cards of one Tarlo host (TCP port 7117, slots 1 to 99). Every card passes its self-test but
// those named by --self-test-failure, which fail it with TEXT, and answers every request but those
// it is told to drop or refuse, so that a station can try the roads of such a card. Prints the
// resource name to open.
#include <arpa/inet.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/DefinitionFacts.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"

namespace {

constexpr int kTarloPort = 7117; // the driver reaches every Tarlo host at this port
// A module definition is a few kilobytes; anything near this is no definition, and a device or a
// pipe given by mistake would otherwise be read until memory runs out.
constexpr std::uintmax_t kLargestDefinition = 4 * 1024 * 1024;

struct Options {
    std::string address = "127.0.0.1";
    unsigned long port = 0;
    bool portGiven = false;
    bool tarlo = false;
    std::vector<std::pair<int, std::filesystem::path>> cards; // slot number, definition file
    std::map<int, std::string> selfTestFailures;              // slot number, the failure's text
    std::set<int> droppedScanningQuestions;                   // slot numbers
    std::set<int> droppedTriggers;                            // slot numbers
    std::map<int, emulator::CardRefusals> refusals;           // slot number, what it refuses
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

unsigned long number(const std::string& text, unsigned long max, const std::string& what) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || value > max)
        throw UsageError(what + " \"" + text + "\" is not a number of 0 to " + std::to_string(max));
    return value;
}

int slotNumber(const std::string& text) {
    return static_cast<int>(number(text, 9999, "the slot number"));
}

// The SLOT=VALUE of an option: the slot number and the value.
std::pair<int, std::string> slotAndValue(const std::string& option, const std::string& value,
                                         const std::string& needs) {
    const auto equals = value.find('=');
    if (equals == std::string::npos) throw UsageError(option + " needs " + needs);
    return {slotNumber(value.substr(0, equals)), value.substr(equals + 1)};
}

// The request of a card that --refuse names.
bool& refused(emulator::CardRefusals& refusals, const std::string& request) {
    if (request == "abort") return refusals.abort;
    if (request == "clear") return refusals.clear;
    if (request == "start") return refusals.start;
    if (request == "coils") return refusals.coils;
    if (request == "question") return refusals.question;
    if (request == "trigger") return refusals.trigger;
    throw UsageError("--refuse: \"" + request +
                     "\" is no request a card refuses here (abort, clear, start, coils, question or trigger)");
}

// An option that makes a card fail: --self-test-failure, --drop-scanning-question, --drop-trigger
// or --refuse.
void parseFault(Options& options, const std::string& arg, const std::string& value) {
    if (arg == "--self-test-failure") {
        const auto [slot, text] =
            slotAndValue(arg, value, "SLOT=TEXT, the card's slot number and its failure");
        if (!options.selfTestFailures.emplace(slot, text).second)
            throw UsageError("--self-test-failure names slot " + std::to_string(slot) + " twice");
    } else if (arg == "--drop-scanning-question" || arg == "--drop-trigger") {
        if (value.empty()) throw UsageError(arg + " needs SLOT, the card's slot number");
        const int slot = slotNumber(value);
        std::set<int>& dropped =
            arg == "--drop-trigger" ? options.droppedTriggers : options.droppedScanningQuestions;
        if (!dropped.insert(slot).second)
            throw UsageError(arg + " names slot " + std::to_string(slot) + " twice");
    } else if (arg == "--refuse") {
        const auto [slot, request] =
            slotAndValue(arg, value,
                         "SLOT=abort, SLOT=clear, SLOT=start, SLOT=coils, SLOT=question or SLOT=trigger");
        bool& refuses = refused(options.refusals[slot], request);
        if (refuses)
            throw UsageError(arg + " names " + request + " of slot " + std::to_string(slot) + " twice");
        refuses = true;
    }
}

// Every slot a fault names is a card's.
void checkFaultSlots(const Options& options, const std::set<int>& slots) {
    const auto check = [&](const char* option, int slot) {
        if (!slots.count(slot))
            throw UsageError(std::string(option) + " names slot " + std::to_string(slot) +
                             ", where no card is given");
    };
    for (const auto& failure : options.selfTestFailures)
        check("--self-test-failure", failure.first);
    for (int slot : options.droppedScanningQuestions)
        check("--drop-scanning-question", slot);
    for (int slot : options.droppedTriggers)
        check("--drop-trigger", slot);
    for (const auto& refusal : options.refusals)
        check("--refuse", refusal.first);
}

Options parse(int argc, char** argv) {
    Options options;
    std::set<int> slots;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tarlo") {
            options.tarlo = true;
        } else if (arg == "--self-test-failure" || arg == "--drop-scanning-question" ||
                   arg == "--drop-trigger" || arg == "--refuse") {
            parseFault(options, arg, i + 1 < argc ? argv[++i] : "");
        } else if (arg == "--address" || arg == "--port") {
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--address") {
                // The printed resource names the host as written, and the driver reads only an
                // IPv4 address there (a Tarlo host too).
                in_addr ipv4{};
                if (::inet_pton(AF_INET, value.c_str(), &ipv4) != 1)
                    throw UsageError("--address \"" + value +
                                     "\" is not an IPv4 address such as 127.0.0.1, which a resource "
                                     "name can hold");
                options.address = value;
            } else {
                options.port = number(value, 65535, "the port");
                options.portGiven = true;
            }
        } else if (const auto equals = arg.find('='); equals != std::string::npos && arg[0] != '-') {
            const int slot = slotNumber(arg.substr(0, equals));
            if (slot % 100 == 0) throw UsageError("slot number " + std::to_string(slot) + " names no slot");
            if (!slots.insert(slot).second)
                throw UsageError("slot number " + std::to_string(slot) + " is given twice");
            options.cards.emplace_back(slot, arg.substr(equals + 1));
        } else {
            throw UsageError("unknown argument \"" + arg + "\"");
        }
    }
    if (options.cards.empty()) throw UsageError("no card given");
    checkFaultSlots(options, slots);
    if (options.tarlo && options.portGiven && options.port != kTarloPort)
        throw UsageError("a Tarlo host listens on port 7117, where the driver looks for it");
    return options;
}

// Only a regular file of a bounded size is read: the type is looked at before the file is opened
// (opening a pipe would wait for a writer), the size while it is read.
std::string readFile(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) throw std::runtime_error("cannot read " + file.string());
    if (!std::filesystem::is_regular_file(status)) throw UsageError(file.string() + " is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::string text;
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kLargestDefinition)
            throw UsageError(file.string() + " is larger than " + std::to_string(kLargestDefinition) +
                             " bytes, too large for a module definition");
    }
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return text;
}

// The file a library name stands for: only a file of the definition's own folder or below it, so
// that a definition cannot make the card serve any other file of this machine.
std::filesystem::path libraryFile(const std::filesystem::path& definition, const std::string& library) {
    namespace fs = std::filesystem;
    const fs::path name = fs::path(library).lexically_normal();
    const auto outside = [&] {
        return UsageError(definition.string() + " names the library \"" + library +
                          "\" outside its own folder");
    };
    if (library.empty() || name.is_absolute() || name.has_root_name() || *name.begin() == "..")
        throw outside();
    const fs::path folder = definition.parent_path().empty() ? fs::path(".") : definition.parent_path();
    std::error_code fileError, folderError;
    const fs::path real = fs::weakly_canonical(folder / name, fileError);
    const fs::path realFolder = fs::weakly_canonical(folder, folderError);
    if (fileError || folderError) throw std::runtime_error("cannot read " + (folder / name).string());
    // A link inside the folder may still lead out of it.
    if (std::mismatch(realFolder.begin(), realFolder.end(), real.begin(), real.end()).first !=
        realFolder.end())
        throw outside();
    return folder / name;
}

// A Tarlo card keeps the libraries its definition names as files of their own, which are taken
// from the definition's folder.
emulator::SessionCardSpec cardSpec(const Options& options, int slot, const std::filesystem::path& file) {
    const bool withLibraries = options.tarlo;
    emulator::SessionCardSpec spec(slot, readFile(file));
    if (const auto failure = options.selfTestFailures.find(slot); failure != options.selfTestFailures.end())
        spec.selfTestFailure = failure->second;
    spec.dropsScanningQuestion = options.droppedScanningQuestions.count(slot) != 0;
    spec.dropsTrigger = options.droppedTriggers.count(slot) != 0;
    if (const auto refusal = options.refusals.find(slot); refusal != options.refusals.end())
        spec.refuses = refusal->second;
    if (withLibraries)
        for (const std::string& library : emulator::readDefinitionFacts(spec.definition).libraries)
            spec.libraries[library] = readFile(libraryFile(file, library));
    return spec;
}

// The cards of either protocol, serving from construction until destruction.
class Cards {
public:
    explicit Cards(const Options& options) {
        if (!options.tarlo) {
            http_ = std::make_unique<emulator::HttpEmulator>(options.address,
                                                             static_cast<unsigned short>(options.port));
            for (const auto& [slot, file] : options.cards)
                objectCards_.emplace_back(*http_, cardSpec(options, slot, file));
            resource_ = "TCPIP0::" + http_->host() + "::INSTR";
            return;
        }
        tarlo_ = std::make_unique<emulator::TarloEmulator>(options.address, kTarloPort);
        tarloCards_ = std::make_unique<emulator::TarloSessionCards>(*tarlo_);
        for (const auto& [slot, file] : options.cards)
            tarloCards_->add(cardSpec(options, slot, file));
        if (!tarlo_->start())
            throw std::runtime_error("cannot listen on " + options.address + ":" +
                                     std::to_string(kTarloPort));
        resource_ = "TCPIP0::" + options.address + "::INSTR";
    }

    const std::string& resource() const { return resource_; }

private:
    std::unique_ptr<emulator::HttpEmulator> http_;
    std::deque<emulator::ObjectSessionCard> objectCards_;
    std::unique_ptr<emulator::TarloEmulator> tarlo_;
    std::unique_ptr<emulator::TarloSessionCards> tarloCards_;
    std::string resource_;
};

void describe(const Options& options, const Cards& cards) {
    std::cout << "resource: " << cards.resource() << "\n"
              << "options: none needed; ZeltoLibs is not read, each card serves its own definition\n";
    for (const auto& [slot, file] : options.cards)
        std::cout << "slot " << slot << ": " << file.string() << " (names " << slot << "!NAME)\n";
    std::cout << "serving " << (options.tarlo ? "Tarlo" : "object-protocol")
              << " cards until SIGINT or SIGTERM" << std::endl;
}

int usage(const std::string& why) {
    std::cerr
        << "card-emulator: " << why << "\n"
        << "usage: card-emulator [--address A] [--port N] [--tarlo] [--self-test-failure SLOT=TEXT]...\n"
        << "                     [--drop-scanning-question SLOT]... [--drop-trigger SLOT]...\n"
        << "                     [--refuse SLOT=abort|clear|start|coils|question|trigger]...\n"
        << "                     SLOT=FILE.dcf...\n"
        << "  SLOT is the slot number (mainframe x 100 + slot; 1 to 99 with --tarlo), FILE its\n"
        << "  module definition. Object-protocol cards (HTTP) by default, on an ephemeral port\n"
        << "  unless --port is given; --tarlo: one Tarlo host on port 7117 of A (default 127.0.0.1).\n"
        << "  A is an IPv4 address; each slot is given once; FILE is a regular file of at most 4 MiB,\n"
        << "  and the libraries a --tarlo definition names lie in its own folder. Cards pass their\n"
        << "  self-test; --self-test-failure makes the card at SLOT fail it with TEXT. Cards answer\n"
        << "  every request; --drop-scanning-question leaves the card's question whether it scans\n"
        << "  unanswered, its connection open, and --drop-trigger so its software trigger, which it\n"
        << "  does not take; --refuse makes it refuse the abort of its scan, the clear of its scan\n"
        << "  memory, the start of a scan, a coil write, the question whether it scans (a card that\n"
        << "  cannot say) or a software trigger (Tarlo: status 0x80018018; HTTP: 500).\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError& e) {
        return usage(e.what());
    }

    // Block the stop signals before the server threads start so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        Cards cards(options);
        describe(options, cards);
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const UsageError& e) {
        return usage(e.what());
    } catch (const std::exception& e) {
        std::cerr << "card-emulator: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
