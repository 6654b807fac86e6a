#pragma once
// Builds a routing graph from a compact description, so that routing cases read as tables. One
// statement per line (or separated by '|'):
//
//   ends r1 r2 c1          channels that may be ends of a path (made when no relay names them);
//                          every other channel is a configuration channel, one routes may pass through
//   sources s1             source channels
//   never b9               channels that never count as in use
//   relay K1 [nonexclusive] [transfer] [latch=N] [auto] [module=M] : com > a@0 b@0L ; com2 > c@1N~7
//                          one relay; each ';' part is one connection "common > throws" (no common:
//                          "> throws"); a throw is channel[@coil[L][N][~complement]] (L active-low,
//                          N normally closed). A relay with several connections names them K1#0,
//                          K1#1, ... and gangs them, as the model building does.
//   multi M = h l - -      multi-wire channel over base channels in slot order ('-' empty slot)
//   bundle M > N : K1#0@0 K1#1@0   meta connection, common M, endpoint N, member@position per slot
//
// Header-only so that the benchmark can build its graphs the same way.
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "link/errors/ErrorManager.h"
#include "switch/routing/SwitchTopology.h"

namespace routing_test {

// A two-wire 1x3 multiplexer: double-pole changeover relays (the second throw rests closed), the two
// poles of each relay ganged.
inline const char* const kTwoWireMux = R"(
    ends comH comL ch1H ch1L ch2H ch2L ch3H ch3L
    relay K1: comH > aH@0 bH@0LN ; comL > aL@0 bL@0LN
    relay K2: aH > ch1H@1 ch2H@1LN ; aL > ch1L@1 ch2L@1LN
    relay K3: bH > ch3H@2 ; bL > ch3L@2
    multi COM = comH comL | multi A = aH aL | multi B = bH bL
    multi CH1 = ch1H ch1L | multi CH2 = ch2H ch2L | multi CH3 = ch3H ch3L
    bundle COM > A : K1#0@0 K1#1@0 | bundle COM > B : K1#0@1 K1#1@1
    bundle A > CH1 : K2#0@0 K2#1@0 | bundle A > CH2 : K2#0@1 K2#1@1 | bundle B > CH3 : K3#0@0 K3#1@0
)";

inline std::vector<std::string> words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

inline std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string_view::npos; from = at + 1)
        parts.emplace_back(text.substr(from, at - from));
    parts.emplace_back(text.substr(from));
    return parts;
}

class TestGraph {
public:
    explicit TestGraph(std::string_view description) {
        std::vector<std::string> flagLines, metaLines;
        for (auto& line : split(description, '\n'))
            for (auto& statement : split(line, '|')) {
                auto w = words(statement);
                if (w.empty()) continue;
                if (w[0] == "relay")
                    relay(statement);
                else if (w[0] == "multi" || w[0] == "bundle")
                    metaLines.push_back(statement);
                else if (w[0] == "ends" || w[0] == "sources" || w[0] == "never")
                    flagLines.push_back(statement);
                else
                    throw std::invalid_argument("unknown statement: " + statement);
            }
        for (auto& [name, c] : topology.baseChannels)
            c->CommitConnections(true);
        for (auto& line : flagLines)
            flags(words(line));
        for (auto& line : metaLines)
            meta(line);
        for (auto& [name, c] : topology.metaChannels)
            c->CommitConnections(true);
    }

    // A multi-wire channel hides a base channel of the same name, as the channel lookup does.
    path::AbstractChannel* ch(const std::string& name) const {
        if (auto it = topology.metaChannels.find(name); it != topology.metaChannels.end())
            return it->second.get();
        if (auto it = topology.baseChannels.find(name); it != topology.baseChannels.end())
            return it->second.get();
        throw std::invalid_argument("unknown channel " + name);
    }
    path::BaseChannel* base(const std::string& name) const { return topology.baseChannels.at(name).get(); }
    path::BaseConnection* conn(const std::string& name) const {
        for (auto& c : topology.baseConnections)
            if (c->name == name) return c.get();
        throw std::invalid_argument("unknown connection " + name);
    }
    std::vector<path::AbstractChannel*> chs(std::string_view names) const {
        std::vector<path::AbstractChannel*> out;
        for (auto& n : words(names))
            out.push_back(ch(n));
        return out;
    }
    // Names joined by ' ', for comparing channel lists.
    static std::string names(const std::vector<path::AbstractChannel*>& list) {
        std::string out;
        for (auto* c : list) {
            if (!out.empty()) out += ' ';
            out += c->name;
        }
        return out;
    }

    ErrorManager errors;
    SwitchTopology topology{errors};
    std::vector<CoilStateBits> image; // one element per module that a relay names

private:
    path::BaseChannel* channel(const std::string& name) {
        auto& slot = topology.baseChannels[name];
        if (!slot) slot = std::make_unique<path::BaseChannel>(name);
        return slot.get();
    }

