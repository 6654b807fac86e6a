#include "switch/scan/ScanCompiler.h"

#include <algorithm>

#include "link/errors/InternalException.h"
#include "link/errors/ZeltoException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/tarlo/TarloMessage.h"
#include "link/tarlo/TarloStatus.h"
#include "platform/ThreadCancellation.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanDelay.h"
#include "switch/scan/ScanKeptPaths.h"

namespace {

constexpr std::uint32_t kStart = 0x7FFF001E;
constexpr ErrorCode kScanListInternal = E_ZELTOSWITCH_INTERNAL_ERROR_WHILE_PROCESSING_SCANLIST;
constexpr ErrorCode kNoExplicitPath = errorCode(0x80042008);
constexpr ErrorCode kPathExists = errorCode(0x8004200C);
constexpr ErrorCode kNoPathFound = errorCode(0x80042011);
constexpr ErrorCode kLegNotDirect = errorCode(0x80042013);

std::uint32_t wordAt(const CoilStateBits& image, std::size_t w) {
    return w < image.words.size() ? image.words[w] : 0;
}

bool hasOnlyPaths(const ScanEntry& entry) {
    return !entry.paths.empty() && entry.disconnects.empty() && !entry.disconnectAll;
}

// Each record's place in the list as written, from 1: a record of k + 1 empty entries takes k + 1.
std::vector<std::size_t> writtenPlaces(const std::vector<ScanEntry>& entries) {
    std::vector<std::size_t> places;
    places.reserve(entries.size());
    std::size_t place = 1;
    for (const ScanEntry& entry : entries) {
        places.push_back(place);
        place += entry.emptyCount >= 0 ? static_cast<std::size_t>(entry.emptyCount) + 1 : 1;
    }
    return places;
}

jboe::Object streamOf(const utils::scanBuffer& buffer) {
    const std::vector<std::uint32_t> words = buffer.heldWords();
    jboe::Object array;
    array.resize(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        array[i] = jboe::Object(static_cast<std::int32_t>(words[i]));
    return array;
}

} // namespace

ScanCompiler::ScanCompiler(const ScanTarget& target, const ScanStartSettings& settings)
    : target_(target), settings_(settings) {}

void ScanCompiler::run(const std::vector<ScanEntry>& entries) {
    clearCards();
    working_ = target_.images.commanded;
    if (!target_.cards.modules.empty())
        coilStateAt(working_, static_cast<std::int32_t>(target_.cards.modules.size()) - 1);
    if (target_.simulated) holdAsCards(working_);
    latchingReset_ = target_.images.latchingReset;
    before_ = userRoutes();
    if (settings_.mode != kScanModeNone) target_.topology.DisconnectAll(working_);
    try {
        try {
            createBuffers();
            compiling_ = true;
            compile(entries);
            // Before the last blocks and any start: a card holding a partial list plays nothing.
            judgeImages();
            compiling_ = false;
            finishDownload();
            start();
        } catch (const Wardek::ZeltoException& e) {
            // Card failures are logged once more by the method's own frame.
            throw InternalException(e.code(), e.text());
        } catch (InternalException& e) {
            // What the list asks that cannot be made or would join two sources: the user must
            // know which entry to look at.
            if (compiling_) nameEntry(e);
            throw;
        }
    } catch (...) {
        releaseAfterFailure();
        restore(before_);
        throw;
    }
    target_.images.StoreCommanded(std::move(working_));
}

void ScanCompiler::nameEntry(InternalException& refusal) const {
    if (refusal.message.find("(Scan list entry: ") != std::string::npos) return;
    if (refusal.message.empty()) refusal.message = target_.cards.errors.formatMessage(refusal.code);
    refusal.message += " (Scan list entry: " + std::to_string(place_) + placeNote_ + ")";
}

// A simulated session keeps the ranges its calls changed (no card takes them) and may not have
// grown its image to the card's coils yet; a card holds them all, sent. The list is compiled from
// that, so that its steps and their judgement are those a card would get.
void ScanCompiler::holdAsCards(Image& image) const {
    const Image& open = target_.images.open;
    for (std::size_t k = 0; k < image.size(); ++k) {
        CoilStateBits& card = image[k];
        if (k < open.size() && card.words.size() < open[k].words.size())
            card.words.resize(open[k].words.size(), 0u);
        card.firstDirty = card.lastDirty = -1;
    }
}

void ScanCompiler::clearCards() {
    const ScanModules& cards = target_.cards;
    for (const ModuleEntry& module : cards.modules) {
        if (module.transport == kTransportTarlo)
            cards.checkOn(module, clearTarloScan(cards.tarlo(), module.tarloNode));
        else
            cards.onCard(module, [&] { cards.put(module, "scan/clear"); });
    }
}

void ScanCompiler::createBuffers() {
    TarloClient* client = target_.cards.tarlo();
    for (const ModuleEntry& module : target_.cards.modules)
        buffers_.push_back(std::make_unique<utils::scanBuffer>(
            module.transport == kTransportTarlo ? client : nullptr, module.tarloNode));
    flowModules_ = target_.hasTarloCards ? static_cast<std::int32_t>(target_.cards.modules.size()) : 0;
}

void ScanCompiler::compile(const std::vector<ScanEntry>& entries) {
    const std::vector<std::size_t> places = writtenPlaces(entries);
    for (std::size_t s = 0; s < entries.size(); ++s) {
        const ScanEntry& entry = entries[s];
        std::size_t next = entries.size();
        for (std::size_t j = s + 1; j < entries.size(); ++j)
            if (entries[j].emptyCount == -1) {
                if (hasOnlyPaths(entries[j])) next = j;
                break;
            }
        const bool merged = settings_.mode == kScanModeNone && entry.backtickSeen && !entry.tildeSeen &&
                            entry.paths.empty() && !entry.disconnects.empty() && next < entries.size();
        // The merged step makes the next entry's paths.
        place_ = places[merged ? next : s];
        if (merged)
            writeMergedBreakStep(entry, entries[next]);
        else
            writeStep(entries, s);
        flowControl();
    }
}

// A release marked with the grave accent followed by paths becomes one step in which only the relays
// that both sides share stay closed; the paths are made here and not again with their own step.
void ScanCompiler::writeMergedBreakStep(const ScanEntry& entry, const ScanEntry& next) {
    Image intermediate = working_;
    disconnectScanPairs(entry.disconnects, working_);
    if (entry.disconnectAll) disconnectAllScanPaths(working_);
    for (CoilStateBits& image : working_)
        image.firstDirty = image.lastDirty = -1;
    connectScanPaths(next.paths, working_);
    pendingConnected_ = true;
    const Image& openHigh = target_.images.openHigh;
    for (std::size_t k = 0; k < intermediate.size(); ++k) {
        CoilStateBits& between = intermediate[k];
        for (std::size_t w = 0; w < between.words.size(); ++w) {
            const std::uint32_t a = k < working_.size() ? wordAt(working_[k], w) : 0;
            const std::uint32_t b = between.words[w];
            const std::uint32_t m = k < openHigh.size() ? wordAt(openHigh[k], w) : 0;
            between.SetWord(static_cast<std::int32_t>(w), ((m ^ a) & (m ^ b)) ^ m);
        }
    }
    const bool semi = entry.endsWithSemicolon, slash = entry.endsWithSlash;
    step(-1, false, semi || slash, semi, slash, intermediate);
}

void ScanCompiler::writeStep(const std::vector<ScanEntry>& entries, std::size_t s) {
    const ScanEntry& entry = entries[s];
    const bool isLast = s + 1 == entries.size();
    const bool semi = entry.endsWithSemicolon, slash = entry.endsWithSlash;
    const std::int32_t mode = settings_.mode;

    disconnectScanPairs(entry.disconnects, working_);
    if (entry.disconnectAll) disconnectAllScanPaths(working_);
    if (pendingConnected_ && !entry.paths.empty())
        pendingConnected_ = false;
    else
        connectScanPaths(entry.paths, working_);

    if (mode == kScanModeBreakAfterMake && s > 0 && !entries[s - 1].paths.empty()) {
        if (entry.emptyCount >= 0) {
            releaseScanPaths(entries[s - 1].paths, working_);
            step(-1, false, false, false, false, working_);
        } else {
            // The make step: the old and the new paths closed together.
            step(-1, false, false, false, false, working_);
            releaseScanPaths(entries[s - 1].paths, working_);
        }
    }
    const bool last = isLast && (mode != kScanModeBreakBeforeMake || entry.paths.empty());
    step(entry.emptyCount, last, semi || slash, semi, slash, working_);
    if (mode == kScanModeBreakBeforeMake && !entry.paths.empty()) {
        releaseScanPaths(entry.paths, working_);
        step(-1, isLast, false, false, false, working_);
    }
}

void ScanCompiler::step(std::int32_t count, bool last, bool sep, bool semi, bool slash, Image& image) {
    recordWrites(count, sep, image);
    writeScanStep(count, last, sep, semi, slash, image, latchingReset_, buffers_, outstanding_);
    for (std::size_t k = 0; k < buffers_.size(); ++k)
        if (buffers_[k]->failure() != 0) failDownload(buffers_[k]->failure(), &target_.cards.modules[k]);
}

void ScanCompiler::flowControl() {
    const std::int32_t m = flowModules_;
    if (m <= 0 || outstanding_ <= 2 * m - m / 2) return;
    int node = -1;
    const std::int32_t failed = readScanBlockReplies(target_.cards.tarlo(), outstanding_ - m, &node);
    outstanding_ = m;
    // A card that refused a block holds a broken stream, which must never be started.
    if (failed != 0) failDownload(failed, tarloModuleAt(node));
}

void ScanCompiler::failDownload(std::int32_t code, const ModuleEntry* card) {
    // The replies of the blocks already sent are collected, so none is left for a later command.
    if (outstanding_ > 0) readScanBlockReplies(target_.cards.tarlo(), std::exchange(outstanding_, 0));
    raiseDownloadFailure(code, card);
}

void ScanCompiler::raiseDownloadFailure(std::int32_t code, const ModuleEntry* card) const {
    // A reply that came from no known card (a broken link) names none.
    if (card != nullptr) target_.cards.checkOn(*card, code);
    target_.cards.errors.throwFormatted(code);
}

const ModuleEntry* ScanCompiler::tarloModuleAt(int node) const {
    for (const ModuleEntry& module : target_.cards.modules)
        if (module.transport == kTransportTarlo && module.tarloNode == node) return &module;
    return nullptr;
}

void ScanCompiler::finishDownload() {
    for (std::size_t k = 0; k < buffers_.size(); ++k) {
        const std::int32_t e = buffers_[k]->Flush();
        outstanding_ += buffers_[k]->takeBlocksSent();
        if (e != 0) failDownload(e, &target_.cards.modules[k]);
    }
    if (!target_.hasTarloCards) return;
    int node = -1;
    const std::int32_t failed =
        readScanBlockReplies(target_.cards.tarlo(), std::exchange(outstanding_, 0), &node);
    if (failed != 0) raiseDownloadFailure(failed, tarloModuleAt(node));
}

void ScanCompiler::start() {
    // From the first start on, a card may play what it holds, whatever the start's outcome.
    startReachedCards_ = true;
    const ScanModules& cards = target_.cards;
    const ScanDelayParts delay = splitScanDelay(settings_.delay);
    std::vector<const ModuleEntry*> started;
    std::vector<const ModuleEntry*> awaiting;
    ErrorCode failure = 0;
    const ModuleEntry* refusing = nullptr;
    try {
        for (std::size_t k = 0; k < cards.modules.size() && failure == 0; ++k) {
            const ModuleEntry& module = cards.modules[k];
            if (module.transport != kTransportTarlo) {
                cards.onCard(module, [&] {
                    cards.put(module, "scan/scanlist_data", streamOf(*buffers_[k]));
                    cards.put(module, "scan/trigger_mask", jboe::Object(0));
                    cards.put(module, "scan/initiate");
                });
                started.push_back(&module);
                continue;
            }
            std::int32_t repeat = settings_.repeat, seconds = delay.seconds, nanos = delay.nanoseconds;
            std::uint32_t mask = 0;
            const int sent = tarloSendCommand(cards.tarlo(), module.tarloNode, kStart, "%4 %4 %4 %4", &repeat,
                                              &seconds, &nanos, &mask);
            if (sent < 0 || (sent != 0 && sent != 4)) {
                failure = sent < 0 ? sent : std::int32_t{TARLO_ARGUMENT_MISMATCH};
                refusing = &module;
            } else {
                awaiting.push_back(&module);
            }
        }
    } catch (...) {
        abortStarted(started);
        throw;
    }
    // Every start that went out is answered, also after a failure, so that the cards that did start
    // are known and stopped again.
    for (const ModuleEntry* module : awaiting) {
        std::int32_t status = 0;
        int node = module->tarloNode;
        const int received = tarloReceiveReply(cards.tarlo(), &node, ~kStart, "%4", &status);
        const ErrorCode e = received < 0   ? received
                            : received > 1 ? std::int32_t{TARLO_ARGUMENT_MISMATCH}
                                           : status;
        if (e == 0) {
            started.push_back(module);
        } else if (failure == 0) {
            failure = e;
            refusing = module;
        }
    }
    if (failure != 0) {
        abortStarted(started);
        cards.checkOn(*refusing, failure);
    }
}

void ScanCompiler::abortStarted(const std::vector<const ModuleEntry*>& started) {
    for (const ModuleEntry* module : started) {
        try {
            // A refusal is dropped: the start's own failure is the one reported.
            target_.cards.abortScan(*module);
        } catch (...) {
            if (unwindingCancelledThread()) throw;
        }
    }
}

std::set<ScanCompiler::ChannelPair>::iterator ScanCompiler::findMade(const ChannelPair& pair) {
    auto it = made_.find(pair);
    return it != made_.end() ? it : made_.find({pair.second, pair.first});
}

void ScanCompiler::connectScanPaths(const std::vector<std::vector<path::AbstractChannel*>>& paths,
                                    Image& image) {
    for (const auto& channels : paths) {
        if (channels.size() < 2) throw InternalException(kScanListInternal, {});
        const ChannelPair ends{channels.front(), channels.back()};
        try {
            if (channels.size() == 2)
                target_.topology.Connect(ends.first, ends.second, image, sourcesRule_);
            else
                target_.topology.SetPath(channels, image, sourcesRule_);
            if (recorded_) recorded_->push_back(routeOf(ends));
        } catch (InternalException& e) {
            // A path the user made before the scan is taken over; one the scan made itself is not.
            if (e.code != kPathExists || findMade(ends) != made_.end()) {
                noteKeptPathInTheWay(e, channels, image);
                throw;
            }
        }
        made_.insert(ends);
    }
}

void ScanCompiler::noteKeptPathInTheWay(InternalException& refusal,
                                        const std::vector<path::AbstractChannel*>& channels,
                                        const Image& image) {
    // The replay after an abort makes what the cards played; its refusals are not reported.
    if (settings_.mode != kScanModeNone || recorded_) return;
    if (refusal.code != kNoPathFound && refusal.code != kLegNotDirect) return;
    const std::optional<ChannelPair> kept = keptPathInTheWay(target_.topology, channels, made_, image);
    if (!kept) return;
    refusal.message += " (Scan list entry: " + std::to_string(place_) + "; in scan mode None the path " +
                       kept->first->name + "->" + kept->second->name +
                       " made before the scan stays made, and it holds this entry's route)";
}

void ScanCompiler::disconnectScanPairs(const std::vector<ChannelPair>& pairs, Image& image) {
    for (const ChannelPair& pair : pairs) {
        const auto it = findMade(pair);
        if (it == made_.end()) throw InternalException(kNoExplicitPath, {});
        target_.topology.Disconnect(pair.first, pair.second, image);
        made_.erase(it);
    }
}

void ScanCompiler::releaseScanPaths(const std::vector<std::vector<path::AbstractChannel*>>& paths,
                                    Image& image) {
    for (const auto& channels : paths)
        disconnectScanPairs({{channels.front(), channels.back()}}, image);
}

void ScanCompiler::disconnectAllScanPaths(Image& image) {
    for (const ChannelPair& pair : made_)
        target_.topology.Disconnect(pair.first, pair.second, image);
    made_.clear();
}

void ScanCompiler::releaseAfterFailure() {
    Image scratch = working_;
    for (const ChannelPair& pair : made_) {
        try {
            target_.topology.Disconnect(pair.first, pair.second, scratch);
        } catch (const InternalException&) {
            // Every other path is still released.
        }
    }
    made_.clear();
}

ChannelRoute ScanCompiler::routeOf(const ChannelPair& ends) const {
    std::vector<path::AbstractChannel*> lastToFirst;
    target_.topology.GetPath(ends.first, ends.second, lastToFirst);
    return ChannelRoute(lastToFirst.rbegin(), lastToFirst.rend());
}

RoutesBefore ScanCompiler::userRoutes() const {
    RoutesBefore routes;
    for (const auto& [ends, made] : target_.topology.explicitPaths) {
        try {
            routes.paths.push_back(routeOf(ends));
        } catch (const InternalException&) {
            continue; // a broken route cannot be made again either
        }
    }
    for (const ExplicitPath& leg : target_.topology.closedLegs)
        routes.closedLegs.push_back(leg.channels);
    return routes;
}

bool ScanCompiler::makeRoute(const ChannelRoute& route, Image& image) {
    // Only paths the cards hold are made here: what they join is joined already, whatever the
    // channels' marks now say (an end made a configuration channel by a later external connection).
    try {
        target_.topology.RemakeHeldPath(route, image);
    } catch (const InternalException&) {
        return false; // joined already, or a route the model can no longer take
    }
    return true;
}

void ScanCompiler::restore(const RoutesBefore& routes) {
    // The relays of these paths and legs never opened on the cards: the commanded image still holds
    // them.
    const Image& held = target_.images.commanded;
    Image scratch = held;
    for (const auto& route : routes.paths)
        makeRoute(route, scratch);
    for (const auto& leg : routes.closedLegs)
        target_.topology.KeepClosedLegs(leg, held, target_.images.latchingReset);
}
