// One Connect and one Disconnect of a path on a 64 x 16 matrix card, each beside the floor it cannot
// beat, measured in the same iterations:
// - object protocol: two bare PUTs of the same bodies with the same framing (chunked, the same
//   headers) sent by plain libcurl to the same emulated card;
// - Tarlo: the same two request frames sent on a bare blocking socket to the same emulated host,
//   each followed by reading its reply;
// - simulated: the routing model's own Connect and Disconnect on the same card.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSession.h"
#include "GeneratedCards.h"
#include "PairedTiming.h"
#include "emulator/HttpEmulator.h"
#include "link/tarlo/TarloWire.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/LibSwitch.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/path/EmulatedSwitchCard.h"
#include "switch/routing/SwitchTopology.h"

namespace {

constexpr int kRows = 64;
constexpr int kColumns = 16;
constexpr std::size_t kCoilWords = kRows * kColumns / 32;
const std::string kModel = "MTX-" + std::to_string(kRows) + "X" + std::to_string(kColumns);
constexpr const char* kCardName = "slot1_2";
constexpr const char* kTarloHost = "127.0.77.1";
constexpr int kTarloSlot = 3;

using bench::Session;

void connectDisconnect(LibSwitchPath& path) {
    path.Connect("R1", "C1");
    path.Disconnect("R1", "C1");
}

// ---- object protocol ----

// A PUT as the driver frames it: no length announced (chunked), the driver's headers, kept alive.
class BarePut {
public:
    explicit BarePut(const std::string& url) : easy_(curl_easy_init()) {
        for (const char* header :
             {"Expect:", "Content-Type: application/jboe", "Accept: application/jboe,text/*"})
            headers_ = curl_slist_append(headers_, header);
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROXY, "");
        curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &BarePut::read);
        curl_easy_setopt(easy_, CURLOPT_READDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &BarePut::drop);
    }
    ~BarePut() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(easy_);
    }
    void put(const std::string& body) {
        body_ = &body;
        offset_ = 0;
        if (curl_easy_perform(easy_) != CURLE_OK) throw std::runtime_error("bare PUT failed");
    }

private:
    static std::size_t read(char* out, std::size_t size, std::size_t count, void* self) {
        auto& me = *static_cast<BarePut*>(self);
        const std::size_t n = std::min(size * count, me.body_->size() - me.offset_);
        std::memcpy(out, me.body_->data() + me.offset_, n);
        me.offset_ += n;
        return n;
    }
    static std::size_t drop(char*, std::size_t size, std::size_t count, void*) { return size * count; }

    CURL* easy_;
    curl_slist* headers_ = nullptr;
    const std::string* body_ = nullptr;
    std::size_t offset_ = 0;
};

void BM_ConnectDisconnectHttp(benchmark::State& state) {
    emulator::HttpEmulator server("127.0.0.1");
    pathtest::HttpSwitchCard card(server, kCardName, bench::matrixDefinition(kRows, kColumns), kModel,
                                  kCoilWords);
    Session session("TCPIP0::" + server.host() + "::INSTR", "");
    // The bodies of one pair, as the card received them.
    server.clearLog();
    connectDisconnect(session.path());
    const auto log = server.requests();
    if (log.size() != 2 || log[0].method != "PUT" || log[1].method != "PUT")
        throw std::runtime_error("a Connect and Disconnect pair is not two PUTs");
    BarePut bare(server.host() + log[0].target);
    int round = 0;
    bench::timePaired(
        state, 1.2,
        [&] {
            connectDisconnect(session.path());
            // the request log of the emulator would otherwise grow with every pair
            if (++round % 1024 == 0) server.clearLog();
        },
        [&] {
            bare.put(log[0].rawBody);
            bare.put(log[1].rawBody);
        });
}
BENCHMARK(BM_ConnectDisconnectHttp)->Apply([](auto* b) { bench::paired(b); });

// ---- Tarlo ----

std::uint8_t byteOf(std::uint32_t value, int shift) {
    return static_cast<std::uint8_t>(value >> shift);
}

