#include "detail/JackEngine.h"

#include "MidiPortNames.h"

#include <algorithm>
#include <cerrno>

// The JACK engine's listing and its links: which ports others publish, and how each link of ours is made, kept
// and made again as the server tells of ports and connections (see jack::NoticeBook).
namespace kwmidi::detail {

namespace {

// How long a new connection may take to be told made and to show in the graph the server runs: a few process
// cycles normally, more while the server misses cycles under load. One asked for and not told made by then is
// asked for again.
constexpr std::chrono::milliseconds kConnectDeadline{3000};
// How often the link keeper looks at a connection it asked for until the graph shows it, and at a port told
// gone until it is out of the lists.
constexpr std::chrono::milliseconds kConfirmInterval{10};
// When a link asks again for a port whose connection the server refused while the port is still listed: the
// refusal may be one the server had for something else (PipeWire's JACK hands a request the error of an earlier
// one), and no notice need come to wake the keeper.
constexpr std::chrono::milliseconds kRefusedRetry{200};
// How long the keeper waits for the process callback to run again after the server told of its shutdown.
constexpr std::chrono::milliseconds kShutdownConfirm{1000};

} // namespace

// ---- Listing ------------------------------------------------------------------------------------------

jack::PortKey JackEngine::keyOf(const std::string& port)
{
    return reinterpret_cast<jack::PortKey>(jack_port_by_name(m_client, port.c_str()));
}

void JackEngine::listLocked(std::vector<NamedPort>* sources, std::vector<NamedPort>* destinations)
{
    // Device names depend on every client present, whichever direction is asked for.
    std::vector<std::string> clientNames; // as the server gave them: unique while a client lives
    std::vector<std::pair<std::size_t, std::size_t>> clientOf[2]; // per listed port: its client, its index
    std::vector<NamedPort> lists[2];
    std::map<std::string, std::set<std::string>> portsByClient;
    std::vector<std::string> names[2];
    for (const int which : {0, 1}) {
        const char** ports =
            jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, which == 0 ? JackPortIsOutput : JackPortIsInput);
        for (const char** port = ports; port && *port; ++port) {
            if (**port && !isLinkPort(*port, PortNaming::Jack))
                names[which].emplace_back(*port);
        }
        if (ports)
            jack_free(ports);
    }
    // A port the server told went is not listed while the lists still show it; each port shown is told from an
    // earlier one of its name by its key and what the server last told of it (see jack::NoticeBook::lastTold).
    // Keys are looked up before the notice lock is taken: the client library may hold its own lock while it
    // calls our notification callbacks, which take the notice lock.
    std::vector<jack::PortKey> keys[2];
    std::set<jack::PortKey> listed;
    for (const int which : {0, 1}) {
        for (const std::string& name : names[which])
            listed.insert(keys[which].emplace_back(keyOf(name)));
    }
    std::map<std::string, std::string> identities; // by full name
    std::map<std::string, std::uint64_t> told;     // by full name
    {
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        for (const int which : {0, 1}) {
            std::vector<std::string> shown;
            for (std::size_t i = 0; i < names[which].size(); ++i) {
                const jack::PortKey key = keys[which][i];
                if (m_book.toldGone(key))
                    continue;
                told[names[which][i]] = m_book.lastTold(key);
                identities[names[which][i]] = std::to_string(key) + ':' + std::to_string(told[names[which][i]]);
                shown.push_back(std::move(names[which][i]));
            }
            names[which] = std::move(shown);
        }
        m_book.keepListed(listed);
    }
    for (const int which : {0, 1}) {
        for (const std::string& port : names[which]) {
            NamedPort named{port, splitSystemPortName(port, PortNaming::Jack), {}, 0};
            const std::string& client = named.names.deviceName;
            const auto found = std::find(clientNames.begin(), clientNames.end(), client);
            const std::size_t index = static_cast<std::size_t>(found - clientNames.begin());
            if (found == clientNames.end())
                clientNames.push_back(client);
            portsByClient[client].insert(named.port + '\n' + identities[named.port]);
            clientOf[which].emplace_back(index, lists[which].size());
            lists[which].push_back(std::move(named));
        }
    }
    // The server's client names may stand for two clients one after the other (see ClientInstances).
    std::map<std::string, std::string> instances = m_clientInstances.update(portsByClient);
    std::vector<SystemClient> clients;
    clients.reserve(clientNames.size());
    for (const std::string& name : clientNames)
        clients.push_back({instances[name], name});
    const std::vector<std::string> devices = m_deviceNames.update(clients);
    for (const int which : {0, 1}) {
        for (const auto& [client, port] : clientOf[which]) {
            const DeviceNames::Seen seen = m_deviceNames.seen(clients[client].key);
            lists[which][port].names.deviceName = devices[client];
            lists[which][port].base = seen.base;
            // A link follows a port by when the server told it registered (see takeLostLinksLocked).
            lists[which][port].appeared = told[lists[which][port].port];
        }
    }
    if (sources)
        *sources = std::move(lists[0]);
    if (destinations)
        *destinations = std::move(lists[1]);
}

