#pragma once
// Compiles a parsed scan list into each card's scan-word stream and starts the cards. The list is
// played step by step through the routing model, connecting and releasing as the path operations
// would, on a copy of the commanded coil image; each step's changed words go to the card's stream.
// The cards then run the scan by themselves.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "switch/parts/ScanEntry.h"
#include "switch/routing/RelayStateImages.h"
#include "switch/routing/SwitchTopology.h"
#include "switch/scan/ScanBuffer.h"
#include "switch/scan/ScanModules.h"

struct InternalException;

struct ScanTarget {
    ScanModules cards;
    SwitchTopology& topology;
    RelayStateImages& images;
    bool hasTarloCards = false;
    // No card holds the coils: the commanded image is the model's alone (see ScanCompiler::run).
    bool simulated = false;
};

struct ScanStartSettings {
    std::int32_t mode = 2;   // ZeltoSwitchScanModeEnum
    std::int32_t repeat = 0; // passes, -1 continuous
    double delay = 0.0;      // milliseconds

    // The pass count plays the list again after its last entry (only Tarlo cards are given it).
    bool wraps() const { return repeat < 0 || repeat > 1; }
};

class ScanCompiler {
public:
    ScanCompiler(const ScanTarget& target, const ScanStartSettings& settings);

    // Clears the cards, compiles, downloads and starts. On success the commanded image is the image
    // after the last step. On a failure after the clear the scan's own paths are released and the
    // user's paths it released are made again, so the routing model agrees with the cards; raises
    // InternalException (card failures keep their code and text).
    void run(const std::vector<ScanEntry>& entries);
    // After run: what the routing model held before it.
    RoutesBefore takeRoutesBefore() { return std::move(before_); }
    // After a failed run: the start had begun, so a card may have played some of the list (an
    // immediate one to its end) before the cards that did start were stopped again.
    bool startReachedCards() const { return startReachedCards_; }

    // After an abort, with the commanded image read back from the cards: the routing model is left
    // holding, of the paths made before the scan (`before`) and of every path the list makes, the
    // ones whose relays the cards hold closed, so that the path functions know and open them; of
    // the others, and of the legs kept before, the legs the cards hold closed, which DisconnectAll
    // opens. The list is played again through the routing model for its routes, without a card;
    // the commanded image is not changed.
    void takeOver(const std::vector<ScanEntry>& entries, const RoutesBefore& before);

private:
    using ChannelPair = ScanEntry::ChannelPair;
    using Image = std::vector<CoilStateBits>;

    // The coil words one step of the list writes to the cards: records writes_[from, end) of
    // steps_, from the previous step's end, and their words in order in written_.
    struct StepWrites {
        std::size_t end;
        std::size_t place;   // of the step's entry in the list as written
        std::size_t trigger; // the trigger that plays it, from 0; past the last: after the last
    };
    // A card's write of one trigger: writes_[write], of a step of the entry at `place`.
    struct Item {
        std::size_t write;
        std::size_t place;
    };

    void holdAsCards(Image& image) const;
    void clearCards();
    void createBuffers();
    void compile(const std::vector<ScanEntry>& entries);
    // Plays the recorded steps as the cards will, from the image they hold, and raises the source
    // refusal naming the entry of the first image that joins two sources the cards held apart.
    void judgeImages();
    // One pass, and a second of the cards that wrap (true at their module index), over image.
    void judgeRun(Image& image, const std::vector<bool>& wrapping);
    // Judges the images the cards pass through while they take one trigger, whose writes are
    // items_, in step order; a refusal of several cards' images names the entry at `place`.
    void judgeTrigger(Image& image, std::size_t place);
    void judgeCombinations(Image& image, std::size_t place);
    // Writes one recorded write over image and judges the image, refusing at `place`.
    void playWrite(Image& image, std::size_t write, std::size_t place);
    [[noreturn]] void refuseAt(std::size_t place);
    void recordWrites(std::int32_t count, bool sep, const Image& image);
    void writeMergedBreakStep(const ScanEntry& entry, const ScanEntry& next);
    void writeStep(const std::vector<ScanEntry>& entries, std::size_t s);
    void step(std::int32_t count, bool last, bool sep, bool semi, bool slash, Image& image);
    void flowControl();
    void finishDownload();
    void start();
    void abortStarted(const std::vector<const ModuleEntry*>& started);
    // A card's block refused or lost: the failure names that card (card null: no card is known).
    void failDownload(std::int32_t code, const ModuleEntry* card);
    [[noreturn]] void raiseDownloadFailure(std::int32_t code, const ModuleEntry* card) const;
    // The Tarlo card at that node, null for none.
    const ModuleEntry* tarloModuleAt(int node) const;

