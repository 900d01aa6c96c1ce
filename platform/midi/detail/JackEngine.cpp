#include "detail/JackEngine.h"

#include "MidiPortNames.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace kwmidi::detail {

namespace {

// How long a port list change waits for a process cycle to let go of the old list; a server that runs
// no cycle that long is stalled, and the old list is kept rather than freed under it.
constexpr std::chrono::milliseconds kCycleDeadline{2000};
// Queue sizes per port: far above what a port buffer carries in one cycle, so that only a reader or
// a server stalled for seconds fills one.
constexpr std::size_t kReceiveQueueBytes = 256 * 1024;
constexpr std::size_t kSendQueueBytes = 256 * 1024;
constexpr std::uint32_t kHeader = sizeof(std::uint32_t);
// How long a new client waits for the server to tell it of its own first port, and how often it is opened anew
// when told nothing (see JackEngine::registerNewLocked). Told, that takes well under a millisecond, and 52 ms at most
// with every core busy; a client opened anew for nothing costs only the time.
constexpr std::chrono::milliseconds kFirstNoticeDeadline{1000};
constexpr int kClientOpenings = 3;

// What an event takes when a server passes a port buffer on by framing each event anew, as PipeWire's
// JACK does: 32 bytes of framing and the bytes padded to 8, in a buffer the size of the port buffer. A
// cycle whose events do not fit that framing is lost there whole (seen: a burst of 3-byte messages lost
// completely), although the port buffer took them; on jackd the budget costs a little throughput only.
std::size_t framedSize(std::size_t length)
{
    return 32 + ((length + 7) & ~std::size_t(7));
}

void dropJackMessage(const char*) {}

// JACK prints its complaints (a missing server among them) to stderr; diagnostics are dropped here.
void silenceJack()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(dropJackMessage);
        jack_set_info_function(dropJackMessage);
    });
}

std::string defaultClientName()
{
    return program_invocation_short_name && *program_invocation_short_name ? program_invocation_short_name : "kwmidi";
}

// Copies a whole message into the queue with one advance; false when it has no room.
bool writeMessage(jack_ringbuffer_t* queue, const std::uint8_t* bytes, std::uint32_t length)
{
    if (jack_ringbuffer_write_space(queue) < kHeader + length)
        return false;
    jack_ringbuffer_data_t parts[2];
    jack_ringbuffer_get_write_vector(queue, parts);
    const auto* header = reinterpret_cast<const std::uint8_t*>(&length);
    std::size_t part = 0;
    std::size_t at = 0;
    auto put = [&](const std::uint8_t* from, std::size_t count) {
        while (count > 0) {
            const std::size_t room = parts[part].len - at;
            const std::size_t n = std::min(room, count);
            std::memcpy(parts[part].buf + at, from, n);
            from += n;
            count -= n;
            at += n;
            if (at == parts[part].len) {
                ++part;
                at = 0;
            }
        }
    };
    put(header, kHeader);
    put(bytes, length);
    jack_ringbuffer_write_advance(queue, kHeader + length);
    return true;
}

// The length of the next whole message in the queue; 0 when none.
std::uint32_t nextMessage(jack_ringbuffer_t* queue)
{
    std::uint32_t length = 0;
    if (jack_ringbuffer_peek(queue, reinterpret_cast<char*>(&length), kHeader) != kHeader)
        return 0;
    return jack_ringbuffer_read_space(queue) >= kHeader + length ? length : 0;
}

} // namespace

JackPort::JackPort(bool receives_, std::size_t queueBytes) : receives(receives_)
{
    queue = jack_ringbuffer_create(queueBytes);
}

JackPort::~JackPort()
{
    if (queue)
        jack_ringbuffer_free(queue);
}

JackEngine::JackEngine(std::string name) : m_wantedName(name.empty() ? defaultClientName() : std::move(name))
{
    sem_init(&m_arrived, 0, 0);
    m_served.store(new Served);
}