std::vector<NamedPort> JackEngine::endpointPorts(bool sources)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<NamedPort> ports;
    if (!openLocked())
        return ports;
    listLocked(sources ? &ports : nullptr, sources ? nullptr : &ports);
    return ports;
}

void JackEngine::remember(bool sources, std::vector<NamedPort> ports)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listed[sources ? 0 : 1] = std::move(ports);
    m_haveListed[sources ? 0 : 1] = true;
}

std::string JackEngine::listedPort(bool sources, int index, LinkTarget* target)
{
    const int which = sources ? 0 : 1;
    bool have = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        have = m_haveListed[which];
    }
    if (!have)
        remember(sources, endpointPorts(sources));
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto& listed = m_listed[which];
    if (index < 0 || static_cast<std::size_t>(index) >= listed.size())
        return std::string();
    const NamedPort& port = listed[static_cast<std::size_t>(index)];
    target->base = port.base;
    target->endpointName = port.names.endpointName;
    return port.port;
}

// ---- Links ------------------------------------------------------------------------------------------

std::shared_ptr<JackPort> JackEngine::addLink(bool receives, const std::string& peer, const LinkTarget& target,
                                              ReceiveCallback callback, LinkLostCallback lost)
{
    std::shared_ptr<JackPort> port;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string shortName =
            std::string(kLinkPortPrefix) + (receives ? "in " : "out ") + std::to_string(++m_linkSerial);
        // The owner's callbacks are in place before the connection is: what comes at once is heard.
        port = registerLocked(receives, shortName, true, std::move(callback));
        if (!port)
            return nullptr;
        port->setLostCallback(std::move(lost));
        port->isLink = true;
        port->opening = true;
        port->target = target;
        if (!askLocked(*port, peer)) {
            unregisterLocked(*port);
            return nullptr;
        }
    }
    if (!waitForConnection(*port, kConnectDeadline)) {
        removePort(port);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        port->opening = false;
    }
    // A loss told while it opened was left to this moment: the keeper looks again.
    wakeKeeper();
    return port;
}

bool JackEngine::askLocked(JackPort& port, const std::string& peer)
{
    const auto own = reinterpret_cast<jack::PortKey>(port.port);
    const jack::PortKey peerKey = keyOf(peer);
    if (!peerKey)
        return false;
    {
        // Asked before the request goes: the server may tell of the connection before jack_connect returns.
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        m_book.ask(own, peerKey, port.receives && !port.opening, peer.substr(0, peer.find(':')));
    }
    const char* ownName = jack_port_name(port.port);
    const int result =
        port.receives ? jack_connect(m_client, peer.c_str(), ownName) : jack_connect(m_client, ownName, peer.c_str());
    std::lock_guard<std::mutex> lock(m_noticeMutex);
    if (result == EEXIST) {
        m_book.madeAlready(own);
    } else if (result != 0) {
        m_book.giveUp(own, true);
        return false;
    }
    port.peer = peer;
    port.peerKey = peerKey;
    port.askedUntil = std::chrono::steady_clock::now() + kConnectDeadline;
    return true;
}

bool JackEngine::waitForConnection(JackPort& port, std::chrono::milliseconds deadline)
{
    // The server adopts a new connection at the start of a process cycle; until then nothing sent
    // would travel through it. The lock is let go between looks so that listing is not held up.
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_client || m_lost.load() || !port.port)
                return false;
            if (linkedLocked(port))
                return true;
            std::lock_guard<std::mutex> notices(m_noticeMutex);
            const jack::LinkState state = m_book.state(reinterpret_cast<jack::PortKey>(port.port));
            if (state != jack::LinkState::Asked && state != jack::LinkState::Made)
                return false; // refused, or made and lost again at once
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool JackEngine::linkedLocked(const JackPort& port)
{
    if (!port.port || m_lost.load() || port.peer.empty())
        return false;
    const auto own = reinterpret_cast<jack::PortKey>(port.port);
    const std::uint64_t cycle = m_cycles.load();
    {
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        if (m_book.state(own) != jack::LinkState::Made)
            return false;
        if (m_book.linked(own, cycle))
            return true;
    }
    // Told made: once the graph runs it, and a whole cycle of ours after that, what is sent travels (see
    // jack::NoticeBook::linked). Looked at outside the notice lock (see listLocked).
    if (!jack_port_connected_to(port.port, port.peer.c_str()))
        return false;
    std::lock_guard<std::mutex> lock(m_noticeMutex);
    m_book.shown(own, cycle);
    return m_book.linked(own, cycle);
}