    void connectScanPaths(const std::vector<std::vector<path::AbstractChannel*>>& paths, Image& image);
    // Mode None keeps the paths made before the scan: a refused make names the one in its way.
    void noteKeptPathInTheWay(InternalException& refusal, const std::vector<path::AbstractChannel*>& channels,
                              const Image& image);
    void disconnectScanPairs(const std::vector<ChannelPair>& pairs, Image& image);
    void releaseScanPaths(const std::vector<std::vector<path::AbstractChannel*>>& paths, Image& image);
    void disconnectAllScanPaths(Image& image);
    void releaseAfterFailure();
    // Adds the place of the entry being compiled to a refusal's text (its code's own when empty).
    void nameEntry(InternalException& refusal) const;
    std::set<ChannelPair>::iterator findMade(const ChannelPair& pair);

    // The route of a path of the routing model, first channel to last.
    ChannelRoute routeOf(const ChannelPair& ends) const;
    // The user's paths and the kept legs as routes (first channel to last), to make them again
    // after a failure.
    RoutesBefore userRoutes() const;
    // Makes the route of a path the cards hold again in the routing model, without a new path's end
    // checks, unless its ends are joined already or it cannot be made.
    bool makeRoute(const ChannelRoute& route, Image& image);
    void restore(const RoutesBefore& routes);
    // Of the routes, makes those that change nothing of the image `held`; of the others, and of
    // `legs`, keeps the legs `held` holds closed.
    void keepHeld(const std::vector<ChannelRoute>& routes, const std::vector<ChannelRoute>& legs,
                  const Image& held);

    const ScanTarget& target_;
    const ScanStartSettings settings_;
    std::set<ChannelPair> made_;
    RoutesBefore before_;
    // Set while the list is played for its routes (takeOver): each route made goes here.
    std::vector<ChannelRoute>* recorded_ = nullptr;
    // What each step writes to the cards, kept for judgeImages.
    std::vector<path::CoilWords> writes_;
    std::vector<std::uint32_t> written_;
    std::vector<StepWrites> steps_;
    std::size_t triggers_ = 0;               // the triggers of the steps recorded so far
    std::vector<std::size_t> wordsOf_;       // where each write's words begin in written_
    std::vector<Item> items_;                // the writes of the trigger being judged
    std::vector<std::size_t> mixedTriggers_; // the triggers that write several cards, in order
    std::size_t writingTrigger_ = SIZE_MAX;  // of the last write recorded
    std::size_t writingCard_ = 0;
    std::size_t itemsModule_ = 0; // the card of the first of them
    bool itemsMixed_ = false;     // they are more than one card's
    // Said after the entry's place of a refusal, inside its parentheses.
    std::string placeNote_;
    // Set while the list is compiled and judged: what is refused there names its entry.
    bool compiling_ = false;
    // The place in the list as written of the entry being compiled, from 1.
    std::size_t place_ = 0;
    // The source rule of the list's paths: judged as the scan starts; a replay after an abort
    // makes them again over relays the cards still hold closed, which join nothing new.
    SwitchTopology::JoinedSourcesRule sourcesRule_ = SwitchTopology::JoinedSourcesRule::Refuse;
    Image working_;
    Image latchingReset_;
    utils::ScanBuffers buffers_;
    std::int32_t outstanding_ = 0;
    std::int32_t flowModules_ = 0;
    bool pendingConnected_ = false;
    bool startReachedCards_ = false;
};
