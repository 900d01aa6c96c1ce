#include "detail/JackLogic.h"

#include <gtest/gtest.h>

using namespace kwmidi::detail::jack;

namespace {

// Keys as jackd hands them out: port slots, used again for later ports.
constexpr PortKey kLinkIn = 15;  // ours
constexpr PortKey kLinkOut = 16; // ours
constexpr PortKey kPeerOut = 6;  // the synthesizer's source, then its successor's under the same key
constexpr PortKey kPeerIn = 11;  // the synthesizer's destination
constexpr PortKey kOther = 9;    // another port of the synthesizer's, then a newcomer's

} // namespace

// The synthesizer dies and comes back at once while our notification thread runs behind: the keeper, woken by
// the cut, has told the loss and asked for the successor's port (listed already, under the old key) before the
// old port's departures are told. Those departures hide the old port while the lists show it, and never the
// successor: the link is made once, with no second loss.
TEST(JackNotices, ALateDepartureNeverFallsOnTheSuccessorOfItsKeyOrANewcomerInIt)
{
    NoticeBook book;
    book.ask(kLinkIn, kPeerOut);
    book.connection(kPeerOut, kLinkIn, true);
    EXPECT_EQ(book.state(kLinkIn), LinkState::Made);
    EXPECT_FALSE(book.linked(kLinkIn, 40)) << "linked before the graph ran the connection";
    book.shown(kLinkIn, 40);
    // PipeWire's JACK shows a connection before it carries: a whole cycle of ours runs it first.
    EXPECT_FALSE(book.linked(kLinkIn, 41)) << "linked before a whole cycle of ours ran the connection shown";
    ASSERT_TRUE(book.linked(kLinkIn, 42));

    // jackd puts a dying program away: it cuts its connections, tells its ports gone while it still lists them
    // (for seconds on a busy machine), then frees them and tells them gone again.
    book.connection(kPeerOut, kLinkIn, false);
    EXPECT_EQ(book.state(kLinkIn), LinkState::Cut);
    EXPECT_FALSE(book.linked(kLinkIn, 50)) << "the owner saw a cut link as linked";
    book.giveUp(kLinkIn); // the keeper told the loss
    book.departed(kPeerOut);
    book.keepListed({kPeerOut, kOther});
    EXPECT_TRUE(book.toldGone(kPeerOut)) << "a port told gone was shown while the lists still show it";
    book.departed(kPeerOut);
    book.keepListed({kOther});
    EXPECT_FALSE(book.toldGone(kPeerOut)) << "a port out of the lists stayed told gone";

    // The successor registers under the same key and the keeper, ahead of the notices, asks for it; what the
    // server sent before is told only now: the port told gone under the key, then another one in the slot of
    // a port the old program closed last (a newcomer there), then the successor, then the connection.
    book.ask(kLinkIn, kPeerOut);
    book.departed(kPeerOut);
    book.departed(kOther);
    EXPECT_EQ(book.state(kLinkIn), LinkState::Asked) << "a departure sent before the request ended the link";
    EXPECT_TRUE(book.toldGone(kOther));
    book.registered(kOther);
    EXPECT_FALSE(book.toldGone(kOther)) << "the newcomer in a freed slot stayed hidden once told registered";
    book.registered(kPeerOut);
    EXPECT_FALSE(book.toldGone(kPeerOut)) << "the successor was hidden by its predecessor's departure";
    book.connection(kPeerOut, kLinkIn, true);
    book.shown(kLinkIn, 60);
    EXPECT_TRUE(book.linked(kLinkIn, 62)) << "the link to the successor was not made";

    // Its departure now is the successor's own: the link is lost, once.
    book.departed(kPeerOut);
    EXPECT_EQ(book.state(kLinkIn), LinkState::Cut);
}