bool JackEngine::isLinked(const JackPort& port)
{
    // What the keeper goes by: what the server told, in its order. A connection the graph still shows after the
    // server told it cut, or its peer gone, is no link.
    std::lock_guard<std::mutex> lock(m_mutex);
    return linkedLocked(port);
}

std::string JackEngine::linkedDeviceName(const JackPort& port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!linkedLocked(port))
        return std::string();
    std::vector<NamedPort> present;
    listLocked(port.receives ? &present : nullptr, port.receives ? nullptr : &present);
    const auto peer =
        std::find_if(present.begin(), present.end(), [&](const NamedPort& p) { return p.port == port.peer; });
    return peer == present.end() ? std::string() : peer->names.deviceName;
}

// ---- The link keeper ----------------------------------------------------------------------------------

void JackEngine::keepLinksUntilStopped()
{
    std::chrono::milliseconds lookAgain{0};
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_relinkMutex);
            // A connection made by the last pass is looked at again soon: until the graph shows it, the
            // link cannot tell a peer that went from one that is still coming.
            if (lookAgain.count() > 0)
                m_relinkWake.wait_for(lock, lookAgain, [&] { return m_relinkWanted; });
            else
                m_relinkWake.wait(lock, [&] { return m_relinkWanted; });
            m_relinkWanted = false;
        }
        if (m_stopping.load())
            return;
        if (m_shutdownTold.exchange(false) && !processRunsOn())
            m_lost.store(true);
        lookAgain = keepLinks();
    }
}

bool JackEngine::processRunsOn()
{
    // PipeWire's JACK calls the shutdown callback for any error the server reports on the client's connection
    // (seen: an error about a request on a link whose port had gone), while the client runs on and its links
    // carry. The server is gone only when the process callback runs no more.
    const std::uint64_t cycles = m_cycles.load();
    const auto until = std::chrono::steady_clock::now() + kShutdownConfirm;
    while (m_cycles.load() < cycles + 2) {
        if (m_stopping.load() || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::chrono::milliseconds JackEngine::keepLinks()
{
    std::vector<std::shared_ptr<JackPort>> lost;
    std::vector<jack::PortKey> made;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_client)
            return std::chrono::milliseconds(0);
        // Looked at before the losses: whatever the server told before these links were made is taken below.
        {
            std::lock_guard<std::mutex> notices(m_noticeMutex);
            made = m_book.releasable();
        }
        lost = takeLostLinksLocked();
    }
    // Outside the engine's mutex: the owner's callback may take its own locks, whose holders may be
    // sending. And before the relinking below, so that the owner hears of the loss before anything of a
    // peer that came back under the same names reaches it or can be reached.
    for (const auto& port : lost)
        port->tellLost();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_client || m_lost.load())
        return std::chrono::milliseconds(0);
    cutStraysLocked();
    const std::chrono::milliseconds lookAgain = relinkLocked();
    std::lock_guard<std::mutex> notices(m_noticeMutex);
    // Nor does anything that came back through one link reach its owner while another is still being made
    // again: a synthesizer's restart cuts all its links, the notices of some may come after the first is asked
    // for again, and an owner answers what it hears through the others.
    const bool coming = m_book.anyComing(m_cycles.load());
    if (!made.empty() && !coming) {
        for (const jack::PortKey own : made)
            m_book.release(own);
        sem_post(&m_arrived);
    }
    // A port told gone is looked for again until the lists no longer show it, or show it anew; a link that is
    // coming, until it carries or is given up.
    return m_book.anyToldGone() || coming ? kConfirmInterval : lookAgain;
}

void JackEngine::cutStraysLocked()
{
    std::vector<std::pair<std::string, std::string>> strays;
    {
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        strays.swap(m_strays);
    }
    // Outside the notice lock (see listLocked), and once a whole cycle ran the connection (see unregisterLocked).
    // A connection gone meanwhile is no matter.
    if (!strays.empty())
        waitForWholeCycleLocked();
    for (const auto& [source, destination] : strays)
        jack_disconnect(m_client, source.c_str(), destination.c_str());
}

