/*
 * Keeps, in the server's order, what it told of ports and connections, and moves each of our own
 * ports' links through LinkState from those notices and from the keeper's calls (ask, madeAlready,
 * giveUp, shown, release). Every registration, departure and connection notice bumps one notice
 * counter. m_gone holds keys told gone, m_told holds the count at each key's last registration or
 * departure, and m_held holds the links that hold what they receive. The queries only read this
 * state. keepListed forgets gone keys that a listing no longer shows, and clear empties everything
 * but the counter.
 */
#include "detail/JackLogic.h"

#include <algorithm>

namespace kwmidi::detail::jack {

void NoticeBook::registered(PortKey port)
{
    // A registration under a key is a later port, so the key stops being gone, and an asked link
    // waiting on it no longer counts the earlier departure.
    m_gone.erase(port);
    // The counter is bumped before it is stored, so the first notice counts 1 and 0 stays free to
    // mean "nothing told".
    m_told[port] = ++m_notices;
    for (auto& [own, link] : m_links) {
        if (link.peer == port && link.state == LinkState::Asked)
            link.wentWhileAsked = false;
    }
}

void NoticeBook::lose(Link& link)
{
    link.state = LinkState::Cut;
    // The loss dates from when the peer's program began to go, if that was seen. For example,
    // another port of the peer's client departs at count 5 and the peer itself at 7: lostAt is 5.
    link.lostAt = link.goingSince ? link.goingSince : m_notices;
}

void NoticeBook::departed(PortKey port, const std::string& client)
{
    m_gone.insert(port);
    m_told[port] = ++m_notices;
    for (auto& [own, link] : m_links) {
        // Only the first departure of a port of the made link's peer client is kept. An empty
        // client name never matches, because a link asked without one also stores an empty
        // peerClient.
        if (link.state == LinkState::Made && !client.empty() && client == link.peerClient && !link.goingSince)
            link.goingSince = m_notices;
        if (link.peer != port)
            continue;
        // A made link's peer went (the server cuts its connections first, but a link does not wait for that).
        // One only asked for keeps waiting: the departure may be of an earlier port under the key, sent before
        // the server took the request, and a made notice for a port told gone is refused.
        if (link.state == LinkState::Made)
            lose(link);
        else if (link.state == LinkState::Asked)
            link.wentWhileAsked = true;
        else if (link.state == LinkState::Dropped)
            link.state = LinkState::None;
    }
}

void NoticeBook::connection(PortKey a, PortKey b, bool made)
{
    // Connection notices count as well, although they leave m_told untouched.
    ++m_notices;
    // The server may name the two ports in either order, so each key is tried as the owner with
    // the other as its peer.
    for (const auto& [own, other] : {std::pair{a, b}, std::pair{b, a}}) {
        const auto found = m_links.find(own);
        if (found == m_links.end() || found->second.peer != other)
            continue;
        Link& link = found->second;
        if (made && link.state == LinkState::Asked) {
            // Clearing shown makes the graph's next showing count afresh, so linked waits its two
            // cycles from then.
            link.state = m_gone.count(other) ? LinkState::Refused : LinkState::Made;
            link.shown = false;
        } else if (!made && link.state == LinkState::Made) {
            lose(link);
        } else if (!made && link.state == LinkState::Dropped) {
            // The cut of a connection given up is the last that will be told of it.
            link.state = LinkState::None;
        }
        // A cut told while a link only asked is of an earlier connection between the same keys.
    }
}

void NoticeBook::ask(PortKey own, PortKey peer, bool hold, const std::string& peerClient)
{
    // Replaces whatever the port held, including a lost link's lostAt and goingSince, so only
    // notices from now on bear on the new request.
    m_links[own] = Link{peer, LinkState::Asked, false, 0, peerClient, false, 0, 0};
    if (hold)
        m_held.insert(own);
    else
        m_held.erase(own);
}

std::vector<PortKey> NoticeBook::releasable() const
{
    std::vector<PortKey> made;
    // Held ports whose link was erased read as None here and are left out.
    for (const PortKey own : m_held) {
        if (state(own) == LinkState::Made)
            made.push_back(own);
    }
    return made;
}

void NoticeBook::madeAlready(PortKey own)
{
    const auto found = m_links.find(own);
    if (found != m_links.end() && found->second.state == LinkState::Asked)
        found->second.state = m_gone.count(found->second.peer) ? LinkState::Refused : LinkState::Made;
}

bool NoticeBook::peerWentWhileAsked(PortKey own) const
{
    const auto found = m_links.find(own);
    return found != m_links.end() && found->second.state == LinkState::Asked && found->second.wentWhileAsked;
}

void NoticeBook::giveUp(PortKey own, bool nothingMoreTold)
{
    const auto found = m_links.find(own);
    if (found == m_links.end())
        return;
    const LinkState state = found->second.state;
    // A link with nothing more to come is erased. Any other link stays as Dropped, so that a later
    // cut notice or peer departure still finds it and settles it to None. m_held is not touched
    // here.
    if (nothingMoreTold || state == LinkState::None || state == LinkState::Cut || state == LinkState::Refused) {
        m_links.erase(found);
        return;
    }
    found->second.state = LinkState::Dropped;
    found->second.shown = false;
}

void NoticeBook::shown(PortKey own, std::uint64_t cycle)
{
    const auto found = m_links.find(own);
    // Only the first showing of a made link is recorded; later calls keep the earlier shownAt.
    if (found != m_links.end() && found->second.state == LinkState::Made && !found->second.shown) {
        found->second.shown = true;
        found->second.shownAt = cycle;
    }
}

bool NoticeBook::anyComing(std::uint64_t cycle) const
{
    return std::any_of(m_links.begin(), m_links.end(), [&](const auto& entry) {
        const Link& link = entry.second;
        // A made link that is not shown yet does not count as coming here.
        return link.state == LinkState::Asked ||
               (link.state == LinkState::Made && link.shown && !linked(entry.first, cycle));
    });
}

LinkState NoticeBook::state(PortKey own) const
{
    const auto found = m_links.find(own);
    return found == m_links.end() ? LinkState::None : found->second.state;
}

bool NoticeBook::wants(PortKey own, PortKey other) const
{
    const auto found = m_links.find(own);
    return found != m_links.end() && found->second.peer == other &&
           (found->second.state == LinkState::Asked || found->second.state == LinkState::Made);
}

std::uint64_t NoticeBook::lostAt(PortKey own) const
{
    const auto found = m_links.find(own);
    return found == m_links.end() ? 0 : found->second.lostAt;
}

bool NoticeBook::peerGoing(PortKey own) const
{
    const auto found = m_links.find(own);
    return found != m_links.end() && found->second.goingSince != 0;
}

bool NoticeBook::linked(PortKey own, std::uint64_t cycle) const
{
    const auto found = m_links.find(own);
    return found != m_links.end() && found->second.state == LinkState::Made && found->second.shown &&
           cycle >= found->second.shownAt + 2;
}

bool NoticeBook::settled(PortKey own) const
{
    return state(own) == LinkState::None;
}

bool NoticeBook::toldGone(PortKey port) const
{
    return m_gone.count(port) != 0;
}

std::uint64_t NoticeBook::lastTold(PortKey port) const
{
    const auto found = m_told.find(port);
    return found == m_told.end() ? 0 : found->second;
}

void NoticeBook::keepListed(const std::set<PortKey>& listed)
{
    // A port told registered may be listed only later; one told gone and no longer listed is forgotten.
    for (auto told = m_told.begin(); told != m_told.end();)
        told = listed.count(told->first) || !m_gone.count(told->first) ? std::next(told) : m_told.erase(told);
    // After the pass above, a key kept in m_gone but absent from the listing survives only while
    // an asked link names it.
    for (auto gone = m_gone.begin(); gone != m_gone.end();) {
        // A link that asked for the port still needs to know it went, to refuse a made notice for it.
        const bool asked = std::any_of(m_links.begin(), m_links.end(), [&](const auto& entry) {
            return entry.second.peer == *gone && entry.second.state == LinkState::Asked;
        });
        // erase returns the next iterator, so the loop advances in both branches.
        if (listed.count(*gone) || asked)
            ++gone;
        else
            gone = m_gone.erase(gone);
    }
}

void NoticeBook::clear()
{
    m_links.clear();
    m_gone.clear();
    m_held.clear();
    // m_notices is not reset, so counts keep growing across a clear and stay above any value read
    // before it.
    m_told.clear();
}

} // namespace kwmidi::detail::jack
