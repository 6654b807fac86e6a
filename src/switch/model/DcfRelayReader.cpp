/*
 * Turns relay elements into plain records by descent: a relay hands each child it does not handle
 * itself to the connection reader, which in turn hands each child but the common to the throw
 * reader. A reader given a foreign node returns false and appends nothing, so unknown elements,
 * comments and stray text drop out. A record is appended only once it is complete; an OutOfRange
 * from a number inside it passes through and leaves the caller's list as it was.
 */
#include "switch/model/DcfRelayReader.h"

#include <tinyxml.h>

#include <boost/algorithm/string/predicate.hpp>

#include "switch/model/DcfValues.h"

namespace dcf {

bool readThrow(const TiXmlNode* node, std::vector<DcfThrow>& throws) {
    const TiXmlElement* e = elementNamed(node, "throw");
    if (!e) return false;
    DcfThrow t;
    t.channel = elementName(*e);
    long long bit = -1;
    if (readDecimal(*e, "bitOffset", bit)) t.bitOffset = coilBit(bit);
    long long complement = -1;
    if (readDecimal(*e, "complementOffset", complement)) t.complementOffset = coilBit(complement);
    t.activeHigh = trueUnlessFalse(*e, "activeHigh");
    t.readBackAvailable = falseUnlessTrue(*e, "readBackAvailable");
    t.readBackInverted = falseUnlessTrue(*e, "readBackInverted");
    // Only the exact text "NC" gives a normally closed throw; a missing type or any other
    // spelling, "nc" included, reads as normally open.
    t.type = attributeText(*e, "type") == "NC" ? kThrowNormallyClosed : kThrowNormallyOpen;
    throws.push_back(std::move(t));
    return true;
}

bool readConnection(const TiXmlNode* node, std::vector<DcfConnection>& connections) {
    const TiXmlElement* e = elementNamed(node, "connection");
    if (!e) return false;
    DcfConnection c;
    // When "common" occurs more than once, the last one stays; throws keep document order.
    for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* common = elementNamed(child, "common"))
            c.common = elementName(*common);
        else
            readThrow(child, c.throws);
    }
    connections.push_back(std::move(c));
    return true;
}

namespace {

void readLatchingReset(const TiXmlElement& e, DcfRelay& relay) {
    long long bit = -1;
    readDecimal(e, "bitOffset", bit);
    // A missing bitOffset leaves bit at -1, which coilBit passes on as "no coil".
    relay.latchingResetBitOffset = coilBit(bit);
    relay.automaticReset = falseUnlessTrue(e, "automaticReset");
}

} // namespace

bool readRelay(const TiXmlNode* node, std::vector<DcfRelay>& relays) {
    const TiXmlElement* e = elementNamed(node, "relay");
    if (!e) e = elementNamed(node, "passiveDevice");
    if (!e) return false;
    DcfRelay relay;
    relay.name = attributeText(*e, "name");
    relay.relayClass = attributeText(*e, "class");
    // A substring test that ignores case: an identifier such as "MyTransferRelay" marks the relay
    // as a transfer.
    relay.isTransfer = boost::algorithm::icontains(attributeText(*e, "relayDefinitionID"), "transfer");
    for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* exclusive = elementNamed(child, "throwsAreMutuallyExclusive"))
            relay.throwsAreMutuallyExclusive = elementText(*exclusive) != "false";
        else if (const TiXmlElement* reset = elementNamed(child, "latchingReset"))
            readLatchingReset(*reset, relay);
        else
            readConnection(child, relay.connections);
    }
    relays.push_back(std::move(relay));
    return true;
}

} // namespace dcf