JackEngine::~JackEngine()
{
    if (m_client) {
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    delete m_served.load();
    sem_destroy(&m_arrived);
}

void JackEngine::start()
{
    auto self = shared_from_this();
    m_reader = std::thread([self] { self->readUntilStopped(); });
    m_keeper = std::thread([self] { self->keepLinksUntilStopped(); });
}

void JackEngine::stop()
{
    m_stopping.store(true);
    sem_post(&m_arrived);
    {
        std::lock_guard<std::mutex> lock(m_relinkMutex);
        m_relinkWanted = true;
    }
    m_relinkWake.notify_all();
    for (std::thread* thread : {&m_reader, &m_keeper}) {
        if (!thread->joinable())
            continue;
        if (thread->get_id() == std::this_thread::get_id())
            thread->detach();
        else
            thread->join();
    }
}

// ---- The client ---------------------------------------------------------------------------------------

bool JackEngine::openLocked()
{
    if (m_client && m_lost.load()) {
        // The server went away: its ports went with it, and nothing of ours may touch them again.
        for (const auto& port : m_ports)
            port->port = nullptr;
        m_ports.clear();
        m_idleLinks[0].clear();
        m_idleLinks[1].clear();
        delete m_served.exchange(new Served);
        jack_client_close(m_client);
        m_client = nullptr;
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        m_book.clear();
        m_strays.clear();
    }
    if (m_client)
        return true;
    silenceJack();
    return openClientLocked();
}

bool JackEngine::openClientLocked()
{
    m_lost.store(false);
    m_shutdownTold.store(false);
    m_notices.store(0);
    m_heardChecked = false;
    std::string name = m_wantedName.substr(0, static_cast<std::size_t>(std::max(jack_client_name_size() - 1, 1)));
    jack_status_t status{};
    m_client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!m_client)
        return false;
    m_clientName = jack_get_client_name(m_client);
    const std::size_t buffer = jack_port_type_get_buffer_size(m_client, JACK_DEFAULT_MIDI_TYPE);
    // A port buffer keeps a header and one entry per event besides the bytes.
    m_bufferEstimate = buffer > 64 ? buffer - 64 : 0;
    m_portBufferBytes = buffer;
    m_servedAny = false;
    jack_on_shutdown(m_client, onShutdown, this);
    jack_set_process_callback(m_client, process, this);
    jack_set_port_registration_callback(m_client, onPortRegistration, this);
    // A connection cut by someone else while its peer's port stays is a lost peer too.
    jack_set_port_connect_callback(m_client, onPortConnect, this);
    if (jack_activate(m_client) != 0) {
        jack_client_close(m_client);
        m_client = nullptr;
        return false;
    }
    return true;
}

jack_port_t* JackEngine::registerNewLocked(bool receives, const std::string& shortName)
{
    const unsigned long flags = receives ? JackPortIsInput : JackPortIsOutput;
    jack_port_t* port = jack_port_register(m_client, shortName.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
    // PipeWire's JACK, in about one start of a client in 3,000 on a busy machine, tells that client nothing at
    // all, for good, while its cycles, lists and requests work: it would never see a device come or go, nor a
    // link made, and every link would fail. So the client's first port waits until the server told it
    // something (its registration at the latest); one told nothing is closed, with that port, and opened anew.
    // Every one opened anew was told at once in trials. The last one is kept whatever it is told.
    for (int opening = 1; port && !m_heardChecked; ++opening) {
        const auto until = std::chrono::steady_clock::now() + kFirstNoticeDeadline;
        while (m_notices.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_notices.load() != 0 || opening == kClientOpenings) {
            m_heardChecked = true;
            break;
        }
        jack_client_close(m_client);
        m_client = nullptr;
        {
            // Whatever it was told as it closed was of its own port.
            std::lock_guard<std::mutex> lock(m_noticeMutex);
            m_book.clear();
        }
        if (!openClientLocked())
            return nullptr;
        port = jack_port_register(m_client, shortName.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
    }
    return port;
}

bool JackEngine::reachable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return openLocked();
}

std::string JackEngine::clientName()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    openLocked();
    return m_clientName;
}

