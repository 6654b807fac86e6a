// dds-card-emulator: one emulated DDS node playing the cards given, until "quit" or end of input.
//   dds-card-emulator --domain N --interface ADDRESS --node NAME --card
//   NAME=FILE[:MODEL[:CLASS+CLASS[:WORDS]]]... [--node NAME --card ...]...
// A second --node makes the same participant answer for that node name too, with the cards that
// follow it (card names are unique within the program). --message-reader-after MS,
// --message-writer-after MS and --configuration-reader-after MS make the node create that endpoint
// only MS milliseconds after it starts, as a card that is slow to set up; a command that comes
// before its "Message" writer exists goes unanswered.
// Each card serves the module definition FILE (model MODEL, classes "switch" and "common" unless
// given), the identity keys of "common/", WORDS coil words (none unless given), a scan side, a
// self-test that passes and an error queue. Prints "ready NAME" once it serves, then one line per
// handshake and request; every request it receives is carried out, a copy too.
// Commands on standard input, one per line:
//   fault none | silent | silent-requests | handshake BODY | handshake-twice | error CODE MESSAGE |
//         duplicate | late MS [KEY] | stale | extra-value | eager | nested KEY DEPTH |
//         long KEY BYTES
//         (late with a KEY delays only the replies to requests of a path ending in KEY)
//   renew ENDPOINT MS  deletes the endpoint (message-reader, message-writer or configuration-reader)
//                      and creates it again MS milliseconds later
//   coils CARD         answers "coils CARD W0 W1 ..."
//   error-push CARD CODE
//   clear-log
//   sync               answers "ok" once every earlier line is out
//   sync-file PATH     creates the file PATH once every earlier command is carried out, so that a
//                      process that cannot read the answers (a child of the test) can wait for it
//   mark TEXT          answers "mark TEXT", so that a test can find its place in the log
//   quit
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/CoilCard.h"
#include "emulator/DdsNode.h"
#include "emulator/DefinitionCard.h"
#include "emulator/ErrorQueueCard.h"
#include "emulator/IdentityCard.h"
#include "emulator/ScanCard.h"
#include "emulator/SelfTestCard.h"

namespace {

std::mutex outputLock;

void say(const std::string& line) {
    std::lock_guard lock(outputLock);
    std::cout << line << std::endl;
}

struct CardSpec {
    std::string node;
    std::string name;
    std::string file;
    std::string model = "MUX_2W4";
    std::vector<std::string> classes{"switch", "common"};
    std::size_t coilWords = 0;
};

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, separator);)
        out.push_back(item);
    return out;
}