    void relay(const std::string& statement) {
        const auto colon = statement.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("relay without ':': " + statement);
        auto head = words(statement.substr(0, colon));
        if (head.size() < 2) throw std::invalid_argument("relay without name: " + statement);
        bool nonExclusive = false, transfer = false, automaticReset = false;
        int latch = -1, module = 0;
        for (std::size_t i = 2; i < head.size(); ++i) {
            const std::string& o = head[i];
            if (o == "nonexclusive")
                nonExclusive = true;
            else if (o == "transfer")
                transfer = true;
            else if (o == "auto")
                automaticReset = true;
            else if (o.rfind("latch=", 0) == 0)
                latch = std::stoi(o.substr(6));
            else if (o.rfind("module=", 0) == 0)
                module = std::stoi(o.substr(7));
            else
                throw std::invalid_argument("unknown relay option " + o);
        }
        coilStateAt(image, module);
        std::vector<path::BaseConnection*> gang;
        for (auto& part : split(statement.substr(colon + 1), ';')) {
            const auto arrow = part.find('>');
            if (arrow == std::string::npos) throw std::invalid_argument("connection without '>': " + part);
            auto common = words(part.substr(0, arrow));
            auto throws = words(part.substr(arrow + 1));
            auto& x = *topology.baseConnections.emplace_back(
                std::make_unique<path::BaseConnection>(static_cast<int>(throws.size())));
            x.name = head[1];
            x.nonExclusive = nonExclusive;
            x.transfer = transfer;
            x.moduleIndex = module;
            x.latchResetBit = latch;
            x.automaticReset = automaticReset;
            if (!common.empty()) {
                x.common = channel(common[0]);
                x.common->AddConnection(&x);
            }
            for (std::size_t j = 0; j < throws.size(); ++j)
                throwOf(x, j, throws[j]);
            gang.push_back(&x);
        }
        for (std::size_t i = 0; i < gang.size(); ++i) {
            if (gang.size() > 1) gang[i]->name.append("#").append(std::to_string(i));
            gang[i]->partners = gang;
        }
    }

    void throwOf(path::BaseConnection& x, std::size_t j, const std::string& spec) {
        const auto at = spec.find('@');
        path::BaseChannel* end = channel(spec.substr(0, at));
        end->AddConnection(&x);
        x.endpoints[j] = end;
        if (at == std::string::npos) return;
        std::size_t used = 0;
        const std::string rest = spec.substr(at + 1);
        x.coilBits[j] = std::stoi(rest, &used);
        x.activeHigh[j] = true;
        for (std::size_t k = used; k < rest.size(); ++k) {
            if (rest[k] == 'L')
                x.activeHigh[j] = false;
            else if (rest[k] == 'N')
                x.normallyClosed[j] = true;
            else if (rest[k] == '~') {
                x.complementBits.resize(x.endpoints.size(), -1);
                x.complementBits[j] = std::stoi(rest.substr(k + 1));
                break;
            } else
                throw std::invalid_argument("bad throw " + spec);
        }
    }

    void flags(const std::vector<std::string>& w) {
        for (std::size_t i = 1; i < w.size(); ++i) {
            path::BaseChannel* c = channel(w[i]);
            if (w[0] == "ends") c->available = c->savedAvailable = true;
            if (w[0] == "sources") {
                c->SetSource(true);
                c->savedSource = true;
            }
            if (w[0] == "never") c->neverIsInUse = true;
        }
    }

    void meta(const std::string& statement) {
        auto w = words(statement);
        if (w[0] == "multi") {
            if (w.size() < 3 || w[2] != "=" || w.size() > 3 + path::MetaChannel::memberCount)
                throw std::invalid_argument("bad multi: " + statement);
            std::array<path::Channel*, path::MetaChannel::memberCount> slots{};
            for (std::size_t i = 3; i < w.size(); ++i)
                slots[i - 3] = w[i] == "-" ? nullptr : base(w[i]);
            auto& m = topology.metaChannels[w[1]];
            m = std::make_unique<path::MetaChannel>(slots);
            m->name = w[1];
            return;
        }
        if (w.size() < 5 || w[2] != ">" || w[4] != ":")
            throw std::invalid_argument("bad bundle: " + statement);
        auto& b = *topology.metaConnections.emplace_back(std::make_unique<path::MetaConnection>());
        b.common = topology.metaChannels.at(w[1]).get();
        b.endpoints[0] = topology.metaChannels.at(w[3]).get();
        b.positionMaps.emplace_back();
        for (std::size_t i = 5; i < w.size(); ++i) {
            const auto at = w[i].find('@');
            b.members.push_back(w[i] == "-" ? nullptr : conn(w[i].substr(0, at)));
            b.positionMaps[0].push_back(at == std::string::npos ? -1 : std::stoi(w[i].substr(at + 1)));
            b.defaultPositionMap.push_back(-1);
            if (!b.name.empty()) b.name += '/';
            b.name += w[i].substr(0, at);
        }
        b.common->AddConnection(&b);
        b.endpoints[0]->AddConnection(&b);
    }
};

} // namespace routing_test