void JackEngine::onShutdown(void* self)
{
    // Every link lost its peer if the server went: the keeper finds out, and tells their owners.
    auto* engine = static_cast<JackEngine*>(self);
    engine->m_shutdownTold.store(true);
    engine->wakeKeeper();
}

void JackEngine::onPortConnect(jack_port_id_t a, jack_port_id_t b, int connected, void* self)
{
    // Only connections of our own links matter; others' (a patchbay's, a churning program's) would wake
    // the keeper for nothing. Looking ports up by id reads the client's own copy of the graph.
    auto* engine = static_cast<JackEngine*>(self);
    engine->m_notices.fetch_add(1);
    jack_client_t* client = engine->m_client;
    const jack_port_t* first = client ? jack_port_by_id(client, a) : nullptr;
    const jack_port_t* second = client ? jack_port_by_id(client, b) : nullptr;
    const bool firstMine = first && jack_port_is_mine(client, first);
    if (!firstMine && !(second && jack_port_is_mine(client, second)))
        return;
    const auto key = [](const jack_port_t* port) { return reinterpret_cast<jack::PortKey>(port); };
    // A link port connected to anything but what its link asked for is cut again (by the keeper).
    const jack_port_t* own = firstMine ? first : second;
    const jack_port_t* other = firstMine ? second : first;
    const char* ownName = jack_port_name(own);
    const bool linkPort = ownName && isLinkPort(ownName, PortNaming::Jack);
    const char* otherName = other ? jack_port_name(other) : nullptr;
    const bool ownSends = (jack_port_flags(own) & JackPortIsOutput) != 0;
    {
        std::lock_guard<std::mutex> lock(engine->m_noticeMutex);
        engine->m_book.connection(key(first), key(second), connected != 0);
        if (connected && linkPort && otherName && !engine->m_book.wants(key(own), key(other)))
            engine->m_strays.emplace_back(ownSends ? ownName : otherName, ownSends ? otherName : ownName);
    }
    engine->wakeKeeper();
}

void JackEngine::onPortRegistration(std::uint32_t id, int registered, void* self)
{
    // JACK's notification thread may not call back into the server: the keeper does the work.
    auto* engine = static_cast<JackEngine*>(self);
    // The client library may take a port that went out of its lists only once this returns, and the keeper may
    // look before: what it lists must already know the port went (see jack::NoticeBook). The id names the port
    // that held it when the server sent this, whatever holds it now. Looking a port up by id reads the client's
    // own copy of the graph.
    engine->m_notices.fetch_add(1);
    jack_client_t* client = engine->m_client;
    if (const jack_port_t* port = client ? jack_port_by_id(client, id) : nullptr) {
        const char* name = registered ? nullptr : jack_port_name(port);
        const std::string program = name ? std::string(name, std::strcspn(name, ":")) : std::string();
        std::lock_guard<std::mutex> lock(engine->m_noticeMutex);
        if (registered)
            engine->m_book.registered(reinterpret_cast<jack::PortKey>(port));
        else
            engine->m_book.departed(reinterpret_cast<jack::PortKey>(port), program);
    }
    engine->wakeKeeper();
}

void JackEngine::wakeKeeper()
{
    {
        std::lock_guard<std::mutex> lock(m_relinkMutex);
        m_relinkWanted = true;
    }
    m_relinkWake.notify_all();
}

// ---- Ports --------------------------------------------------------------------------------------------