CardSpec parseCard(const std::string& text) {
    CardSpec spec;
    const auto equals = text.find('=');
    spec.name = text.substr(0, equals);
    if (equals == std::string::npos) return spec;
    const std::vector<std::string> parts = split(text.substr(equals + 1), ':');
    if (!parts.empty()) spec.file = parts[0];
    if (parts.size() > 1) spec.model = parts[1];
    if (parts.size() > 2 && !parts[2].empty()) spec.classes = split(parts[2], '+');
    if (parts.size() > 3) spec.coilWords = std::stoul(parts[3]);
    return spec;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::map<std::string, emulator::DdsEndpoint> kEndpoints{
    {"message-reader", emulator::DdsEndpoint::MessageReader},
    {"message-writer", emulator::DdsEndpoint::MessageWriter},
    {"configuration-reader", emulator::DdsEndpoint::ConfigurationReader}};

// The endpoint of an option "--ENDPOINT-after".
std::optional<emulator::DdsEndpoint> lateEndpoint(const std::string& option) {
    const std::string head = "--";
    const std::string tail = "-after";
    if (option.size() <= head.size() + tail.size() || !option.starts_with(head) || !option.ends_with(tail))
        return std::nullopt;
    const auto found = kEndpoints.find(option.substr(head.size(), option.size() - head.size() - tail.size()));
    if (found == kEndpoints.end()) return std::nullopt;
    return found->second;
}

int usage() {
    std::cerr
        << "usage: dds-card-emulator --domain N --interface ADDRESS [--ENDPOINT-after MS]... --node NAME "
           "--card NAME=FILE[:MODEL[:CLASS+CLASS[:WORDS]]]... [--node NAME --card ...]...\n";
    return 2;
}

bool applyFault(emulator::DdsFaults& faults, std::istringstream& in) {
    std::string kind;
    in >> kind;
    if (kind == "none")
        faults = {};
    else if (kind == "silent")
        faults.silent = true;
    else if (kind == "silent-requests")
        faults.silentRequests = true;
    else if (kind == "handshake")
        in >> faults.handshakeBody;
    else if (kind == "handshake-twice")
        faults.handshakeTwice = true;
    else if (kind == "error") {
        topic::Error error;
        in >> error.errorCode;
        std::getline(in >> std::ws, error.errorMessage);
        faults.error = error;
    } else if (kind == "nested")
        in >> faults.nestedKey >> faults.nestedDepth;
    else if (kind == "long")
        in >> faults.longKey >> faults.longBytes;
    else if (kind == "duplicate")
        faults.duplicate = true;
    else if (kind == "late") {
        in >> faults.lateMs;
        faults.lateKey.clear();
        in >> faults.lateKey;
    } else if (kind == "stale")
        faults.stale = true;
    else if (kind == "extra-value")
        faults.extraValue = true;
    else if (kind == "eager")
        faults.eager = true;
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int domain = 0;
    std::string networkInterface = "127.0.0.1";
    std::vector<std::string> nodes;
    std::vector<CardSpec> specs;
    emulator::DdsLateEndpoints late;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--domain")
            domain = std::stoi(value);
        else if (arg == "--interface")
            networkInterface = value;
        else if (const auto endpoint = lateEndpoint(arg))
            late[*endpoint] = std::chrono::milliseconds(std::stoi(value));
        else if (arg == "--node")
            nodes.push_back(value);
        else if (arg == "--card" && !nodes.empty()) {
            specs.push_back(parseCard(value));
            specs.back().node = nodes.back();
        } else
            return usage();
    }
    if (nodes.empty() || argc % 2 == 0) return usage();

    try {
        emulator::DdsNode dds(domain, networkInterface, nodes.front(), late);
        for (std::size_t i = 1; i < nodes.size(); ++i)
            dds.addName(nodes[i]);
        std::map<std::string, emulator::CoilCard> coils;
        std::map<std::string, ErrorQueueCard> queues;
        for (const CardSpec& spec : specs) {
            emulator::HttpCard& card = dds.addCard(spec.name, spec.classes, spec.node);
            emulator::ObjectIdentity identity;
            identity.model = spec.model;
            emulator::setIdentity(card, identity);
            if (!spec.file.empty()) emulator::serveDefinition(card, fileText(spec.file), spec.model);
            emulator::CoilCard& cardCoils =
                coils.emplace(spec.name, emulator::CoilCard(spec.coilWords)).first->second;
            cardCoils.serve(card);
            // The scan side shares the card's coils; its hooks keep it alive.
            emulator::ScanCard(cardCoils).serve(card);
            emulator::scriptSelfTest(card, emulator::ObjectSelfTest{});
            card.setValue("switch/is_debounced", jboe::Object(true));
            queues.emplace(spec.name, ErrorQueueCard(card));
        }
        emulator::DdsFaults faults;
        dds.setLogListener(say);
        std::string ready = "ready";
        for (const std::string& node : nodes)
            ready += " " + node;
        say(ready);
        for (std::string line; std::getline(std::cin, line);) {
            std::istringstream in(line);
            std::string command;
            in >> command;
            if (command == "quit") break;
            if (command == "fault" && applyFault(faults, in)) {
                dds.setFaults(faults);
                say("ok");
            } else if (command == "coils" && in >> command && coils.count(command)) {
                std::string out = "coils " + command;
                for (std::uint32_t word : coils.at(command).words())
                    out += " " + std::to_string(word);
                say(out);
            } else if (command == "error-push") {
                std::string card;
                std::int64_t code = 0;
                in >> card >> code;
                if (!queues.count(card)) {
                    say("error unknown card " + card);
                    continue;
                }
                queues.at(card).push(code);
                say("ok");
            } else if (command == "renew") {
                std::string endpoint;
                int ms = -1;
                in >> endpoint >> ms;
                if (!kEndpoints.count(endpoint) || ms < 0) {
                    say("error unknown endpoint or time: " + line);
                    continue;
                }
                dds.renew(kEndpoints.at(endpoint), std::chrono::milliseconds(ms));
                say("ok");
            } else if (command == "sync") {
                say("ok");
            } else if (command == "sync-file") {
                std::string path;
                in >> path;
                std::ofstream{path};
            } else if (command == "mark") {
                say(line);
            } else if (command == "clear-log") {
                dds.clearLog();
                say("ok");
            } else {
                say("error unknown command: " + line);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "dds-card-emulator: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
