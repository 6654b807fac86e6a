// Connect and Disconnect of one path, per second, in a session over DDS against an emulated node in
// this process. Beside it, one bare request/reply of the same coil-word sample between two plain
// participants of the library: the floor a Connect over DDS cannot beat.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

#include "BenchSession.h"
#include "dds/DDSEntity.h"
#include "dds/DDSParticipant.h"
#include "dds/DDSTimings.h"
#include "dds/DDSTopic.h"
#include "dds/DdsTestSupport.h"
#include "dds/ValueConversion.h"
#include "dds/WaitForMatches.h"
#include "dds/types/TopicIo.h"
#include "emulator/DdsNode.h"
#include "switch/driver/LibSwitch.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/path/EmulatedSwitchCard.h"

namespace {

using bench::kDataDir;
using ddstest::kLoopback;
const std::string kNode = "127.0.77.1";

void BM_ConnectDisconnectDdsEmulator(benchmark::State& state) {
    ddstest::ShortWaits quick; // the set-up is not measured
    // The node, card and coils are set up before the driver, so locals being destroyed in reverse
    // order keeps them alive for the whole session.
    emulator::DdsNode node(ddstest::testDomain(), kLoopback, kNode);
    emulator::HttpCard& card = node.addCard("slot1_2");
    emulator::serveDefinition(card, pathtest::readTextFile(kDataDir + "/matrix.dcf"), "MTX-2X3");
    emulator::CoilCard coils(1);
    coils.serve(card);
    std::unique_ptr<LibSwitch> driver(LibSwitch::Create());
    // The driver gets the same loopback interface and domain id as the node above. Participants on
    // different DDS domains never discover each other.
    driver->Initialize("TCPIP0::" + kNode + "::INSTR", false, true,
                       "DriverSetup=DDSControl=true,DDSNetworkInterface=" + kLoopback +
                           ",DDSDomainId=" + std::to_string(ddstest::testDomain()));
    // Each iteration disconnects what it connected, so every Connect starts with the path open.
    for (auto _ : state) {
        driver->Path->Connect("R1", "C1");
        driver->Path->Disconnect("R1", "C1");
    }
    // Connect and Disconnect count as one item each, so 1000 iterations report 2000 items.
    state.SetItemsProcessed(state.iterations() * 2);
    driver->Close();
}
BENCHMARK(BM_ConnectDisconnectDdsEmulator)->Unit(benchmark::kMicrosecond);

// A participant with a reader and a writer on "OrvConfiguration".
struct Peer {
    explicit Peer(std::int32_t domain) : participant(domain, kLoopback) {
        DDSQos readerQos;
        setExchangeReaderQos(readerQos.get());
        DDSQos writerQos;
        setExchangeWriterQos(writerQos.get());
        topic = DDSEntity(topic::createConfigurationTopic(participant.participant(), nullptr));
        reader =
            DDSEntity(dds_create_reader(participant.participant(), topic.get(), readerQos.get(), nullptr));
        writer =
            DDSEntity(dds_create_writer(participant.participant(), topic.get(), writerQos.get(), nullptr));
        // The condition holds while the reader has samples not yet read. Taking them through it
        // clears it, so the next wait blocks until something new arrives.
        fresh = DDSEntity(dds_create_readcondition(
            reader.get(), DDS_NOT_READ_SAMPLE_STATE | DDS_ANY_VIEW_STATE | DDS_ANY_INSTANCE_STATE));
        waitset = DDSEntity(dds_create_waitset(participant.participant()));
        dds_waitset_attach(waitset.get(), fresh.get(), 0);
    }
    // Blocks until at least one sample is there, so callers never get an empty vector. The 500 ms
    // bounds a single wait, not the whole call: a timeout finds nothing to take and waits again.
    std::vector<topic::OrvConfiguration> next() {
        for (;;) {
            dds_waitset_wait(waitset.get(), nullptr, 0, DDS_MSECS(500));
            auto samples = topic::takeConfigurations(fresh.get());
            if (!samples.empty()) return samples;
        }
    }

    // Members are built in this order and destroyed in reverse: the participant must exist before
    // the entities created on it and goes last.
    DDSParticipant participant;
    DDSEntity topic, reader, writer, fresh, waitset;
};

void BM_BareRequestReply(benchmark::State& state) {
    Peer driver(ddstest::testDomain());
    Peer card(ddstest::testDomain());
    // Both writers are given up to five seconds to find a reader before the loop, which keeps
    // discovery out of the timed part.
    waitForPublicationMatch(driver.writer.get(), std::chrono::seconds(5));
    waitForPublicationMatch(card.writer.get(), std::chrono::seconds(5));
    std::atomic<bool> stop{false};
    // The echo thread plays the card. Its 100 ms wait limit lets it look at the stop flag even
    // when no request arrives.
    std::thread echo([&] {
        while (!stop) {
            dds_waitset_wait(card.waitset.get(), nullptr, 0, DDS_MSECS(100));
            for (topic::OrvConfiguration request : topic::takeConfigurations(card.fresh.get())) {
                // Requests and responses share one topic, so anything but a request is skipped. A
                // response that reached this reader would otherwise be echoed again.
                if (request.type != topic::OrvConfigurationType::OrvConfigurationRequest) continue;
                request.type = topic::OrvConfigurationType::OrvConfigurationResponse;
                // The reply goes back without the coil words but keeps the request's sequence
                // number, which the timed loop matches on.
                request.values.clear();
                topic::write(card.writer.get(), request);
            }
        }
    });
    jboe::Object words;
    words.resize(0);
    words[0] = jboe::Object(1);
    topic::OrvConfiguration request;
    request.setHosts(kNode);
    request.addPath(kNode + "/card/slot1_2/switch/coil_states");
    request.values.push_back(toConfigurationValue(words));
    for (auto _ : state) {
        // A new number per round trip ties the reply to its request: while 8 is awaited, a late
        // reply to 7 does not end the wait.
        ++request.sequenceNum;
        topic::write(driver.writer.get(), request);
        // One batch may hold several samples. The flag is or-ed over them, so a match counts even
        // if a different sample follows it.
        bool answered = false;
        while (!answered)
            for (const auto& reply : driver.next())
                answered |= reply.type == topic::OrvConfigurationType::OrvConfigurationResponse &&
                            reply.sequenceNum == request.sequenceNum;
    }
    // One round trip is one item here.
    state.SetItemsProcessed(state.iterations());
    // The flag must be set before the join, or the thread would never leave its loop. The join
    // must come before the function returns, as the thread uses its locals by reference.
    stop = true;
    echo.join();
}
BENCHMARK(BM_BareRequestReply)->Unit(benchmark::kMicrosecond);

} // namespace