// The synthesizer restarts while our notification thread runs behind: the keeper, woken by the cut of one of
// its two links, tells that loss and asks for the successor; the cut of the other comes later. What the
// successor writes through the first waits until the keeper, at a look where that link is made, has the
// other's loss to tell too, and has the other made again: the owner answers through it.
TEST(JackNotices, WhatComesBackThroughOneLinkWaitsForTheLossesOfTheOthersAndForThemToBeMadeAgain)
{
    NoticeBook book;
    book.ask(kLinkIn, kPeerOut, true);
    book.ask(kLinkOut, kPeerIn);
    book.connection(kPeerOut, kLinkIn, true);
    EXPECT_TRUE(book.anyComing(10));
    book.connection(kLinkOut, kPeerIn, true);
    EXPECT_FALSE(book.holds(kLinkOut)) << "a link opened by its owner held what it receives";
    EXPECT_FALSE(book.anyComing(10));
    ASSERT_EQ(book.releasable(), std::vector<PortKey>{kLinkIn});
    book.release(kLinkIn);

    book.connection(kPeerOut, kLinkIn, false);
    book.giveUp(kLinkIn);
    book.ask(kLinkIn, kPeerOut, true);
    EXPECT_TRUE(book.holds(kLinkIn));
    EXPECT_TRUE(book.releasable().empty()) << "a link let go what it received before it was made";
    book.connection(kLinkOut, kPeerIn, false);
    book.connection(kPeerOut, kLinkIn, true);
    ASSERT_EQ(book.releasable(), std::vector<PortKey>{kLinkIn});
    EXPECT_EQ(book.state(kLinkOut), LinkState::Cut) << "made before the other link's loss was in the book";
    book.giveUp(kLinkOut);
    book.ask(kLinkOut, kPeerIn);
    EXPECT_TRUE(book.anyComing(20)) << "released while the other link was asked for again";
    book.connection(kLinkOut, kPeerIn, true);
    book.shown(kLinkOut, 20);
    EXPECT_TRUE(book.anyComing(21)) << "released while the other link was shown but did not carry yet";
    EXPECT_FALSE(book.anyComing(22));
    book.release(kLinkIn);
    EXPECT_FALSE(book.holds(kLinkIn));
}

// A link told made, but not yet run by the graph, whose peer goes is lost like any other; one the server
// tells made only after its peer was told gone is no link. A port given up keeps what may still be told of
// its connection from the next link it carries.
TEST(JackNotices, AnUnshownLinkIsLostARequestForAGonePortIsRefusedAndLateNoticesFallOnNoLink)
{
    NoticeBook book;
    book.ask(kLinkOut, kPeerIn);
    book.connection(kLinkOut, kPeerIn, true);
    ASSERT_EQ(book.state(kLinkOut), LinkState::Made);
    book.connection(kLinkOut, kPeerIn, false);
    EXPECT_EQ(book.state(kLinkOut), LinkState::Cut) << "a made link cut before the graph ran it was not lost";
    book.departed(kPeerIn);
    book.registered(kPeerIn);
    EXPECT_EQ(book.state(kLinkOut), LinkState::Cut) << "a made link whose peer restarted before the graph ran it "
                                                       "was not lost";
    book.giveUp(kLinkOut);

    // Asked for a port whose program is going: told gone before the server took the request.
    book.ask(kLinkOut, kPeerIn);
    book.departed(kPeerIn);
    book.keepListed({});
    EXPECT_TRUE(book.toldGone(kPeerIn)) << "forgot a departure a request still needs";
    book.connection(kLinkOut, kPeerIn, true);
    EXPECT_EQ(book.state(kLinkOut), LinkState::Refused);
    EXPECT_FALSE(book.linked(kLinkOut, 100));
    book.giveUp(kLinkOut);
    book.keepListed({});
    EXPECT_FALSE(book.anyToldGone());

    // The server already had the connection: it counts as made, as one the server tells of.
    book.ask(kLinkOut, kPeerIn);
    book.madeAlready(kLinkOut);
    EXPECT_EQ(book.state(kLinkOut), LinkState::Made);

    // The link closes while its cut is still to come: the port waits before it carries another link, and the
    // cut, when told, is no link's.
    book.giveUp(kLinkOut);
    EXPECT_FALSE(book.settled(kLinkOut)) << "a port was free for a new link before its old connection was told cut";
    book.connection(kLinkOut, kPeerIn, false);
    EXPECT_TRUE(book.settled(kLinkOut));
    // A request the server refused at once leaves nothing to be told.
    book.ask(kLinkIn, kPeerOut);
    book.giveUp(kLinkIn, true);
    EXPECT_TRUE(book.settled(kLinkIn));

    // The server went: nothing it told stands.
    book.ask(kLinkIn, kPeerOut);
    book.departed(kOther);
    book.clear();
    EXPECT_EQ(book.state(kLinkIn), LinkState::None);
    EXPECT_FALSE(book.toldGone(kOther));
}

