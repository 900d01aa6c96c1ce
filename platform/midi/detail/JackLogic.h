#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// What the JACK backend decides from what the server tells it, kept apart from libjack so that it runs (and is
// tested) without a server: which ports were told gone, and where each link of ours stands.
namespace kwmidi::detail::jack {

// A port as JACK's client library hands it out (jack_port_t*): a slot on jackd, an object on PipeWire's JACK.
// Both are handed out again for later ports, so a key names one port only together with the order in which
// the server told of ports: a departure names the port that held the key when the server sent it.
using PortKey = std::uintptr_t;

// Where a link port of ours stands with the connection it asked for, as far as the server has told.
enum class LinkState
{
    None,    // nothing asked for, or nothing more to be told of what was
    Asked,   // asked for; the server has not told of it yet
    Made,    // told made to a port that was not told gone before
    Cut,     // made, then told cut or its peer told gone: a loss for the keeper to tell
    Refused, // told made only after its peer was told gone: that is no link
    Dropped, // given up while the server may still tell of it: what it tells is no link's
};

// What JACK's server told this client of ports and connections, in the order it told it, and the links of ours
// it bears on. The notification thread tells what the server said; the link keeper asks for connections and
// reads where they stand. A port told gone stays gone until a port is told registered under its key (a later
// port: the server told of the departure first), or no listing shows its key: the departure can come while the
// lists still show the very port (PipeWire's JACK until the notification returns; jackd while it puts away the
// ports of a program that died), or only after a later port took its key (jackd, when our notification thread
// runs behind). So a departure hides the port it was sent for, never a successor, whatever the clock says.
// Free of threads: one engine's, under its notice lock.
class NoticeBook
{
public:
    // What the server told, in its order; each notice counts (see lastTold, lostAt). A departure names the
    // port's client where it can.
    void registered(PortKey port);
    void departed(PortKey port, const std::string& client = {});
    void connection(PortKey a, PortKey b, bool made);

    // Before asking the server to connect own to peer: only what is told after this is of the new connection.
    // A link asked for again after a loss holds what it receives (hold): the peer that came back may write
    // before this client has heard of every loss the server told before the new connection, and its owner
    // hears of those first (see releasable).
    void ask(PortKey own, PortKey peer, bool hold = false, const std::string& peerClient = {});
    // The server answered that the connection asked for exists already: it tells of no change, so it counts
    // as made now.
    void madeAlready(PortKey own);
    // The link no longer wants what it asked for: the server refused it, or the port asked for went and is out
    // of the lists (nothing more will be told of the request: see peerWentWhileAsked); or the link goes or gives
    // up (what is told later of that connection is no link's).
    void giveUp(PortKey own, bool nothingMoreTold = false);
    // A departure under the key asked for was told while the link waited for the server to tell the connection
    // made, and no registration under it since: the departure of an earlier port under the key, or of the very
    // port asked for. jackd tells of a connection before the departure of its port; PipeWire's JACK takes a
    // request for a port of a program that is going and tells nothing at all. So once the lists no longer show
    // the port asked for under its key, nothing more will be told of the request.
    bool peerWentWhileAsked(PortKey own) const;
    // The graph the server runs shows the made connection, at that count of our process cycles (see linked).
    void shown(PortKey own, std::uint64_t cycle);

    LinkState state(PortKey own) const;
    // The connection between own and other is the one own's link asked for (whether made yet or not). Any other
    // connection of a link port is no link's: one given up that the server made after all, or one another program
    // made; it carries what it should not.
    bool wants(PortKey own, PortKey other) const;
    // Where a link lost its peer, on the count of notices: when the peer's program began to go (the first
    // departure of a port of its client told while the link was made), or else when the loss itself was told.
    // A port told registered after it came after the loss (see lastTold). 0 for a link not lost.
    std::uint64_t lostAt(PortKey own) const;
    // The link's peer is a port of a program that began to go while it was made: a listing that still shows
    // the port shows one that is going, not one whose connection alone was cut.
    bool peerGoing(PortKey own) const;
    // Made, shown one whole process cycle of ours before this count, and neither cut nor gone since: the link
    // carries messages. PipeWire's JACK tells a connection made, and shows it, before it carries: a message
    // written in the next cycle was lost now and then, in either direction (about 1 in 340 under load); none
    // once a whole cycle had run after it showed. A cycle running when the graph was looked at may have begun
    // before, so it takes two counts.
    bool linked(PortKey own, std::uint64_t cycle) const;
    // Nothing of an earlier connection is still to be told: the port may carry another link.
    bool settled(PortKey own) const;

    // What own receives waits (see ask).
    bool holds(PortKey own) const { return m_held.count(own) != 0; }
    // The links holding what they receive that are made now. The server tells in order, so every loss it told
    // before their connections is in the book already: once the keeper has told those, and no link is still
    // asked for or about to carry (see anyComing), it releases these.
    std::vector<PortKey> releasable() const;
    // A link is asked for, or made and shown but not carrying yet at this count of cycles (see linked): an owner
    // answering what it heard through another link would be answering into it.
    bool anyComing(std::uint64_t cycle) const;
    void release(PortKey own) { m_held.erase(own); }

    bool toldGone(PortKey port) const;
    bool anyToldGone() const { return !m_gone.empty(); }
    // When the server last told of the port under the key (registered or gone), on the book's count of notices,
    // which only grows; 0 when it told nothing of it (a port there before this client came, or one whose
    // registration is still to be told). Two ports listed one after the other under one name and one key are one
    // port only if this stayed the same: a program that ended and started again between two listings may show
    // its ports under the names, and even the keys, of the last ones.
    std::uint64_t lastTold(PortKey port) const;
    // A listing showed these keys: a port told gone that it does not show is out of the lists for good, and a
    // later one under its key will be told registered; what was told of it is forgotten.
    void keepListed(const std::set<PortKey>& listed);

    // The server went: nothing it told stands.
    void clear();

private:
    struct Link
    {
        PortKey peer = 0;
        LinkState state = LinkState::None;
        bool shown = false;
        std::uint64_t shownAt = 0; // our process cycles counted when it was first shown
        std::string peerClient;
        bool wentWhileAsked = false;
        std::uint64_t goingSince = 0;
        std::uint64_t lostAt = 0;
    };
    void lose(Link& link);
    std::map<PortKey, Link> m_links; // by own port
    std::set<PortKey> m_gone;
    std::set<PortKey> m_held;
    std::map<PortKey, std::uint64_t> m_told; // see lastTold
    std::uint64_t m_notices = 0;
};

} // namespace kwmidi::detail::jack