void appendBig(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(byteOf(value, shift));
}

// Request frames and reply reading on a plain blocking socket: what one request/reply costs on the
// wire with nothing around it.
class BareTarlo {
public:
    BareTarlo(const char* host, int slot) : slot_(slot) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(tarlo_wire::kDefaultPort);
        ::inet_pton(AF_INET, host, &peer.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0)
            throw std::runtime_error("bare Tarlo connect failed");
    }
    ~BareTarlo() { ::close(fd_); }

    // The coil write the driver sends for a one-word change: "%1 %4 %a4" (all, first, words).
    std::vector<std::uint8_t> coilWrite(std::uint32_t word) {
        std::vector<std::uint8_t> out{tarlo_wire::kMarker, static_cast<std::uint8_t>(slot_), 0, 8};
        appendBig(out, tarlo_wire::tagOf(frames_), 2);
        appendBig(out, 1, 2);
        appendBig(out, 0x1002A, 4);
        const std::uint32_t length = 1 + 4 + 4 + 4;
        out.insert(out.end(), {tarlo_wire::kMarker, static_cast<std::uint8_t>(slot_), byteOf(length, 8),
                               byteOf(length, 0), 0xFF});
        appendBig(out, 0, 4);
        appendBig(out, 1, 4);
        appendBig(out, word, 4);
        frames_ += 2;
        return out;
    }
    // Sends the frames and reads the reply: a header frame and a data frame holding the status.
    void exchange(const std::vector<std::uint8_t>& request) {
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            throw std::runtime_error("bare Tarlo send failed");
        std::uint8_t reply[20];
        for (std::size_t got = 0; got < sizeof reply;) {
            const ssize_t n = ::recv(fd_, reply + got, sizeof reply - got, 0);
            if (n <= 0) throw std::runtime_error("bare Tarlo receive failed");
            got += static_cast<std::size_t>(n);
        }
    }

private:
    int fd_ = -1;
    int slot_;
    int frames_ = 0;
};

void BM_ConnectDisconnectTarlo(benchmark::State& state) {
    emulator::TarloEmulator host(kTarloHost);
    emulator::TarloFiles files;
    files.serve(host);
    pathtest::TarloSwitchCard card(host, files, kTarloSlot, bench::matrixDefinition(kRows, kColumns), kModel,
                                   kCoilWords);
    if (!host.start()) throw std::runtime_error(std::string("cannot serve Tarlo on ") + kTarloHost);
    Session session(std::string("TCPIP0::") + kTarloHost + "::INSTR", "");
    BareTarlo bare(kTarloHost, kTarloSlot);
    bench::timePaired(
        state, 1.2, [&] { connectDisconnect(session.path()); },
        [&] {
            bare.exchange(bare.coilWrite(1));
            bare.exchange(bare.coilWrite(0));
        });
}
BENCHMARK(BM_ConnectDisconnectTarlo)->Apply([](auto* b) { bench::paired(b); });

// ---- simulated ----

void BM_ConnectDisconnectSimulated(benchmark::State& state) {
    bench::provideMatrix(kRows, kColumns);
    Session session("sim::" + std::string(kCardName),
                    "Simulate=true, DriverSetup=Slots=(2=" + bench::matrixName(kRows, kColumns) + ")");
    ImpSwitchState& model = *dynamic_cast<ImpSwitch&>(*session.driver).switchState;
    path::AbstractChannel* row = model.FindChannel("R1");
    path::AbstractChannel* column = model.FindChannel("C1");
    if (!row || !column) throw std::runtime_error("no channels R1 and C1");
    std::vector<CoilStateBits> working = model.images.commanded;
    SwitchTopology& topology = *model.topology;
    bench::timePaired(
        state, 1.5, [&] { connectDisconnect(session.path()); },
        [&] {
            topology.Connect(row, column, working);
            topology.Disconnect(row, column, working);
            benchmark::DoNotOptimize(working.data());
        },
        64);
}
BENCHMARK(BM_ConnectDisconnectSimulated)->Apply([](auto* b) { bench::paired(b); });

} // namespace
