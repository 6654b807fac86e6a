/*
 * Plays one or more named nodes in a DDS domain, answering handshake messages and configuration
 * requests out of the HttpCards added to it. One thread does this: it sleeps in a wait set,
 * creates or drops endpoints that are due, then takes the samples that came and answers those
 * addressed to a name it serves. A request's paths are led to a card as GET or PUT, and the
 * results are gathered into one reply. Names, cards, faults, log and renewals are shared with the
 * test's threads under mutex_, which is released before a reply waits for its readers and is
 * written.
 */
#include "emulator/DdsNode.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

#include "dds/DDSTopic.h"
#include "dds/ValueConversion.h"
#include "dds/WaitForMatches.h"
#include "dds/types/TopicIo.h"
#include "emulator/DdsValues.h"

namespace emulator {
namespace {

using topic::ConfigurationType;
using topic::ConfigurationValue;

ConfigurationValue errorValue(std::int32_t code, std::string message) {
    ConfigurationValue value;
    value.errorValue(topic::Error{code, std::move(message)});
    return value;
}

// {"m1":{"m2":...{"mD":1}}}: a few bytes a level.
ConfigurationValue nestedObjects(int depth) {
    std::string text = "1";
    // Built from the inside out: depth 2 makes {"m2":1} first and then {"m1":{"m2":1}}. A depth of
    // 0 or less leaves the bare 1.
    for (int level = depth; level >= 1; --level)
        text = "{\"m" + std::to_string(level) + "\":" + text + "}";
    ConfigurationValue value;
    value.jsonValue(std::move(text));
    return value;
}

std::string statusText(int status) {
    switch (status) {
    case 404:
        return "Object not found";
    case 405:
        return "Method not allowed";
    default:
        return "Request failed with status " + std::to_string(status);
    }
}

std::string listText(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : " ") + item;
    return out;
}

std::string valueText(const ConfigurationValue& value) {
    try {
        return textForm(ddsWrittenValue(value));
    } catch (const std::exception&) {
        // A value without a text form still takes its place in the log, and no exception leaves
        // the node's thread, where it would end the program.
        return "?";
    }
}

// Used for the message topic and for both of its endpoints, so that their settings agree. A
// reliable write may block for up to 100 ms when the writer has no room.
void setMessageQos(dds_qos_t* qos) {
    dds_qset_durability(qos, DDS_DURABILITY_VOLATILE);
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
}

using ParticipantKeys = std::set<std::array<std::uint8_t, 16>>;

// Gathers the participants behind the matched endpoints of a reader or a writer, depending on
// which pair of functions is passed. Several endpoints of one participant give one key, so the two
// sides can be compared whatever the number of their endpoints.
template <class Handles, class Data>
ParticipantKeys participantsOf(dds_entity_t entity, Handles handles, Data data) {
    dds_instance_handle_t found[64];
    const dds_return_t n = handles(entity, found, 64);
    ParticipantKeys keys;
    // The count returned is that of all matches and can be above the 64 handles that fit, so it is
    // capped. A negative error code makes no round at all.
    for (dds_return_t i = 0; i < std::min<dds_return_t>(n, 64); ++i) {
        // Null when the match has gone since the handles were listed. Otherwise the endpoint
        // belongs to the caller and has to be freed.
        if (dds_builtintopic_endpoint_t* endpoint = data(entity, found[i])) {
            std::array<std::uint8_t, 16> key;
            std::copy(std::begin(endpoint->participant_key.v), std::end(endpoint->participant_key.v),
                      key.begin());
            keys.insert(key);
            dds_builtintopic_free_endpoint(endpoint);
        }
    }
    return keys;
}

// A reply written before the writer knows the asker's reader is lost (volatile samples), and a
// count of matches may still hold a reader of an asker that has gone. So wait until the writer
// knows a reader of every participant whose writer the reader knows.
void waitForReadersOfAskers(dds_entity_t reader, dds_entity_t writer, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        const ParticipantKeys askers =
            participantsOf(reader, dds_get_matched_publications, dds_get_matched_publication_data);
        const ParticipantKeys listeners =
            participantsOf(writer, dds_get_matched_subscriptions, dds_get_matched_subscription_data);
        // std::includes needs sorted ranges, which the sets give. With asker A and listeners {B}
        // the wait goes on although one reader is matched; {A, B} ends it. No askers end it at
        // once.
        if (std::includes(listeners.begin(), listeners.end(), askers.begin(), askers.end())) return;
        // Running out of time is not reported: the caller writes its reply all the same.
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

DdsNode::DdsNode(std::int32_t domainId, const std::string& networkInterface, std::string name,
                 DdsLateEndpoints late)
    : names_{std::move(name)}, participant_(domainId, networkInterface) {
    const dds_entity_t p = participant_.participant();
    if (p <= 0) throw std::runtime_error("the node cannot join DDS domain " + std::to_string(domainId));
    configTopic_ = DDSEntity(topic::createConfigurationTopic(p, nullptr));
    publisher_ = DDSEntity(dds_create_publisher(p, nullptr, nullptr));
    subscriber_ = DDSEntity(dds_create_subscriber(p, nullptr, nullptr));
    DDSQos exchange;
    setExchangeWriterQos(exchange.get());
    configWriter_ =
        DDSEntity(dds_create_writer(publisher_.get(), configTopic_.get(), exchange.get(), nullptr));
    DDSQos message;
    setMessageQos(message.get());
    messageTopic_ = DDSEntity(topic::createMessageTopic(p, message.get()));
    // Guard conditions let other threads end the wait of run(): stop_ for the destructor, wake_
    // for renew(). They and the wait set have to exist before the loop below, as create() attaches
    // the readers' conditions to that wait set.
    stop_ = DDSEntity(dds_create_guardcondition(p));
    wake_ = DDSEntity(dds_create_guardcondition(p));
    waitset_ = DDSEntity(dds_create_waitset(p));
    if (!configWriter_.valid() || !stop_.valid() || !wake_.valid() || !waitset_.valid())
        throw std::runtime_error("the node's DDS entities cannot be created");
    dds_waitset_attach(waitset_.get(), stop_.get(), 0);
    dds_waitset_attach(waitset_.get(), wake_.get(), 0);
    const auto start = Clock::now();
    for (const DdsEndpoint endpoint :
         {DdsEndpoint::MessageReader, DdsEndpoint::MessageWriter, DdsEndpoint::ConfigurationReader}) {
        const auto delay = late.find(endpoint);
        // A late endpoint becomes a renewal with nothing to drop, which the node's thread creates
        // once its delay from start has passed. One without a delay above 0 exists before the
        // constructor returns.
        if (delay != late.end() && delay->second.count() > 0)
            renewals_[endpoint] = Renewal{false, start + delay->second};
        else
            create(endpoint);
    }
    // Started last, because run() uses the conditions, the endpoints and renewals_ from its first
    // round on.
    thread_ = std::thread([this] { run(); });
}

void DdsNode::create(DdsEndpoint endpoint) {
    DDSQos qos;
    // A reader comes with the condition of its unread samples, in the wait set.
    const auto createReader = [this, &qos](const DDSEntity& topic, DDSEntity& reader, DDSEntity& condition) {
        reader = DDSEntity(dds_create_reader(subscriber_.get(), topic.get(), qos.get(), nullptr));
        condition = DDSEntity(dds_create_readcondition(
            reader.get(), DDS_NOT_READ_SAMPLE_STATE | DDS_ANY_VIEW_STATE | DDS_ANY_INSTANCE_STATE));
        return condition.valid() && dds_waitset_attach(waitset_.get(), condition.get(), 0) == 0;
    };
    bool created = false;
    switch (endpoint) {
    case DdsEndpoint::MessageReader:
        setMessageQos(qos.get());
        // The node both reads and writes this topic. Without this setting its own replies would
        // come back to its reader, and the node would count among the askers it waits for.
        dds_qset_ignorelocal(qos.get(), DDS_IGNORELOCAL_PARTICIPANT);
        created = createReader(messageTopic_, messageReader_, messages_);
        break;
    case DdsEndpoint::MessageWriter:
        setMessageQos(qos.get());
        dds_qset_ignorelocal(qos.get(), DDS_IGNORELOCAL_PARTICIPANT);
        messageWriter_ =
            DDSEntity(dds_create_writer(publisher_.get(), messageTopic_.get(), qos.get(), nullptr));
        created = messageWriter_.valid();
        break;
    case DdsEndpoint::ConfigurationReader:
        setExchangeReaderQos(qos.get());
        created = createReader(configTopic_, configReader_, configReplies_);
        break;
    }
    if (!created) throw std::runtime_error("the node's DDS entities cannot be created");
}

void DdsNode::drop(DdsEndpoint endpoint) {
    // A condition goes before its reader, out of the wait set first.
    const auto dropReader = [this](DDSEntity& condition, DDSEntity& reader) {
        if (condition.valid()) dds_waitset_detach(waitset_.get(), condition.get());
        condition.reset();
        reader.reset();
    };
    switch (endpoint) {
    case DdsEndpoint::MessageReader:
        dropReader(messages_, messageReader_);
        break;
    case DdsEndpoint::MessageWriter:
        messageWriter_.reset();
        break;
    case DdsEndpoint::ConfigurationReader:
        dropReader(configReplies_, configReader_);
        break;
    }
}

// Only notes the renewal; the node's thread does the drop and the creation, so no endpoint goes
// away while that thread uses it. A second call for the same endpoint replaces the first, with its
// time. The wake is needed because the thread may be waiting without a limit.
void DdsNode::renew(DdsEndpoint endpoint, std::chrono::milliseconds after) {
    {
        std::lock_guard lock(mutex_);
        renewals_[endpoint] = Renewal{true, Clock::now() + after};
    }
    dds_set_guardcondition(wake_.get(), true);
}

// Carries out what is due and returns the earliest time still ahead, or nothing when no renewal is
// left. With renewals due in 50 ms and 200 ms it returns the one in 50 ms.
std::optional<DdsNode::Clock::time_point> DdsNode::renewDue() {
    std::lock_guard lock(mutex_);
    std::optional<Clock::time_point> next;
    for (auto it = renewals_.begin(); it != renewals_.end();) {
        if (it->second.dropFirst) {
            drop(it->first);
            // Cleared so that later rounds only wait for the due time. With a delay of 0 the drop
            // and the creation happen in the same round.
            it->second.dropFirst = false;
        }
        if (Clock::now() >= it->second.due) {
            create(it->first);
            it = renewals_.erase(it);
            continue;
        }
        if (!next || it->second.due < *next) next = it->second.due;
        ++it;
    }
    return next;
}

DdsNode::~DdsNode() {
    dds_set_guardcondition(stop_.get(), true);
    // The thread uses the members, so it has to end before they are destroyed. A reply under way
    // is finished first, with its waits and its hold time.
    thread_.join();
}

void DdsNode::addName(std::string name) {
    std::lock_guard lock(mutex_);
    names_.push_back(std::move(name));
}

bool DdsNode::serves(const std::string& node) const {
    std::lock_guard lock(mutex_);
    return std::find(names_.begin(), names_.end(), node) != names_.end();
}

// Cards are kept by name alone: adding a name again replaces the earlier card, even one of another
// node, and the reference returned for that one must not be used any more. Without a node given,
// the card goes to the node's first name.
HttpCard& DdsNode::addCard(const std::string& name, std::vector<std::string> classes,
                           const std::string& node) {
    std::lock_guard lock(mutex_);
    Card& card = cards_[name];
    card.card = std::make_unique<HttpCard>(name, classes);
    card.classes = std::move(classes);
    card.node = node.empty() ? names_.front() : node;
    return *card.card;
}

// The caller holds mutex_ and uses the pointer only under it. A card that belongs to another of
// the served names counts as not found.
const DdsNode::Card* DdsNode::cardOf(const std::string& node, const std::string& name) const {
    const auto found = cards_.find(name);
    return found == cards_.end() || found->second.node != node ? nullptr : &found->second;
}

HttpCard& DdsNode::card(const std::string& name) {
    std::lock_guard lock(mutex_);
    // An unknown name raises std::out_of_range.
    return *cards_.at(name).card;
}

void DdsNode::setFaults(DdsFaults faults) {
    // The long value is built once, before the lock is taken, so that the node's thread is not
    // held up by it. A longValue already given is kept.
    if (!faults.longKey.empty() && !faults.longValue)
        faults.longValue = std::make_shared<const ConfigurationValue>(
            ddsReplyValue(jboe::Object(std::string(faults.longBytes, 's'))));
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

std::vector<DdsRequest> DdsNode::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int DdsNode::handshakes() const {
    std::lock_guard lock(mutex_);
    return handshakes_;
}

void DdsNode::clearLog() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    handshakes_ = 0;
}

void DdsNode::setLogListener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

// Called with mutex_ held, so lines reach the listener one at a time in the order of the log, and
// the listener is not exchanged during a call.
void DdsNode::log(const std::string& line) {
    if (listener_) listener_(line);
}

void DdsNode::run() {
    for (;;) {
        const std::optional<Clock::time_point> next = renewDue();
        // The due time may have passed since renewDue() looked, so the difference is kept from
        // going below 0. With no renewal pending only a condition ends the wait.
        const dds_duration_t timeout =
            next ? std::max<dds_duration_t>(
                       0, std::chrono::duration_cast<std::chrono::nanoseconds>(*next - Clock::now()).count())
                 : DDS_INFINITY;
        dds_waitset_wait(waitset_.get(), nullptr, 0, timeout);
        bool stop = false;
        // The stop condition is only read and stays set, while the wake is taken, which clears it;
        // left set, it would end every later wait at once. A renew() after the take sets it again,
        // so it is seen by the next round.
        dds_read_guardcondition(stop_.get(), &stop);
        if (stop) return;
        bool woken = false;
        dds_take_guardcondition(wake_.get(), &woken);
        if (messages_.valid())
            for (const topic::Message& command : topic::takeMessages(messages_.get()))
                if (serves(command.targetLogicalNodeID())) answerHandshake(command);
        if (configReplies_.valid())
            for (const topic::OrvConfiguration& request : topic::takeConfigurations(configReplies_.get()))
                if (request.type == topic::OrvConfigurationType::OrvConfigurationRequest &&
                    serves(request.hosts()))
                    answerRequest(request);
    }
}

void DdsNode::answerHandshake(const topic::Message& command) {
    std::unique_lock lock(mutex_);
    // Counted and logged before the faults and the message body are looked at, so a handshake left
    // unanswered shows in the log too.
    ++handshakes_;
    log("handshake " + command.sourceLogicalNodeID() + " " + command.messageBody());
    const DdsFaults faults = faults_;
    lock.unlock();
    // Without its writer the node has no way to answer; the asker hears nothing.
    if (faults.silent || command.messageBody() != "COMMAND_ORV_RESET" || !messageWriter_.valid()) return;
    topic::Message reply;
    reply.setTargetLogicalNodeID(command.sourceLogicalNodeID());
    // The reply comes from the name that was asked, which need not be the node's first one, and
    // carries the asker's reference number back.
    reply.setSourceLogicalNodeID(command.targetLogicalNodeID());
    reply.setMessageBody(faults.handshakeBody);
    reply.yourReferenceNumber = command.myReferenceNumber;
    reply.time = command.time;
    reply.fragmentNumber = 1;
    if (!faults.eager) {
        waitForPublicationMatch(messageWriter_.get(), std::chrono::seconds(2));
        waitForReadersOfAskers(messageReader_.get(), messageWriter_.get(), std::chrono::seconds(2));
    }
    for (int i = 0; i < (faults.handshakeTwice ? 2 : 1); ++i)
        topic::write(messageWriter_.get(), reply);
}

// Called with mutex_ held. When owned comes back false the path lies under another node and the
// empty value is not meant for the reply; a path of this node that leads nowhere gives a 404 value
// instead.
ConfigurationValue DdsNode::readValue(const std::string& node, const std::string& path, bool& owned,
                                      std::chrono::milliseconds& hold) {
    // Everything under "<node>/" is this node's, found or not.
    owned = path.compare(0, node.size() + 1, node + "/") == 0;
    if (!owned) return {};
    if (path.substr(node.size() + 1) == "dds/enabled") {
        ConfigurationValue enabled;
        enabled.boolValue(true);
        return enabled;
    }
    const std::string prefix = node + "/card";
    // The "x" stands for a path outside "<node>/card" and makes the next test answer 404. So does
    // "<node>/cards", whose rest is "s".
    std::string rest = path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : "x";
    if (!rest.empty() && rest[0] != '/') return errorValue(404, statusText(404));
    if (rest.empty() || rest == "/") {
        jboe::Object listing;
        listing.resize(0);
        for (const auto& [name, card] : cards_)
            if (card.node == node) listing[listing.size()] = jboe::Object(name);
        return ddsReplyValue(listing);
    }
    rest = rest.substr(1);
    // "c1/switch/coil_states" splits into card "c1" and object "switch/coil_states". Without a
    // slash the whole rest is the card's name, and both "c1" and "c1/" list its classes.
    const auto slash = rest.find('/');
    const Card* found = cardOf(node, rest.substr(0, slash));
    if (found == nullptr) return errorValue(404, statusText(404));
    const std::string objectPath = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (objectPath.empty()) {
        jboe::Object classes;
        classes.resize(0);
        for (const auto& name : found->classes)
            classes[classes.size()] = jboe::Object(name);
        return ddsReplyValue(classes);
    }
    const HttpReply reply = found->card->handle(HttpRequest{"GET", objectPath, nullptr});
    // The longest delay counts, not the sum: paths with 20 ms and 50 ms hold the one reply for 50
    // ms.
    hold = std::max(hold, reply.delay);
    if (reply.status != 200) return errorValue(reply.status, statusText(reply.status));
    return ddsReplyValue(reply.value.value_or(jboe::Object()));
}

// Called with mutex_ held. No error means either that the card took the write or that the path is
// not under "<node>/card/" and was left alone. A path that names a card but no object in it gives
// 404.
std::optional<topic::Error> DdsNode::writeValue(const std::string& node, const std::string& path,
                                                const ConfigurationValue& value,
                                                std::chrono::milliseconds& hold) {
    const std::string prefix = node + "/card/";
    if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    const auto slash = rest.find('/');
    const Card* found = cardOf(node, rest.substr(0, slash));
    if (found == nullptr || slash == std::string::npos) return topic::Error{404, statusText(404)};
    jboe::Object body;
    if (value.kind() != ConfigurationType::ConfigurationTypeGet) body = ddsWrittenValue(value);
    const HttpReply reply = found->card->handle(HttpRequest{"PUT", rest.substr(slash + 1), &body});
    hold = std::max(hold, reply.delay);
    if (reply.status != 200) return topic::Error{reply.status, statusText(reply.status)};
    return std::nullopt;
}

void DdsNode::answerRequest(const topic::OrvConfiguration& request) {
    // Every request is carried out as it comes, a copy of one already answered too: a node cannot
    // tell a copy from a new request, so a read of an error queue hands out its next entry each time.
    std::unique_lock lock(mutex_);
    // A read is exactly one value of the Get kind; everything else counts as a write, a request
    // without values too, which changes nothing and gets a reply without values.
    const bool read = request.values.size() == 1 &&
                      request.values.front().kind() == ConfigurationType::ConfigurationTypeGet;
    DdsRequest logged{read, request.sequenceNum, request.path(), {}};
    if (!read)
        for (const auto& value : request.values)
            logged.values.push_back(valueText(value));
    requests_.push_back(logged);
    log(std::string("request ") + (read ? "R " : "W ") + std::to_string(request.sequenceNum) + " " +
        listText(logged.paths) + (read ? "" : " = " + listText(logged.values)));
    const DdsFaults faults = faults_;
    if (faults.silent || faults.silentRequests) return;

    const std::string& node = request.hosts();
    std::chrono::milliseconds hold{0};
    // With no lateKey each reply is late; otherwise one path with that ending is enough to hold
    // back the whole reply.
    if (faults.lateMs > 0 && (faults.lateKey.empty() ||
                              std::any_of(logged.paths.begin(), logged.paths.end(),
                                          [&](const std::string& p) { return p.ends_with(faults.lateKey); })))
        hold = std::chrono::milliseconds(faults.lateMs);
    topic::OrvConfiguration reply;
    reply.setHosts(node);
    reply.sequenceNum = request.sequenceNum;
    reply.type = topic::OrvConfigurationType::OrvConfigurationResponse;
    // The error takes the place of the work: no card is asked, and it is the reply's only value
    // however many paths came.
    if (faults.error) {
        reply.values.push_back(errorValue(faults.error->errorCode, faults.error->errorMessage));
    } else if (read) {
        for (const std::string& path : request.path()) {
            bool owned = false;
            ConfigurationValue value = readValue(node, path, owned, hold);
            if (!owned) continue;
            if (!faults.nestedKey.empty() && path.ends_with(faults.nestedKey))
                value = nestedObjects(faults.nestedDepth);
            // An empty longKey matches every path, since every string ends with the empty one.
            // This step comes after the nested value and wins when both match.
            if (faults.longValue && path.ends_with(faults.longKey)) value = *faults.longValue;
            reply.values.push_back(std::move(value));
        }
        if (faults.extraValue && !reply.values.empty()) reply.values.push_back(reply.values.back());
    } else if (!request.values.empty()) {
        // Values are used in turn when there are fewer than paths: three paths with two values get
        // values 0, 1 and 0, and a single value goes to each path. Only failures add to the reply,
        // so one without values reports none.
        for (std::size_t i = 0; i < request.path().size(); ++i)
            if (auto error =
                    writeValue(node, request.path()[i], request.values[i % request.values.size()], hold))
                reply.values.push_back(errorValue(error->errorCode, error->errorMessage));
    }
    // The reply is complete here and no card is touched below, so the waits and the hold do not
    // keep other threads from the lock.
    lock.unlock();

    if (!faults.eager) {
        waitForPublicationMatch(configWriter_.get(), std::chrono::seconds(2));
        waitForReadersOfAskers(configReader_.get(), configWriter_.get(), std::chrono::seconds(2));
    }
    // This sleeps on the node's only thread, so requests and handshakes that come meanwhile are
    // answered later too.
    std::this_thread::sleep_for(hold);
    // The stale reply goes out before the real one, under the number before it: request 7 is
    // answered with 6 and "stale", then with 7 and its values.
    if (faults.stale) {
        topic::OrvConfiguration old = reply;
        old.sequenceNum = request.sequenceNum - 1;
        old.values.assign(1, ConfigurationValue());
        old.values.front().stringValue("stale");
        topic::write(configWriter_.get(), old);
    }
    for (int i = 0; i < (faults.duplicate ? 2 : 1); ++i)
        topic::write(configWriter_.get(), reply);
}

} // namespace emulator
