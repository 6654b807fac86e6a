// Demo of the switch driver's wire protocols, built on the driver's internals and the card emulator
// (not a client program: those are in examples/, on the public headers alone). It opens a session on
// an emulated switch card on this machine, the same card on an emulated DDS node, then the same steps
// in a simulated session. It connects channels, reads the paths back, shows the coil words the card
// received, disconnects and closes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "emulator/DdsNode.h"
#include "emulator/HttpEmulator.h"
#include "link/errors/ZeltoException.h"
#include "switch/driver/LibSwitch.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/path/EmulatedSwitchCard.h"

namespace {

// The test cards of the source tree this program was built from.
const std::string kDataDir = ZELTO_DEMO_DATA_DIR;
const char* kCardName = "slot1_2"; // mainframe 1, slot 2: its channels are named "102!..."

// Runs one step and prints its answer ("done" when it has none); false when the driver refused it.
bool ask(const std::string& what, const std::function<std::string()>& action) {
    std::printf("  %-48s", (what + " ...").c_str());
    try {
        const std::string answer = action();
        std::printf(" %s\n", answer.empty() ? "done" : answer.c_str());
        return true;
    } catch (const Wardek::ZeltoException& e) {
        std::printf(" failed\n    error 0x%08X: %s\n", static_cast<unsigned>(e.code()), e.text().c_str());
        return false;
    }
}

bool step(const std::string& what, const std::function<void()>& action) {
    return ask(what, [&] {
        action();
        return std::string();
    });
}

std::string hexWords(const std::vector<std::uint32_t>& words) {
    std::string text;
    char word[16];
    for (std::uint32_t w : words) {
        std::snprintf(word, sizeof word, " 0x%08X", static_cast<unsigned>(w));
        text += word;
    }
    return text.empty() ? " (none)" : text;
}

// The same steps on any session: two paths made, read back, waited for and released.
bool drive(LibSwitch& driver, const std::function<void()>& showCoils) {
    LibSwitchPath& path = *driver.Path;
    const std::pair<const char*, const char*> paths[] = {{"R1", "C1"}, {"R2", "C3"}};
    // Pairs, not structured bindings: clang 14 cannot capture a binding in a lambda.
    for (const auto& pair : paths) {
        const char* a = pair.first;
        const char* b = pair.second;
        if (!step(std::string("Connecting ") + a + " to " + b, [&] { path.Connect(a, b); })) return false;
        ask("Reading the path back", [&] { return path.GetPath(a, b); });
        showCoils();
    }
    ask("Asking whether R1 and C2 can be connected", [&] {
        const std::int32_t answer = path.CanConnect("R1", "C2");
        return std::to_string(answer) + (answer == 100 ? " (a route is free)" : "");
    });
    ask("Asking whether R1 and C1 can be connected", [&] {
        const std::int32_t answer = path.CanConnect("R1", "C1");
        return std::to_string(answer) + (answer == 101 ? " (they are connected)" : "");
    });
    step("Waiting for the relays to settle", [&] { path.WaitForDebounce(1000); });
    ask("Asking whether the relays have settled", [&] {
        bool settled = false;
        driver.Path->get_IsDebounced(settled);
        return std::string(settled ? "yes" : "no");
    });
    step("Connecting R1 to R1 (refused on purpose)", [&] { path.Connect("R1", "R1"); });
    for (const auto& pair : paths)
        if (!step(std::string("Disconnecting ") + pair.first + " from " + pair.second,
                  [&] { path.Disconnect(pair.first, pair.second); }))
            return false;
    showCoils();
    return true;
}

bool emulatedCard() {
    std::printf("1. A switch card on the card emulator (object protocol over HTTP on loopback)\n");
    emulator::HttpEmulator server("127.0.0.1");
    pathtest::HttpSwitchCard card(server, kCardName, pathtest::readTextFile(kDataDir + "/matrix.dcf"),
                                  "MTX-2X3");
    std::printf("  card %s at http://%s/card/%s/: test card MTX-2X3, a 2 x 3 matrix of rows R1, R2 and\n"
                "  columns C1 to C3, one relay per crossing\n",
                kCardName, server.host().c_str(), kCardName);

    std::unique_ptr<LibSwitch> driver(LibSwitch::Create());
    const std::string resource = "TCPIP0::" + server.host() + "::INSTR";
    if (!step("Opening a session on " + resource, [&] { driver->Initialize(resource, false, true, ""); }))
        return false;
    auto showCoils = [&] {
        std::printf("    coil words the card holds:%s\n", hexWords(card.coils.words()).c_str());
    };
    showCoils();
    const bool ok = drive(*driver, showCoils);
    std::printf("    the card received %zu coil writes in all, the reset at opening included\n",
                card.coils.writes().size());
    return step("Closing the session", [&] { driver->Close(); }) && ok;
}

bool ddsCard() {
    std::printf("\n2. The same card on an emulated DDS node (request/reply over DDS on loopback)\n");
    const std::string node = "127.0.77.1";
    // A domain of this run's own, so that another run on the machine is not met.
    const std::int32_t domain = 1 + static_cast<std::int32_t>(getpid() % 200);
    emulator::DdsNode dds(domain, "127.0.0.1", node);
    emulator::HttpCard& card = dds.addCard(kCardName);
    emulator::serveDefinition(card, pathtest::readTextFile(kDataDir + "/matrix.dcf"), "MTX-2X3");
    emulator::CoilCard coils(1);
    coils.serve(card);
    card.setValue("switch/is_debounced", jboe::Object(true));
    std::printf("  node %s on DDS domain %d plays card %s; the driver resets the node, then reads and\n"
                "  writes the card's keys as configuration requests (a few seconds go to matching)\n",
                node.c_str(), domain, kCardName);

    std::unique_ptr<LibSwitch> driver(LibSwitch::Create());
    const std::string resource = "TCPIP0::" + node + "::INSTR";
    const std::string options =
        "DriverSetup=DDSControl=true,DDSNetworkInterface=127.0.0.1,DDSDomainId=" + std::to_string(domain);
    if (!step("Opening a session on " + resource,
              [&] { driver->Initialize(resource, false, true, options); }))
        return false;
    auto showCoils = [&] {
        std::printf("    coil words the card holds:%s\n", hexWords(coils.words()).c_str());
    };
    showCoils();
    const bool ok = drive(*driver, showCoils);
    std::printf("    the node answered %zu configuration requests\n", dds.requests().size());
    return step("Closing the session", [&] { driver->Close(); }) && ok;
}

bool simulated() {
    std::printf("\n3. The same steps in a simulated session (no card; the definition comes from %s)\n",
                kDataDir.c_str());
    setenv("ZeltoLibs", kDataDir.c_str(), 1);
    std::unique_ptr<LibSwitch> driver(LibSwitch::Create());
    const std::string options = "Simulate=true, DriverSetup=Slots=(2=matrix)";
    if (!step("Opening a simulated session: " + options,
              [&] { driver->Initialize("TCPIP0::127.0.0.1::INSTR", false, true, options); }))
        return false;
    const bool ok = drive(*driver, [] {});
    return step("Closing the session", [&] { driver->Close(); }) && ok;
}

} // namespace

int main() {
    std::printf("Zelto switch driver demo\n\n");
    const bool first = emulatedCard();
    const bool second = ddsCard();
    const bool third = simulated();
    const bool all = first && second && third;
    std::printf("\n%s\n",
                all ? "All three runs completed." : "A run did not complete; see the errors above.");
    return all ? 0 : 1;
}