// What the server told last of a key tells a port from an earlier one of the same name and key: a program that
// ended and started again between two listings shows the same names, on jackd even the same port slots. A port
// listed before this client came was told nothing; a port told gone that no listing shows is forgotten, and a
// later one under its key counted anew, never with a count used before.
TEST(JackNotices, APortToldOfSinceTheLastListingIsAnotherThoughItHasTheNameAndKeyOfTheLast)
{
    NoticeBook book;
    EXPECT_EQ(book.lastTold(kPeerOut), 0u);
    book.departed(kPeerOut);
    const std::uint64_t gone = book.lastTold(kPeerOut);
    EXPECT_NE(gone, 0u);
    book.registered(kPeerOut);
    const std::uint64_t successor = book.lastTold(kPeerOut);
    EXPECT_GT(successor, gone) << "the successor under the key looks like the port that went";
    book.registered(kOther); // told before any listing shows it
    book.departed(kPeerOut);
    book.keepListed({});
    EXPECT_EQ(book.lastTold(kPeerOut), 0u) << "kept what was told of a port gone from the lists";
    EXPECT_NE(book.lastTold(kOther), 0u) << "forgot a port told registered before a listing showed it";
    book.registered(kPeerOut);
    EXPECT_GT(book.lastTold(kPeerOut), successor) << "a count was used twice";
    book.clear();
    book.registered(kPeerOut);
    EXPECT_GT(book.lastTold(kPeerOut), successor) << "a count was used again after the server went";
}

// A link lost its peer where the peer's program began to go: a unit switched on again after that is taken,
// though the cut of the link itself was told after its ports came (PipeWire's JACK takes a program's ports away
// one by one, and the next may register meanwhile); a unit whose port was told before is not. A cut alone,
// with the peer's program staying, leaves the port whose connection it was.
TEST(JackNotices, ALinkLostItsPeerWhereThePeersProgramBeganToGo)
{
    NoticeBook book;
    book.registered(kOther); // a second unit of the name, there before
    book.ask(kLinkIn, kPeerOut, false, "KW Peer");
    book.connection(kPeerOut, kLinkIn, true);
    book.departed(kPeerIn, "KW Peer"); // the unit's destination goes first
    EXPECT_TRUE(book.peerGoing(kLinkIn));
    book.registered(kLinkOut); // a port of the unit switched on again, under a key that came free
    book.connection(kPeerOut, kLinkIn, false);
    ASSERT_EQ(book.state(kLinkIn), LinkState::Cut);
    EXPECT_LT(book.lostAt(kLinkIn), book.lastTold(kLinkOut)) << "a port of the unit that came back counts as there";
    EXPECT_GT(book.lostAt(kLinkIn), book.lastTold(kOther)) << "a unit that was there counts as come after the loss";
    book.giveUp(kLinkIn);

    book.ask(kLinkIn, kOther, false, "KW Peer-02");
    book.connection(kOther, kLinkIn, true);
    book.connection(kOther, kLinkIn, false);
    EXPECT_FALSE(book.peerGoing(kLinkIn)) << "a cut alone was taken for the peer going";
    EXPECT_EQ(book.state(kLinkIn), LinkState::Cut);
}

// A request for a port whose program is going: its departure is told before the server tells the connection,
// and PipeWire's JACK tells nothing more. Once the lists no longer show it, the request is given up for good and
// the link port is free for the next link at once: nothing waits for a notice that never comes. A departure
// followed by a registration under the key was an earlier port's: the request still stands.
TEST(JackNotices, ARequestWhosePortWentLeavesNothingToWaitFor)
{
    NoticeBook book;
    book.ask(kLinkOut, kPeerIn);
    book.departed(kPeerIn);
    EXPECT_EQ(book.state(kLinkOut), LinkState::Asked);
    EXPECT_TRUE(book.peerWentWhileAsked(kLinkOut));
    book.giveUp(kLinkOut, true);
    EXPECT_TRUE(book.settled(kLinkOut)) << "the port waits for a notice of a request whose port went";
    EXPECT_FALSE(book.anyComing(0));

    book.ask(kLinkOut, kPeerIn);
    book.departed(kPeerIn);
    book.registered(kPeerIn);
    EXPECT_FALSE(book.peerWentWhileAsked(kLinkOut)) << "the successor asked for was taken for gone";
    book.connection(kLinkOut, kPeerIn, true);
    EXPECT_EQ(book.state(kLinkOut), LinkState::Made);
}