// The links whose peers went away since the last look, as the server told it; each is reported once and has no
// peer afterwards. A request that came to nothing is forgotten quietly: no link was made.
std::vector<std::shared_ptr<JackPort>> JackEngine::takeLostLinksLocked()
{
    std::vector<std::shared_ptr<JackPort>> lost;
    const bool serverGone = m_lost.load();
    const auto now = std::chrono::steady_clock::now();
    for (const auto& port : m_ports) {
        if (!port->isLink || !port->port || port->peer.empty() || port->opening)
            continue;
        const auto own = reinterpret_cast<jack::PortKey>(port->port);
        const bool peerListed = !serverGone && keyOf(port->peer) == port->peerKey; // before the notice lock
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        const jack::LinkState state = m_book.state(own);
        const bool made = state == jack::LinkState::Made || state == jack::LinkState::Cut;
        if (state != jack::LinkState::Cut && !(serverGone && made)) {
            // Refused, or the port asked for went (PipeWire's JACK takes a request for a port of a program that is
            // going and tells nothing), or not told made in time: asked again below, or for the next port of the
            // names.
            const bool went = !peerListed && m_book.peerWentWhileAsked(own);
            if (serverGone || went || state == jack::LinkState::Refused ||
                (state == jack::LinkState::Asked && now >= port->askedUntil)) {
                m_book.giveUp(own, went);
                port->peer.clear();
                port->peerKey = 0;
            }
            continue;
        }
        // Where the server told the loss, not when this looks: a program that came back since, and was listed
        // before this look, came after the loss all the same.
        port->lostAt = m_book.lostAt(own);
        port->lastPeer = m_book.peerGoing(own) ? std::string() : port->peer;
        port->lastPeerKey = port->peerKey;
        port->lastPeerTold = m_book.lastTold(port->peerKey);
        port->peer.clear();
        port->peerKey = 0;
        m_book.giveUp(own);
        lost.push_back(port);
    }
    return lost;
}

// Asks for every link without a peer to be connected to the port it follows now (see followAfterLoss), and
// looks at those asked for until the graph runs them. The time until the keeper should look again: soon while one
// is still to be told made or shown, later for a request the server refused; 0 when only a notice can change
// anything.
std::chrono::milliseconds JackEngine::relinkLocked()
{
    std::vector<NamedPort> sources;
    std::vector<NamedPort> destinations;
    listLocked(&sources, &destinations);
    const auto now = std::chrono::steady_clock::now();
    bool confirming = false;
    auto retry = std::chrono::steady_clock::time_point::max();
    for (const auto& port : m_ports) {
        if (!port->isLink || !port->port || port->opening)
            continue;
        const auto& present = port->receives ? sources : destinations;
        if (!port->peer.empty()) {
            // While its peer lives a link stays with it, whatever it is listed as now; what becomes of it the
            // server tells (see takeLostLinksLocked).
            if (linkedLocked(*port)) {
                const auto peer = std::find_if(present.begin(), present.end(),
                                               [&](const NamedPort& p) { return p.port == port->peer; });
                if (peer != present.end())
                    port->target = {peer->base, peer->names.endpointName};
                continue;
            }
            std::lock_guard<std::mutex> lock(m_noticeMutex);
            const jack::LinkState state = m_book.state(reinterpret_cast<jack::PortKey>(port->port));
            confirming = confirming || state == jack::LinkState::Asked ||
                         (state == jack::LinkState::Made && now < port->askedUntil);
            continue;
        }
        std::vector<FollowCandidate> candidates;
        candidates.reserve(present.size());
        for (const NamedPort& p : present) {
            // The very port it had, not a later one under its name: only the connection went.
            const jack::PortKey key = keyOf(p.port);
            const bool lastPeer =
                p.port == port->lastPeer && key == port->lastPeerKey && p.appeared == port->lastPeerTold;
            candidates.push_back({p.base, p.names.endpointName, p.appeared, lastPeer});
        }
        const int index = followAfterLoss(port->target.base, port->target.endpointName, port->lostAt, candidates);
        if (index < 0)
            continue;
        if (now < port->refusedUntil) {
            retry = std::min(retry, port->refusedUntil);
        } else if (askLocked(*port, present[static_cast<std::size_t>(index)].port)) {
            confirming = true;
        } else {
            port->refusedUntil = now + kRefusedRetry;
            retry = std::min(retry, port->refusedUntil);
        }
    }
    if (confirming)
        return kConfirmInterval;
    if (retry == std::chrono::steady_clock::time_point::max())
        return std::chrono::milliseconds(0);
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(retry - now), std::chrono::milliseconds(1));
}

} // namespace kwmidi::detail
