/*
 * Makes an emulated card answer for its module definition over either protocol. For the object
 * protocol it just stores values in the card's tree. For a Tarlo slot the constructor installs
 * three hooks on the host, which build each reply from a state block shared with the setters; both
 * sides take its mutex, so a test can change the answers while the host is serving. Definition
 * files bypass that state and go to the file store, which is held by reference and must outlive
 * the card object.
 */
#include "emulator/DefinitionCard.h"

#include "emulator/TarloPayload.h"

namespace emulator {

namespace {

constexpr std::uint32_t kCheckCard = 0x7FFF0001;
constexpr std::uint32_t kCardModel = 0x7FFF0005;
constexpr std::uint32_t kRelayIds = 0x10027;

// A NUL-terminated text as a byte-array item.
std::string withNul(const std::string& text) {
    // The NUL is built by count, since appending the literal "\0" would add nothing; "AB" becomes
    // three bytes.
    return text + std::string(1, '\0');
}

} // namespace

void serveDefinition(HttpCard& card, const std::string& definition, const std::string& model,
                     const std::vector<std::int64_t>& relayIds) {
    card.setValue("switch/moduleDefinition.dcf", jboe::Object(definition));
    card.setValue("switch/dcf", jboe::Object(definition));
    card.setValue("common/model", jboe::Object(model));
    // Without identifiers the path is left unset, so the card does not offer an empty list there.
    if (relayIds.empty()) return;
    jboe::Object ids;
    ids.resize(relayIds.size());
    for (std::size_t i = 0; i < relayIds.size(); ++i)
        ids[i] = jboe::Object(relayIds[i]);
    card.setValue("switch/relay_ids", ids);
}

TarloDefinitionCard::TarloDefinitionCard(TarloEmulator& host, TarloFiles& files, int slot)
    : files_(files), slot_(slot), state_(std::make_shared<State>()) {
    // Each hook keeps its own shared pointer to the state instead of this object, so it stays
    // valid if the host calls it after the object is gone.
    const std::shared_ptr<State> state = state_;
    host.setHook(slot, kCheckCard, [state](const TarloRequest&) {
        std::lock_guard lock(state->mutex);
        return TarloReply::status(state->checkStatus);
    });
    host.setHook(slot, kCardModel, [state](const TarloRequest&) {
        std::lock_guard lock(state->mutex);
        // A refusing card still sends both texts, empty.
        if (state->modelStatus != 0)
            return TarloReply{TarloPayload().i32(state->modelStatus).u32(0).u32(0), true, false};
        return TarloReply{
            TarloPayload().i32(0).bytesArray(withNul(state->firstText)).bytesArray(withNul(state->model)),
            true, false};
    });
    host.setHook(slot, kRelayIds, [state](const TarloRequest& request) {
        TarloPayloadReader in(request.payload);
        const std::int32_t board = in.i32();
        std::lock_guard lock(state->mutex);
        // ok() is asked after the read, so a payload too short for a board number gets the same
        // answer as a board out of range. With boards {{5,6},{}}, board 0 is answered 0, 2, 5, 6,
        // board 1 is answered 0, 0, and board 2 gets endStatus with a count of 0.
        if (!in.ok() || board < 0 || static_cast<std::size_t>(board) >= state->boards.size())
            return TarloReply{TarloPayload().i32(state->endStatus).u32(0), true, false};
        TarloPayload reply;
        reply.i32(0).u32(static_cast<std::uint32_t>(state->boards[board].size()));
        for (std::int32_t id : state->boards[board])
            reply.i32(id);
        return TarloReply{reply, true, false};
    });
}

void TarloDefinitionCard::setCheckStatus(std::int32_t status) {
    std::lock_guard lock(state_->mutex);
    state_->checkStatus = status;
}

void TarloDefinitionCard::setModel(const std::string& first, const std::string& model) {
    std::lock_guard lock(state_->mutex);
    // Giving texts also lifts an earlier refusal, so a refusal meant to last must be set after
    // this call.
    state_->modelStatus = 0;
    state_->firstText = first;
    state_->model = model;
}

// The texts are kept during a refusal; setting the status back to 0 brings them back.
void TarloDefinitionCard::setModelStatus(std::int32_t status) {
    std::lock_guard lock(state_->mutex);
    state_->modelStatus = status;
}

// The boards and the end status change under one lock, so a query cannot see the new list with the
// old end status.
void TarloDefinitionCard::setRelayIds(std::vector<std::vector<std::int32_t>> boards, std::int32_t endStatus) {
    std::lock_guard lock(state_->mutex);
    state_->boards = std::move(boards);
    state_->endStatus = endStatus;
}

void TarloDefinitionCard::addFile(const std::string& name, std::string content) {
    files_.addFile(slot_, name, std::move(content));
}

} // namespace emulator