std::shared_ptr<JackPort> JackEngine::registerLocked(bool receives, const std::string& shortName, bool link,
                                                     ReceiveCallback callback)
{
    if (!openLocked())
        return nullptr;
    auto port = std::make_shared<JackPort>(receives, receives ? kReceiveQueueBytes : kSendQueueBytes);
    if (!port->queue)
        return nullptr;
    auto& idle = m_idleLinks[receives ? 0 : 1];
    // One whose last connection the server has not yet told cut waits: that notice would fall on the new link.
    auto reusable = idle.rend();
    if (link) {
        std::lock_guard<std::mutex> lock(m_noticeMutex);
        reusable = std::find_if(idle.rbegin(), idle.rend(),
                                [&](jack_port_t* p) { return m_book.settled(reinterpret_cast<jack::PortKey>(p)); });
    }
    if (reusable != idle.rend()) {
        port->port = *reusable;
        idle.erase(std::next(reusable).base());
    } else {
        port->port = registerNewLocked(receives, shortName);
    }
    if (!port->port)
        return nullptr;
    // An endpoint of ours keeps what it receives and has its callback before the cycle serves it.
    port->keepLog = receives && !link;
    if (!receives) {
        // No cycle writes more bytes than a port buffer holds, nor more events than it has entries for.
        port->cycleBytes.reserve(m_portBufferBytes);
        port->cycleLengths.reserve(m_portBufferBytes / 8 + 1);
    }
    port->setCallback(std::move(callback));
    m_ports.push_back(port);
    publishLocked();
    return port;
}

void JackEngine::unregisterLocked(JackPort& port)
{
    // A port's buffer on the server keeps what the last cycle that served it wrote, and a reader still
    // connected takes that again in every cycle until the port is gone (seen: the last message of a
    // program that ended arrived twice). So an output's last served cycle leaves its buffer empty.
    // And a link's connection is cut only once a whole cycle ran it: PipeWire's JACK (before 0.3.80) sets a
    // new connection's mixing areas up on one thread while its processing thread uses them, and links cut as
    // soon as they were made crashed the program at one end or the other (ours or the peer's) within some
    // hundreds to thousands at a period of 64 frames; cut a cycle later, none did in 30000.
    if (port.port && (!port.receives || port.isLink)) {
        port.closing.store(!port.receives);
        waitForWholeCycleLocked();
    }
    m_ports.erase(std::remove_if(m_ports.begin(), m_ports.end(), [&](const auto& p) { return p.get() == &port; }),
                  m_ports.end());
    publishLocked();
    if (port.port && m_client && !m_lost.load()) {
        // JACK's client library walks its list of our ports on its notification thread, unguarded, whenever
        // the server has the latencies worked out again (after any connection change on the server, by any
        // program), and unregistering a port takes it out of that list on our thread: the walk was seen to
        // step onto the freed entry and crash the program. So a link's port is only disconnected and kept
        // for the next link; the ports of our own endpoints, whose names others see, still go.
        if (port.isLink) {
            // A request whose port went leaves nothing to be told: the port carries the next link at once.
            const bool peerListed = !port.peer.empty() && keyOf(port.peer) == port.peerKey;
            const auto own = reinterpret_cast<jack::PortKey>(port.port);
            std::lock_guard<std::mutex> lock(m_noticeMutex);
            m_book.giveUp(own, !peerListed && m_book.peerWentWhileAsked(own));
        }
        if (port.isLink && jack_port_disconnect(m_client, port.port) == 0)
            m_idleLinks[port.receives ? 0 : 1].push_back(port.port);
        else
            jack_port_unregister(m_client, port.port);
    }
    port.port = nullptr;
}

