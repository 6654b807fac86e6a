/*
 * Puts emulated cards behind one interface, with answers that a row can predict and delay. The
 * hooks of the Tarlo and object cards raise a shared counter on each request, and nextRevision and
 * nextDebounced work out the coming answer from that same counter. To delay a reply, a card looks
 * the family up in its static table, and a family that is not listed there changes nothing. The
 * DDS card sends its node text commands instead, and calls settle after them so that they are
 * carried out before the driver's next request.
 */
#include "ivic/CancelledCallCards.h"

#include <cstdio>
#include <thread>

#include "emulator/IdentityCard.h"
#include "emulator/SelfTestCard.h"
#include "emulator/TarloPayload.h"
#include "switch/path/PathSessionSupport.h"

namespace cancelrows {

using namespace std::chrono_literals;

namespace {

// The hooks and nextRevision both build the text here, so expected and served answers cannot drift
// apart: with 4 requests served, the next one gets rev5.
std::string revisionText(int n) {
    return "rev" + std::to_string(n);
}
// Neighbouring requests get opposite answers: request 1 reads true, request 2 false. An answer
// left over from the request just before therefore shows, while one from two requests back would
// look the same.
bool debouncedAnswer(int n) {
    return n % 2 == 1;
}

std::string scanCardDefinition() {
    return pathtest::readTextFile(std::string(ZELTO_TEST_DATA_DIR) + "/scan.dcf");
}

constexpr int kTarloSlot = 3;
constexpr std::uint32_t kFirmwareRevision = 0x1;
constexpr std::uint32_t kCheckCard = 0x7FFF0001;
constexpr std::uint32_t kSelfTestStart = 0x7FFF0010;
constexpr std::uint32_t kWriteCoils = 0x1002A;

// The no-cache header asks the client not to reuse the reply, since a read answered from a cache
// would not reach the hook and would leave its counter where it was.
emulator::HttpReply uncachedValue(const jboe::Object& value) {
    emulator::HttpReply reply = emulator::HttpReply::withValue(value);
    reply.headers.emplace_back("Cache-Control", "no-cache");
    return reply;
}

} // namespace

SimulatedCard::SimulatedCard() {
    pathtest::useTestCardFolder();
}

// The scan card works on the switch card's coils, so card_ has to exist before scan_. The hooks
// hold their own copy of the counter's shared pointer and raise it before answering, so the first
// request is number 1, as next() foretells from a count of 0.
TarloCard::TarloCard(std::string address) : address_(std::move(address)), host_(address_) {
    files_.serve(host_);
    card_ = std::make_unique<pathtest::TarloSwitchCard>(host_, files_, kTarloSlot, scanCardDefinition(),
                                                        kModel, kCoilWords);
    scan_ = std::make_unique<emulator::ScanCard>(card_->coils);
    scan_->serve(host_, kTarloSlot);
    emulator::answerModuleIdentity(host_, kTarloSlot, 0, "SN3", std::string(kModel));
    emulator::scriptSelfTest(host_, kTarloSlot, {});
    host_.setHook(0, kFirmwareRevision, [n = revisions_.served](const emulator::TarloRequest&) {
        return emulator::TarloReply{emulator::TarloPayload().i32(0).bytesArray(revisionText(++*n)), true,
                                    false};
    });
    host_.setHook(kTarloSlot, pathtest::TarloSwitchCard::kIsDebounced,
                  [n = debounces_.served](const emulator::TarloRequest&) {
                      emulator::TarloPayload reply;
                      reply.i32(0).i32(debouncedAnswer(++*n) ? 1 : 0);
                      return emulator::TarloReply{reply, true, false};
                  });
}

void TarloCard::answerLate(Family family, milliseconds after) {
    if (const auto command = lateCommands().find(family); command != lateCommands().end())
        host_.delayReplies(command->second.first, command->second.second, after);
}

// Sets a zero delay on every command in the table, so it undoes answerLate without knowing which
// family was made late.
void TarloCard::answerAtOnce() {
    for (const auto& [family, command] : lateCommands())
        host_.delayReplies(command.first, command.second, 0ms);
}

std::optional<std::string> TarloCard::nextRevision() const {
    return revisionText(revisions_.next());
}

std::optional<bool> TarloCard::nextDebounced() const {
    return debouncedAnswer(debounces_.next());
}

// The firmware revision is asked of slot 0, where the constructor hooks it; the other commands go
// to the card's own slot.
const std::map<Family, std::pair<int, std::uint32_t>>& TarloCard::lateCommands() {
    static const std::map<Family, std::pair<int, std::uint32_t>> commands{
        {Family::Init, {kTarloSlot, kCheckCard}},
        {Family::Close, {kTarloSlot, pathtest::TarloSwitchCard::kRelease}},
        {Family::Reset, {kTarloSlot, pathtest::TarloSwitchCard::kReset}},
        {Family::SelfTest, {kTarloSlot, kSelfTestStart}},
        {Family::Identity, {0, kFirmwareRevision}},
        {Family::Attribute, {kTarloSlot, pathtest::TarloSwitchCard::kIsDebounced}},
        {Family::Path, {kTarloSlot, kWriteCoils}},
    };
    return commands;
}

// The initialisers rely on the order of the members: server_ comes first because card_ is built on
// it, and scan_ and queue_ then attach to card_. The queue is filled with consecutive codes from
// kFirstQueuedError, so a lost or repeated entry shows as a gap or a repeat.
ObjectCard::ObjectCard()
    : card_(server_, "slot1_1", scanCardDefinition(), kModel, kCoilWords), scan_(card_.coils),
      queue_(card_.card) {
    scan_.serve(card_.card);
    emulator::ObjectIdentity identity;
    identity.model = kModel;
    emulator::setIdentity(card_.card, identity);
    emulator::scriptSelfTest(card_.card, {});
    for (int i = 0; i < kQueuedErrors; ++i)
        queue_.push(kFirstQueuedError + i);
    card_.card.onGet("common/version",
                     [n = revisions_.served](emulator::HttpCard&, const emulator::HttpRequest&) {
                         return uncachedValue(jboe::Object(revisionText(++*n)));
                     });
    card_.card.onGet("switch/is_debounced",
                     [n = debounces_.served](emulator::HttpCard&, const emulator::HttpRequest&) {
                         return uncachedValue(jboe::Object(debouncedAnswer(++*n)));
                     });
}

void ObjectCard::answerLate(Family family, milliseconds after) {
    const auto target = lateTargets().find(family);
    if (target == lateTargets().end()) return;
    emulator::HttpScript late;
    late.method = target->second.first;
    late.delay = after;
    // The script is keyed by the full path, so Reset delays a PUT to /card/slot1_1/common/reset.
    server_.script("/card/slot1_1/" + target->second.second, late);
}

std::optional<std::string> ObjectCard::nextRevision() const {
    return revisionText(revisions_.next());
}

std::optional<bool> ObjectCard::nextDebounced() const {
    return debouncedAnswer(debounces_.next());
}

// Init and Path share one object and differ only in the method: a late GET delays the read of the
// coil states, a late PUT their write.
const std::map<Family, std::pair<std::string, std::string>>& ObjectCard::lateTargets() {
    static const std::map<Family, std::pair<std::string, std::string>> targets{
        {Family::Init, {"GET", "switch/coil_states"}},
        {Family::Reset, {"PUT", "common/reset"}},
        {Family::SelfTest, {"PUT", "common/self_test/init"}},
        {Family::ErrorQuery, {"GET", "common/error_queue/next_entry"}},
        {Family::Identity, {"GET", "common/version"}},
        {Family::Attribute, {"GET", "switch/is_debounced"}},
        {Family::Path, {"PUT", "switch/coil_states"}},
    };
    return targets;
}

// The wait counts from when the request was sent, so time already spent is not waited again: 1 s
// after sending, 2.2 s remain. The 200 ms are a margin over the node's longest wait.
void DdsCard::waitOutAbandonedScanWait(Clock::time_point sent) {
    std::this_thread::sleep_until(sent + 3s + 200ms);
}

std::string DdsCard::options() const {
    return "Cache=false, DriverSetup=DDSControl=true,DDSNetworkInterface=" + ddstest::kLoopback +
           ",DDSDomainId=" + std::to_string(ddstest::testDomain());
}

void DdsCard::mark(const std::string& text) {
    // What the node heard before comes before the mark, what it hears after comes after.
    settle();
    node_.send("mark " + text);
    settle();
}

void DdsCard::answerLate(Family family, milliseconds after) {
    if (const auto key = lateKeys().find(family); key != lateKeys().end()) {
        // With a delay of 500 ms, Reset sends "fault late 500 common/reset".
        node_.send("fault late " + std::to_string(after.count()) + " " + key->second);
        settle();
    }
}

void DdsCard::answerAtOnce() {
    node_.send("fault none");
    settle();
}

void DdsCard::opened(ViSession vi) {
    // The flag is set on the first call, whatever comes of it, so later sessions of the row
    // neither empty nor refill the queue.
    if (std::exchange(filled_, true)) return;
    // Starts at a nonzero value only to enter the loop, which reads entries until the code comes
    // back 0. A failed query or 100 reads end it too, so a queue that never empties cannot hang
    // the row.
    ViInt32 code = 1;
    char message[256];
    for (int i = 0; i < 100 && code != 0; ++i)
        if (ZeltoSwitch_error_query(vi, &code, message) != VI_SUCCESS) break;
    for (int i = 0; i < kQueuedErrors; ++i)
        node_.send("error-push " + kDdsCard + " " + std::to_string(kFirstQueuedError + i));
    settle();
}

// These keys carry no method, so Init and Path name the same one here, unlike in the object card's
// table.
const std::map<Family, std::string>& DdsCard::lateKeys() {
    static const std::map<Family, std::string> keys{
        {Family::Init, "switch/coil_states"},        {Family::Reset, "common/reset"},
        {Family::SelfTest, "common/self_test/init"}, {Family::ErrorQuery, "common/error_queue/next_entry"},
        {Family::Identity, "common/version"},        {Family::Attribute, "switch/is_debounced"},
        {Family::Path, "switch/coil_states"},
    };
    return keys;
}

// The node logs what it hears over DDS as it comes, and carries out its commands in their order: a
// fault, an error pushed, a mark take effect before the row goes on, however busy the machine is.
void DdsCard::settle() const {
    std::this_thread::sleep_for(20ms);
    // A node that misses the limit is reported on stderr and the row goes on, so a later failure
    // can be traced to this message.
    if (!node_.settled(20s)) std::fprintf(stderr, "the DDS node did not carry out its commands within 20 s\n");
}

} // namespace cancelrows
