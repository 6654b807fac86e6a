// A program that the test program starts while it has a session open (posix_spawn, as system() and
// popen() do) holds none of the session's descriptors: its connections to the card, the HTTP
// client's own sockets and its call log. So closing the session ends its connections to the card
// while that program still runs. Simulated, over HTTP and over Tarlo.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "ZeltoSwitch.h"
#include "driver/module/DriverObjectMap.h"
#include "emulator/HttpEmulator.h"
#include "emulator/SessionCard.h"
#include "emulator/TarloEmulator.h"
#include "switch/loading/TestDefinitions.h"

// Handed to posix_spawn below, so the shell runs with this process's environment, including the
// PATH through which it finds readlink.
extern char** environ;

namespace {

using namespace std::chrono_literals;

enum class Card { Simulated, ObjectProtocol, Tarlo };

struct Form {
    const char* name;
    Card card;
};

// GoogleTest finds this by argument-dependent lookup and prints the form's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Form& form, std::ostream* out) {
    *out << form.name;
}

const char* const kTarloAddress = "127.0.191.1";
// Must be the port the Tarlo emulator serves on: madeSince tells the emulator's sockets from the
// session's by it.
constexpr unsigned short kTarloPort = 7117;

std::string lastError(ViSession vi) {
    ViStatus code = 0;
    char text[512] = "";
    ZeltoSwitch_GetError(vi, &code, sizeof text, text);
    return text;
}

// What each descriptor of this process names: "socket:[inode]", "pipe:[inode]" or a file's path.
std::map<int, std::string> descriptors() {
    std::map<int, std::string> found;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return found;
    // The scan itself opens a descriptor, which is gone after closedir; it is left out so that two
    // snapshots differ by real changes alone.
    const int own = ::dirfd(folder);
    for (dirent* entry; (entry = ::readdir(folder)) != nullptr;) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd == own) continue;
        char target[512];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink writes no terminating zero, so the name is built from the returned length.
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0) found[fd] = std::string(target, static_cast<std::size_t>(length));
    }
    ::closedir(folder);
    return found;
}

// The local port of a TCP socket, 0 for any other descriptor.
unsigned short localPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // A socket accepted by a server has the server's port as its local port, while the client's
    // end has a port of its own. That difference is what madeSince relies on.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET)
        return 0;
    return ntohs(address.sin_port);
}

// A program that lists what its descriptors name, one a line, then "end", and runs on until its
// input closes.
class ListingProgram {
public:
    ListingProgram() {
        int in[2], out[2];
        // Close-on-exec keeps these four descriptors out of the program; the copies that dup2
        // makes on its standard input and output lack the flag and survive. If the program
        // inherited in[1], it would hold its own input open, never see it close, and leave end()
        // waiting forever.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // $$ stays the shell's own process id, so each readlink child reports on the shell's
        // descriptors and not on its own. The final read blocks until the input closes, which
        // keeps the shell alive with whatever it inherited.
        const char* script = "for f in /proc/$$/fd/*; do readlink \"$f\"; done; echo end; read line";
        char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The parent keeps one end of each pipe. With its copy of out[1] closed, listing() meets
        // end of file if the shell dies early, instead of blocking.
        input_ = in[1];
        output_ = ::fdopen(out[0], "r");
    }
    ~ListingProgram() {
        end();
        if (output_) std::fclose(output_);
    }

    bool started() const { return pid_ > 0 && output_; }

    // What the program's descriptors name, read up to its "end".
    std::set<std::string> listing() {
        std::set<std::string> names;
        char line[512];
        while (output_ && std::fgets(line, sizeof line, output_)) {
            std::string name(line);
            if (!name.empty() && name.back() == '\n') name.pop_back();
            // The marker is needed because the program keeps its output open while it waits in
            // read, so end of file would not come.
            if (name == "end") break;
            names.insert(name);
        }
        return names;
    }