void JackEngine::publishLocked()
{
    auto* next = new Served;
    for (const auto& port : m_ports) {
        if (port->port)
            next->ports.push_back(port.get());
    }
    Served* old = m_served.exchange(next);
    // A cycle that began before the exchange may still walk the old list: wait for it to end. One that
    // begins after it sees the new list.
    const std::uint64_t cycles = m_cycles.load();
    const auto until = std::chrono::steady_clock::now() + kCycleDeadline;
    while (m_inCycle.load() && m_cycles.load() == cycles && !m_lost.load()) {
        if (std::chrono::steady_clock::now() >= until)
            return; // the old list stays allocated: freeing it under a stalled cycle would be worse
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    delete old;
}

bool JackEngine::waitForWholeCycleLocked()
{
    // A cycle that was running at the call may have looked before it; the one after it cannot.
    const std::uint64_t wanted = m_cycles.load() + 2;
    const auto until = std::chrono::steady_clock::now() + kCycleDeadline;
    while (m_cycles.load() < wanted) {
        if (!m_client || m_lost.load() || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

std::shared_ptr<JackPort> JackEngine::addEndpoint(bool receives, const std::string& shortName, ReceiveCallback callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return registerLocked(receives, shortName, false, std::move(callback));
}

void JackEngine::removePort(const std::shared_ptr<JackPort>& port)
{
    port->close();
    std::lock_guard<std::mutex> lock(m_mutex);
    unregisterLocked(*port);
}

// ---- Sending ------------------------------------------------------------------------------------------

bool JackEngine::send(JackPort& port, const std::uint8_t* bytes, std::size_t length)
{
    if (length == 0 || !bytes || port.receives)
        return false;
    std::size_t largest = m_maxEvent.load();
    if (largest == 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        largest = m_bufferEstimate;
    }
    if (length > largest || m_lost.load())
        return false;
    std::lock_guard<std::mutex> lock(port.sendMutex);
    // A message the process callback had to give up on is reported to the next send.
    const std::uint64_t lost = port.lost.load();
    if (lost != port.lostReported) {
        port.lostReported = lost;
        return false;
    }
    if (!writeMessage(port.queue, bytes, static_cast<std::uint32_t>(length)))
        return false;
    port.queued.fetch_add(1);
    return true;
}

bool JackEngine::waitUntilConsumed(const JackPort& port, std::chrono::milliseconds deadline)
{
    const std::uint64_t wanted = port.queued.load();
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (port.consumed.load() < wanted) {
        if (m_lost.load() || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---- The process callback (JACK's real-time thread: no lock, no allocation) ---------------------------

bool JackEngine::servedAlready(std::uint32_t frames)
{
    jack_nframes_t frame = 0;
    jack_time_t start = 0;
    jack_time_t next = 0;
    float period = 0;
    if (jack_get_cycle_times(m_client, &frame, &start, &next, &period) != 0)
        frame = jack_last_frame_time(m_client);
    const bool again = m_servedAny && frame == m_servedFrame;
    // The frame time moves on by a period each cycle; more, and the server ran cycles without us.
    if (again)
        m_repeatedCycles.fetch_add(1, std::memory_order_relaxed);
    else if (m_servedAny && frames > 0 && frame - m_servedFrame > frames)
        m_skippedCycles.fetch_add((frame - m_servedFrame - 1) / frames, std::memory_order_relaxed);
    m_servedFrame = frame;
    m_servedAny = true;
    return again;
}

void JackEngine::writeCycleAgain(JackPort& port, void* buffer)
{
    if (!port.cycleRepeatable)
        return;
    std::size_t at = 0;
    for (const std::uint32_t length : port.cycleLengths) {
        jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, length);
        if (!data)
            return;
        std::memcpy(data, port.cycleBytes.data() + at, length);
        at += length;
    }
}

int JackEngine::process(std::uint32_t frames, void* self)
{
    auto* engine = static_cast<JackEngine*>(self);
    engine->m_inCycle.store(true);
    // PipeWire's JACK runs the callback twice in a row, both times for the same (later) cycle, when a client
    // is woken for a cycle only once the next one began: its thread held up for a period or more on a loaded
    // machine. Readers see a port buffer as the second run left it, so what the first wrote was lost unless
    // the second writes it again (seen: a request or a whole dump lost now and then). So a run for a cycle
    // already served writes the same events again and takes nothing new from the queues; a reader that took
    // them in between gets them twice, as it would a message sent again. What arrives is read in every run:
    // the second brings what the peers wrote since the first.
    const bool again = engine->servedAlready(frames);
    const Served* served = engine->m_served.load();
    bool arrived = false;
    for (JackPort* port : served->ports) {
        void* buffer = jack_port_get_buffer(port->port, frames);
        if (!buffer)
            continue;
        if (port->receives) {
            const std::uint32_t count = jack_midi_get_event_count(buffer);
            for (std::uint32_t i = 0; i < count; ++i) {
                jack_midi_event_t event;
                if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
                    continue;
                if (writeMessage(port->queue, event.buffer, static_cast<std::uint32_t>(event.size)))
                    arrived = true;
                else
                    port->dropped.fetch_add(1);
            }
            continue;
        }
        jack_midi_clear_buffer(buffer);
        if (port->closing.load())
            continue;
        if (again) {
            writeCycleAgain(*port, buffer);
            continue;
        }
        port->cycleBytes.clear();
        port->cycleLengths.clear();
        port->cycleRepeatable = true;
        const std::size_t empty = jack_midi_max_event_size(buffer);
        engine->m_maxEvent.store(empty);
        bool wrote = false;
        std::size_t framed = 0;
        while (const std::uint32_t length = nextMessage(port->queue)) {
            // A message that does not fit waits for the next cycle's empty buffer; one that does not fit
            // an empty buffer either can never go, and its sender hears of it. Nor does a cycle take more
            // than every server passes on whole (see framedSize).
            framed += framedSize(length);
            if (length > jack_midi_max_event_size(buffer) || (wrote && framed > empty)) {
                if (wrote)
                    break;
                jack_ringbuffer_read_advance(port->queue, kHeader + length);
                port->lost.fetch_add(1);
                port->consumed.fetch_add(1);
                continue;
            }
            jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, length);
            if (!data)
                break;
            jack_ringbuffer_read_advance(port->queue, kHeader);
            jack_ringbuffer_read(port->queue, reinterpret_cast<char*>(data), length);
            port->consumed.fetch_add(1);
            wrote = true;
            // Within the reserved room only: inserting there never allocates.
            if (port->cycleBytes.size() + length <= port->cycleBytes.capacity() &&
                port->cycleLengths.size() < port->cycleLengths.capacity()) {
                port->cycleBytes.insert(port->cycleBytes.end(), data, data + length);
                port->cycleLengths.push_back(length);
            } else {
                port->cycleRepeatable = false;
            }
        }
    }
    if (arrived)
        sem_post(&engine->m_arrived);
    engine->m_cycles.fetch_add(1);
    engine->m_inCycle.store(false);
    return 0;
}

// ---- The reader thread --------------------------------------------------------------------------------

void JackEngine::readUntilStopped()
{
    std::vector<std::uint8_t> message;
    std::vector<std::shared_ptr<JackPort>> inputs;
    while (!m_stopping.load()) {
        // Timed, so that bytes a cycle queued just before a port list change are not left waiting.
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 100 * 1000 * 1000;
        if (until.tv_nsec >= 1000 * 1000 * 1000) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000 * 1000 * 1000;
        }
        sem_timedwait(&m_arrived, &until);
        if (m_stopping.load())
            break;
        inputs.clear();
        {
            // A link asked for again after a loss keeps what it receives until the keeper lets it go.
            std::lock_guard<std::mutex> lock(m_mutex);
            std::lock_guard<std::mutex> notices(m_noticeMutex);
            for (const auto& port : m_ports) {
                if (port->receives && !(port->port && m_book.holds(reinterpret_cast<jack::PortKey>(port->port))))
                    inputs.push_back(port);
            }
        }
        for (const auto& port : inputs) {
            while (const std::uint32_t length = nextMessage(port->queue)) {
                message.resize(length);
                jack_ringbuffer_read_advance(port->queue, kHeader);
                jack_ringbuffer_read(port->queue, reinterpret_cast<char*>(message.data()), length);
                port->deliver(message.data(), length);
            }
        }
        inputs.clear();
    }
}

} // namespace kwmidi::detail