    // Closes its input, which ends it.
    void end() {
        // The input must close before the wait, since the shell exits only once its read returns.
        // Resetting both fields makes a second call do nothing, as when the destructor follows an
        // explicit end().
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::FILE* output_ = nullptr;
};

class SpawnedProgramEmulatorTest : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time from sharing a
        // log.
        log = (std::filesystem::temp_directory_path() /
               ("zelto-spawned-" + std::to_string(::getpid()) + ".log"))
                  .string();
        // The slot must agree with the channel prefix the test uses, "3!" or "101!". The simulated
        // form leaves this spec unused.
        emulator::SessionCardSpec spec(GetParam().card == Card::Tarlo ? 3 : 101,
                                       loadingtest::testDefinition("mux.dcf"));
        switch (GetParam().card) {
        case Card::Simulated:
            resource = "SIM";
            options = "Simulate=true, DriverSetup=slots=(1=mux)";
            break;
        case Card::ObjectProtocol:
            http = std::make_unique<emulator::HttpEmulator>();
            objectCard = std::make_unique<emulator::ObjectSessionCard>(*http, spec);
            resource = "TCPIP0::" + http->host() + "::INSTR";
            servedPort = http->port();
            break;
        case Card::Tarlo:
            host = std::make_unique<emulator::TarloEmulator>(kTarloAddress);
            tarloCards = std::make_unique<emulator::TarloSessionCards>(*host);
            tarloCards->add(spec);
            ASSERT_TRUE(host->start());
            resource = std::string("TCPIP0::") + kTarloAddress + "::INSTR";
            servedPort = kTarloPort;
            break;
        }
    }
    void TearDown() override {
        // Still set only if the test stopped before its own close succeeded.
        if (vi != VI_NULL) ZeltoSwitch_close(vi);
        std::filesystem::remove(log);
    }

    int connectionsOpen() const {
        if (http) return http->connectionsOpen();
        if (host) return host->connectionsOpen();
        return 0;
    }

    // What the session made: every descriptor that is new since `before`, but for the card
    // emulator's own ends of its connections.
    std::map<int, std::string> madeSince(const std::map<int, std::string>& before) const {
        std::map<int, std::string> made;
        for (const auto& [fd, name] : descriptors()) {
            const auto old = before.find(fd);
            // Number and name must both match: if descriptor 7 was a pipe before and is a socket
            // now, the number was reused and it counts as new.
            if (old != before.end() && old->second == name) continue;
            // The check for 0 matters in the simulated form: localPort gives 0 for files and
            // pipes, so without it the call log would be skipped as if it were the emulator's.
            if (servedPort != 0 && localPort(fd) == servedPort) continue;
            made[fd] = name;
        }
        return made;
    }

    framework::CZeltoSwitchModule module{driver::driverObjectMap()};
    std::unique_ptr<emulator::HttpEmulator> http;
    // Built on a reference to the emulator declared just before it, so it has to be destroyed
    // first; the same holds for tarloCards and host.
    std::unique_ptr<emulator::ObjectSessionCard> objectCard;
    std::unique_ptr<emulator::TarloEmulator> host;
    std::unique_ptr<emulator::TarloSessionCards> tarloCards;
    std::string resource;
    std::string options;
    std::string log;
    unsigned short servedPort = 0;
    ViSession vi = VI_NULL;
};

TEST_P(SpawnedProgramEmulatorTest, HoldsNoneOfTheSessionsDescriptorsAndTheCloseEndsTheConnections) {
    // Taken after SetUp has started the emulator and before the open, so that what is new later
    // comes from the session or from connections to the emulator.
    const auto before = descriptors();
    ASSERT_EQ(ZeltoSwitch_InitWithOptions(resource.data(), VI_TRUE, VI_FALSE, options.data(), &vi),
              VI_SUCCESS)
        << resource << ": " << lastError(VI_NULL);
    ASSERT_EQ(ZeltoSwitch_OpenLogFile(vi, log.c_str(), "w"), VI_SUCCESS) << lastError(vi);
    if (GetParam().card != Card::Simulated) {
        const std::string slot = GetParam().card == Card::Tarlo ? "3!" : "101!";
        ASSERT_EQ(ZeltoSwitch_Connect(vi, (slot + "COM").c_str(), (slot + "CH1").c_str()), VI_SUCCESS)
            << lastError(vi);
    }
    const auto made = madeSince(before);
    ASSERT_FALSE(made.empty()); // the call log at least
    // Without a live connection here, the count of 0 expected after the close would prove nothing.
    if (GetParam().card != Card::Simulated) {
        ASSERT_GT(connectionsOpen(), 0);
    }

    // Started after the snapshot in made, so its pipes are not taken for the session's, and while
    // the session is open, when there is something to inherit.
    ListingProgram program;
    ASSERT_TRUE(program.started());
    const auto held = program.listing();
    // Compared by name, since the inode in "socket:[inode]" identifies the same socket in both
    // processes whatever its descriptor number.
    for (const auto& [fd, name] : made)
        EXPECT_FALSE(held.contains(name)) << "descriptor " << fd << " (" << name << ") reached the program";

    ASSERT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    vi = VI_NULL;
    // A TCP connection ends when the last descriptor for it closes, so a copy in the running
    // program would keep the count above 0. The emulator may notice the close a little later,
    // hence the polling for up to 3 s; the simulated form counts 0 at once.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (connectionsOpen() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(connectionsOpen(), 0) << "the card still has connections while the program runs";
    // Only now may the program go: ending it earlier would close any descriptor it had inherited
    // and hide the failure.
    program.end();
}

INSTANTIATE_TEST_SUITE_P(Forms, SpawnedProgramEmulatorTest,
                         ::testing::Values(Form{"Simulated", Card::Simulated},
                                           Form{"ObjectProtocol", Card::ObjectProtocol},
                                           Form{"Tarlo", Card::Tarlo}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
