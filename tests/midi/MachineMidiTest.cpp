#include "MachineMidiFixture.h"

using namespace std::chrono_literals;
using namespace kwtest;

TEST_F(MachineMidi, FivePortsOfOneDeviceShareItsNameInBothLists)
{
    startPeer();
    for (const auto& list : {client->sources(), client->destinations()}) {
        int found = 0;
        for (int i = 1; i <= 5; ++i)
            found += indexOf(list, device, device + " Port" + std::to_string(i)) >= 0;
        EXPECT_EQ(found, 5) << "ports of one device came out under different device names";
        for (const auto& endpoint : list)
            EXPECT_NE(endpoint.deviceName, "kw-link") << "a port of our own connections was listed";
    }
}

#ifdef KW_ZELK_SIM
TEST_F(MachineMidi, SimulatedSynthesizerShowsItsFivePortsUnderOneDeviceAndSenses)
{
    startPeer(QStringLiteral(KW_ZELK_SIM), {"--name", QString::fromStdString(device), "--sense", "50"});
    const auto sources = client->sources();
    const auto destinations = client->destinations();
    for (int i = 1; i <= 5; ++i) {
        const std::string endpoint = device + " Port" + std::to_string(i);
        EXPECT_GE(indexOf(sources, device, endpoint), 0) << endpoint << " is not a source of " << device;
        EXPECT_GE(indexOf(destinations, device, endpoint), 0) << endpoint << " is not a destination of " << device;
    }
    std::mutex mutex;
    std::condition_variable arrived;
    bool sensed = false;
    auto input = client->connectSource(indexOf(sources, device, device + " Port1"),
                                       [&](const std::uint8_t* bytes, std::size_t length) {
                                           std::lock_guard<std::mutex> lock(mutex);
                                           sensed = sensed || std::find(bytes, bytes + length, 0xFE) != bytes + length;
                                           arrived.notify_all();
                                       });
    ASSERT_NE(input, nullptr);
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(arrived.wait_for(lock, 10s, [&] { return sensed; })) << "no active sensing came from Port1";
}
#endif

TEST_F(MachineMidi, LoopbackCarriesSysExAndActiveSensingByteForByte)
{
    startPeer();
    const int source = indexOf(client->sources(), device, device + " Port2");
    const int destination = indexOf(client->destinations(), device, device + " Port2");
    ASSERT_GE(source, 0);
    ASSERT_GE(destination, 0);

    Arrivals arrivals;
    auto input = client->connectSource(source, arrivals.callback());
    ASSERT_NE(input, nullptr);
    auto output = client->openDestination(destination);
    ASSERT_NE(output, nullptr);

    Bytes sysex{0xF0, 0x43, 0x10, 0x7F, 0x1C};
    for (int i = 0; i < 1000; ++i)
        sysex.push_back(static_cast<std::uint8_t>(i & 0x7F));
    sysex.push_back(0xF7);
    const Bytes sensing{0xFE};
    const Bytes note{0x90, 0x40, 0x7F};
    ASSERT_TRUE(output->send(sysex.data(), sysex.size()));
    ASSERT_TRUE(output->send(sensing.data(), sensing.size()));
    ASSERT_TRUE(output->send(note.data(), note.size()));

    EXPECT_TRUE(cameBack(arrivals, {sysex, sensing, note}, 10s));

    EXPECT_EQ(input->droppedMessages(), 0u);
    // A reader held up while more than the queue behind the port takes comes in: what does not fit is
    // counted, and the port carries messages again once the reader goes on.
    const bool jack = client->systemName() == "JACK";
    arrivals.hold(true);
    const auto until = std::chrono::steady_clock::now() + 120s;
    // On ALSA the peer's echoes overrun our input once they are more than its 2000 cells (some 37 a
    // message); the loss is found once our reader reads again.
    int sent = 0;
    while (input->droppedMessages() == 0 && std::chrono::steady_clock::now() < until && (jack || sent < 200)) {
        if (output->send(sysex.data(), sysex.size())) {
            ++sent;
            continue;
        }
        if (!jack)
            break;
        std::this_thread::sleep_for(1ms); // our own send queue is full: the server takes it cycle by cycle
    }
    arrivals.hold(false);
    ASSERT_TRUE(kwtest::waitUntil([&] { return input->droppedMessages() > 0; }, 30s)) << "a held reader lost nothing";
    const Bytes last{0xF0, 0x43, 0x10, 0x7F, 0x1C, 0x01, 0x07, 0xF7};
    const auto tail = [&] {
        const Bytes now = arrivals.waitFor(0, 0ms);
        return now.size() >= last.size() && std::equal(last.begin(), last.end(), now.end() - last.size());
    };
    // What the peer still had to echo may overrun our input once more (on ALSA that empties it again, the
    // message after it with it): the message is sent again until it comes through.
    const auto lastSent = std::chrono::steady_clock::now() + 60s;
    bool through = false;
    while (!through && std::chrono::steady_clock::now() < lastSent) {
        if (output->send(last.data(), last.size()))
            through = kwtest::waitUntil(tail, 2s);
        else
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(tail()) << "nothing came through after the loss";
    input.reset();
    output.reset();
}

// Positions in the system's lists move when other programs remove ports; a connection still goes to
// the port that was listed, and a port that is gone gives no connection at all.
TEST_F(MachineMidi, ConnectsToTheListedPortWhileOthersVanishAndRefusesAVanishedPort)
{
    const std::string otherDevice = device + " Other";
    startPeerIn(otherPeer, QStringLiteral(KW_MIDI_PEER), {QString::fromStdString(otherDevice)});
    startPeer();
    const std::string endpoint = device + " Port3";
    const int source = indexOf(client->sources(), device, endpoint);
    const int destination = indexOf(client->destinations(), device, endpoint);
    ASSERT_GE(source, 0);
    ASSERT_GE(destination, 0);
    ASSERT_TRUE(stopPeer(otherPeer));

    Arrivals arrivals;
    auto input = client->connectSource(source, arrivals.callback());
    ASSERT_NE(input, nullptr);
    auto output = client->openDestination(destination);
    ASSERT_NE(output, nullptr);
    // Sent at once: a connection comes back only once the server carries it.
    const Bytes sysex{0xF0, 0x43, 0x10, 0x7F, 0x1C, 0x01, 0x02, 0x03, 0xF7};
    ASSERT_TRUE(output->send(sysex.data(), sysex.size()));
    EXPECT_TRUE(cameBack(arrivals, {sysex}, 10s)) << "the bytes did not come back through the listed port";
    input.reset();
    output.reset();

    const int sourceNow = indexOf(client->sources(), device, endpoint);
    const int destinationNow = indexOf(client->destinations(), device, endpoint);
    ASSERT_GE(sourceNow, 0);
    ASSERT_GE(destinationNow, 0);
    ASSERT_TRUE(stopPeer(peer));
    EXPECT_EQ(client->connectSource(sourceNow, nullptr), nullptr) << "listened to a port that is gone";
    EXPECT_EQ(client->openDestination(destinationNow), nullptr) << "opened a port that is gone";
}

// A synthesizer switched off and on: its program ends and starts again. Our links follow it by name,
// and while it is gone a send says so. Every program is one client of the server with all its ports.
TEST_F(MachineMidi, LinksFollowTheirPeerWhenItGoesAndComesBackAndEachProgramIsOneClient)
{
    startPeer();
    const std::string endpoint = device + " Port2";
    Arrivals arrivals;
    // The owner lists and looks at its link as it is told (the editor does): a loss told under the
    // engine's lock, or after the link was made again, shows here.
    AskFromCallback asked;
    std::unique_ptr<kwmidi::InputConnection> input;
    std::unique_ptr<kwmidi::OutputConnection> output;
    std::atomic<int> inputLost{0};
    std::atomic<int> outputLost{0};
    input = client->connectSource(indexOf(client->sources(), device, endpoint), arrivals.callback(), [&] {
        ++inputLost;
        asked.ask(client, [&] { return input->isLinked(); });
    });
    output = client->openDestination(indexOf(client->destinations(), device, endpoint), [&] {
        ++outputLost;
        asked.ask(client, [&] { return output->isLinked(); });
    });
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);

    // Which client holds which port, as JACK lists them.
    const bool jack = client->systemName() == "JACK";
    QProcess lsp;
    if (jack) {
        lsp.start(QStringLiteral("jack_lsp"), {});
        ASSERT_TRUE(lsp.waitForFinished(10000));
    }
    std::map<std::string, std::vector<std::string>> portsByClient;
    for (const QByteArray& line : lsp.readAllStandardOutput().split('\n')) {
        const std::string name = line.trimmed().toStdString();
        const auto colon = name.find(':');
        if (colon != std::string::npos)
            portsByClient[name.substr(0, colon)].push_back(name.substr(colon + 1));
    }
    int peerClients = 0;
    int linkClients = 0;
    for (const auto& [clientName, ports] : portsByClient) {
        if (clientName.rfind(device, 0) == 0) {
            ++peerClients;
            EXPECT_EQ(ports.size(), 10u) << clientName << " does not hold the peer's ten ports";
        }
        if (std::any_of(ports.begin(), ports.end(), [](const std::string& p) { return p.rfind("kw-link ", 0) == 0; })) {
            ++linkClients;
            EXPECT_EQ(ports.size(), 2u) << clientName << " does not hold exactly our two links";
        }
    }
    EXPECT_TRUE(!jack || peerClients == 1) << "the peer is not one client";
    EXPECT_TRUE(!jack || linkClients == 1) << "our links are not one client";

    const Bytes first{0xF0, 0x43, 0x10, 0x7F, 0x1C, 0x01, 0x05, 0xF7};
    ASSERT_TRUE(output->send(first.data(), first.size()));
    ASSERT_TRUE(cameBack(arrivals, {first}, 10s));

    ASSERT_TRUE(stopPeer(peer));
    ASSERT_TRUE(kwtest::waitUntil([&] { return !input->isLinked() && !output->isLinked(); }, 10s))
        << "the links outlived the peer";
    EXPECT_TRUE(cameBack(arrivals, {first}, 0ms)) << "the peer's last message came again as it went";
    EXPECT_FALSE(output->send(first.data(), first.size())) << "a send to a vanished peer reported success";
    ASSERT_TRUE(kwtest::waitUntil([&] { return inputLost == 1 && outputLost == 1; }, 10s))
        << "the links' owner was not told that the peer went: " << inputLost << " " << outputLost;

    startPeer();
    ASSERT_TRUE(kwtest::waitUntil([&] { return input->isLinked() && output->isLinked(); }, 30s))
        << "the links were not made again when the peer came back";
    const Bytes second{0xF0, 0x43, 0x10, 0x7F, 0x1C, 0x01, 0x06, 0xF7};
    ASSERT_TRUE(output->send(second.data(), second.size()));
    EXPECT_TRUE(cameBack(arrivals, {first, second}, 10s)) << "nothing came back through the links made again";
    EXPECT_EQ(inputLost, 1) << "a peer that came back was reported lost";
    EXPECT_EQ(outputLost, 1);

    // Killed and started again at once: its ports may be back before anyone looked, and the loss is
    // still told, once.
    killPeer(peer);
    startPeer();
    ASSERT_TRUE(kwtest::waitUntil([&] { return inputLost == 2 && outputLost == 2; }, 10s))
        << "a quick restart went unreported: " << inputLost << " " << outputLost;
    ASSERT_TRUE(kwtest::waitUntil([&] { return input->isLinked() && output->isLinked(); }, 30s))
        << "the links were not made again after the quick restart";
    const Bytes third{0xF0, 0x43, 0x10, 0x7F, 0x1C, 0x01, 0x07, 0xF7};
    ASSERT_TRUE(output->send(third.data(), third.size()));
    EXPECT_TRUE(cameBack(arrivals, {first, second, third}, 10s)) << "nothing came back after the quick restart";

    // Killed and started again while our reader lags behind (held up in a receive callback here, as a
    // loaded machine holds it up): on ALSA the new ports get the numbers of the old ones, whose links
    // the sequencer cut. A program that lists the peer again and finds its links made sends at once, and
    // the peer hears it.
    const Bytes echoed{0xF0, 0x43, 0x10, 0x7F, 0x1C, 0x01, 0x08, 0xF7};
    arrivals.hold(true);
    ASSERT_TRUE(holdUpWithEcho(arrivals, *output, echoed));
    killPeer(peer);
    startPeer();
    std::thread release([&] {
        std::this_thread::sleep_for(100ms);
        arrivals.hold(false);
    });
    const Bytes fourth{0xF0, 0x43, 0x10, 0x7F, 0x1C, 0x01, 0x09, 0xF7};
    const bool sent = kwtest::waitUntil(
        [&] {
            return indexOf(client->destinations(), device, endpoint) >= 0 && input->isLinked() && output->isLinked() &&
                   output->send(fourth.data(), fourth.size());
        },
        30s);
    release.join();
    ASSERT_TRUE(sent) << "the links were not made again after a restart behind our reader";
    EXPECT_TRUE(cameBack(arrivals, {first, second, third, echoed, fourth}, 10s))
        << "the peer that came back behind our reader heard nothing";
    EXPECT_TRUE(kwtest::waitUntil([&] { return inputLost == 3 && outputLost == 3; }, 10s))
        << "the restart behind our reader was not told once: " << inputLost << " " << outputLost;

    EXPECT_EQ(asked.answered(), asked.asked()) << "the engine did not answer an owner asking as it was told";
    EXPECT_EQ(asked.linkedWhenTold(), 0) << "a lost link was made again before its owner was told";

    // Connections that are gone hear nothing of their peer going.
    input.reset();
    output.reset();
    ASSERT_TRUE(stopPeer(peer));
    EXPECT_FALSE(kwtest::waitUntil([&] { return inputLost != 3 || outputLost != 3; }, 1s))
        << "a connection's owner was told after the connection ended";
}

// A synthesizer's program removes a port while it runs on (on ALSA no client exit follows): links to it are
// lost and told so. Told of two losses at once, the owner closes the second connection while it hears of the
// first: the second is not told. What this process publishes is listed like any other program's, only under
// its own client's name, and it and our links go from the system when closed.
TEST_F(MachineMidi, APortClosedWhileItsProgramRunsIsLostAndOurOwnPortsAreListedAndGoWhenClosed)
{
    startPeer();
    const std::string endpoint = device + " Port3";
    Arrivals arrivals;
    AskFromCallback asked;
    std::unique_ptr<kwmidi::InputConnection> input;
    std::unique_ptr<kwmidi::OutputConnection> output;
    std::atomic<int> inputLost{0};
    std::atomic<int> outputLost{0};
    std::atomic<int> toldFirst{0}; // 1: the input, 2: the output
    std::atomic<bool> goOn{false};
    const auto holdFirst = [&](int which) {
        int none = 0;
        if (toldFirst.compare_exchange_strong(none, which))
            kwtest::waitUntil([&] { return goOn.load(); }, 30s);
    };
    input = client->connectSource(indexOf(client->sources(), device, endpoint), arrivals.callback(), [&] {
        ++inputLost;
        asked.ask(client, [&] { return input->isLinked(); });
        holdFirst(1);
    });
    output = client->openDestination(indexOf(client->destinations(), device, endpoint), [&] {
        ++outputLost;
        holdFirst(2);
    });
    ASSERT_TRUE(input && output);
    const Bytes first{0xF0, 0x7D, 0x04, 0x01, 0xF7};
    ASSERT_TRUE(output->send(first.data(), first.size()));
    ASSERT_TRUE(cameBack(arrivals, {first}, 10s));

    // Both ports go while our reader is held up, so that it hears of both at once.
    arrivals.hold(true);
    ASSERT_TRUE(holdUpWithEcho(arrivals, *output, first));
    ASSERT_EQ(ask(peer, "close 3"), "closed 3");
    arrivals.hold(false);
    ASSERT_TRUE(kwtest::waitUntil([&] { return toldFirst != 0; }, 10s))
        << "links to a port that went while its program runs were not told lost";
    if (toldFirst == 1)
        output.reset();
    else
        input.reset();
    goOn = true;
    EXPECT_TRUE(kwtest::waitUntil([&] { return (toldFirst == 1 ? inputLost : outputLost) == 1; }, 10s));
    EXPECT_FALSE(kwtest::waitUntil([&] { return (toldFirst == 1 ? outputLost : inputLost) != 0; }, 1s))
        << "a connection closed while its owner heard of another loss was told after it ended";
    EXPECT_EQ(asked.answered(), asked.asked()) << "the engine did not answer an owner asking as it was told";
    if (input) {
        EXPECT_FALSE(input->isLinked());
    }
    EXPECT_LT(indexOf(client->sources(), device, endpoint), 0) << "a port that went is still listed";
    EXPECT_GE(indexOf(client->sources(), device, device + " Port2"), 0) << "the program's other ports went too";
    input.reset();
    output.reset();

    // Our own endpoints: only under our own client's name, listed, carrying to our own links.
    const std::string me = ownDeviceName();
    EXPECT_EQ(client->createSource("KW Not " + me, "KW Own Out"), nullptr) << "a source under another name was made";
    EXPECT_EQ(client->createDestination("KW Not " + me, "KW Own In"), nullptr)
        << "a destination under another name was made";
    auto ownSource = client->createSource(me, "KW Own Out");
    auto ownDestination = client->createDestination(me, "KW Own In");
    ASSERT_TRUE(ownSource && ownDestination) << "no endpoints under our own name " << me;
    const auto ownIndex = [&](const std::vector<kwmidi::EndpointInfo>& list, const std::string& name) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].endpointName == name && list[i].deviceName.rfind(me, 0) == 0)
                return static_cast<int>(i);
        }
        return -1;
    };
    ASSERT_TRUE(kwtest::waitUntil([&] { return ownIndex(client->sources(), "KW Own Out") >= 0; }, 10s))
        << "a source this process publishes is not listed";
    ASSERT_TRUE(kwtest::waitUntil([&] { return ownIndex(client->destinations(), "KW Own In") >= 0; }, 10s))
        << "a destination this process publishes is not listed";
    Arrivals own;
    std::atomic<int> ownLost{0};
    auto loop = client->connectSource(ownIndex(client->sources(), "KW Own Out"), own.callback(), [&] { ++ownLost; });
    auto loopOut = client->openDestination(ownIndex(client->destinations(), "KW Own In"));
    ASSERT_TRUE(loop && loopOut);
    ASSERT_TRUE(ownSource->send(first));
    EXPECT_TRUE(cameBack(own, {first}, 10s)) << "our own source did not reach our own link";
    ASSERT_TRUE(loopOut->send(first.data(), first.size()));
    EXPECT_TRUE(ownDestination->waitForBytes(first.size(), 10s)) << "our own link did not reach our own destination";

    const bool alsa = client->systemName() == "ALSA sequencer";
    const auto portsOfOurs = [&](const std::string& name) {
        int count = 0;
        for (const std::string& line : sequencerClientLines(me))
            count += line.find("Port") != std::string::npos && line.find(name) != std::string::npos ? 1 : 0;
        return count;
    };
    if (alsa) {
        EXPECT_EQ(portsOfOurs("\"kw-link in "), 1) << "a closed link's port is still on the sequencer";
        EXPECT_EQ(portsOfOurs("\"kw-link out "), 1);
    }
    ownSource.reset();
    EXPECT_TRUE(kwtest::waitUntil([&] { return ownIndex(client->sources(), "KW Own Out") < 0; }, 10s))
        << "a source of ours that was closed is still listed";
    EXPECT_TRUE(kwtest::waitUntil([&] { return ownLost == 1; }, 10s)) << "a link to our own source was not told lost";
    loop.reset();
    loopOut.reset();
    ownDestination.reset();
    if (alsa) {
        EXPECT_EQ(portsOfOurs("\"kw-link in "), 0) << "a closed link's port is still on the sequencer";
        EXPECT_EQ(portsOfOurs("\"kw-link out "), 0) << "a closed link's port is still on the sequencer";
        EXPECT_EQ(portsOfOurs("\"KW Own"), 0) << "an endpoint of ours is still on the sequencer after it was closed";
    }
}

// Another program on the sequencer renames its client: its ports are listed under the new name. It tries to
// cut our links (refused on ALSA), and sends events that look like the sequencer's announcements straight to
// our announce port, telling that the synthesizer went: nobody but the System Announce port is believed.
TEST_F(MachineMidi, ARenamedClientIsListedUnderItsNewNameAndAnnouncementsOfAnotherProgramAreIgnored)
{
    if (client->systemName() != "ALSA sequencer")
        GTEST_SKIP() << "renaming a client and sending to another's port are the ALSA sequencer's";
    startPeer();
    const std::string pid = std::to_string(QCoreApplication::applicationPid());
    const std::string before = "KW Renamer " + pid;
    const std::string after = "KW Renamed " + pid;
    ASSERT_NO_FATAL_FAILURE(startAlsaProgram(before, "KW Renamer Out"));
    snd_seq_t* const other = alsaProgram;
    snd_seq_set_client_name(other, after.c_str());
    EXPECT_TRUE(kwtest::waitUntil([&] { return indexOf(client->sources(), after, "KW Renamer Out") >= 0; }, 10s))
        << "a client that renamed itself is not listed under its new name";
    EXPECT_LT(indexOf(client->sources(), before, "KW Renamer Out"), 0) << "a renamed client kept its old name";

    const std::string endpoint = device + " Port2";
    Arrivals arrivals;
    std::atomic<int> lost{0};
    auto input =
        client->connectSource(indexOf(client->sources(), device, endpoint), arrivals.callback(), [&] { ++lost; });
    auto output = client->openDestination(indexOf(client->destinations(), device, endpoint), [&] { ++lost; });
    ASSERT_TRUE(input && output);
    int ours = -1;
    int announce = -1;
    for (const std::string& line : sequencerClientLines(ownDeviceName())) {
        ours = ours < 0 ? numberAfter(line, "Client ") : ours;
        if (line.find("\"kw-link announce\"") != std::string::npos)
            announce = numberAfter(line, "Port ");
    }
    const std::vector<std::string> peerLines = sequencerClientLines(device);
    ASSERT_FALSE(peerLines.empty());
    const int peerClient = numberAfter(peerLines.front(), "Client ");
    ASSERT_TRUE(ours >= 0 && announce >= 0 && peerClient >= 0) << "our client or the peer's not found on the sequencer";
    // Sent from the program's port 1 too: the number of the System Announce port on the sequencer's own client.
    const int otherSecond =
        snd_seq_create_simple_port(other, "KW Renamer Announce", SND_SEQ_PORT_CAP_READ, SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_EQ(otherSecond, 1);
    const auto forge = [&](snd_seq_event_type_t type, int port, int from) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        ev.type = type;
        ev.data.addr.client = static_cast<unsigned char>(peerClient);
        ev.data.addr.port = static_cast<unsigned char>(port);
        snd_seq_ev_set_source(&ev, static_cast<unsigned char>(from));
        snd_seq_ev_set_dest(&ev, static_cast<unsigned char>(ours), static_cast<unsigned char>(announce));
        snd_seq_ev_set_direct(&ev);
        return snd_seq_event_output_direct(other, &ev) >= 0;
    };
    // Nor can another program cut our links, as it can on JACK: our link ports offer no subscription, and
    // the sequencer lets only the two ends of a connection cut it then.
    int linkIn = -1;
    int linkOut = -1;
    for (const std::string& line : sequencerClientLines(ownDeviceName())) {
        if (line.find("\"kw-link in ") != std::string::npos)
            linkIn = numberAfter(line, "Port ");
        if (line.find("\"kw-link out ") != std::string::npos)
            linkOut = numberAfter(line, "Port ");
    }
    int peerSource = -1;
    int peerDestination = -1;
    for (const std::string& line : peerLines) {
        if (line.find("\"" + endpoint + "\" (R") != std::string::npos)
            peerSource = numberAfter(line, "Port ");
        if (line.find("\"" + endpoint + "\" (-W") != std::string::npos)
            peerDestination = numberAfter(line, "Port ");
    }
    ASSERT_TRUE(linkIn >= 0 && linkOut >= 0 && peerSource >= 0 && peerDestination >= 0)
        << "our links or the peer's ports not found on the sequencer";
    const auto cut = [&](int senderClient, int senderPort, int destClient, int destPort) {
        snd_seq_port_subscribe_t* subscription;
        snd_seq_port_subscribe_alloca(&subscription);
        const snd_seq_addr_t sender{static_cast<unsigned char>(senderClient), static_cast<unsigned char>(senderPort)};
        const snd_seq_addr_t dest{static_cast<unsigned char>(destClient), static_cast<unsigned char>(destPort)};
        snd_seq_port_subscribe_set_sender(subscription, &sender);
        snd_seq_port_subscribe_set_dest(subscription, &dest);
        return snd_seq_unsubscribe_port(other, subscription);
    };
    EXPECT_EQ(cut(peerClient, peerSource, ours, linkIn), -EPERM) << "another program cut our input's link";
    EXPECT_EQ(cut(ours, linkOut, peerClient, peerDestination), -EPERM) << "another program cut our output's link";

    for (const int from : {alsaProgramPort, otherSecond}) {
        for (int port = 0; port <= 10; ++port)
            ASSERT_TRUE(forge(SND_SEQ_EVENT_PORT_EXIT, port, from))
                << "the sequencer refused an event to our announce port";
        ASSERT_TRUE(forge(SND_SEQ_EVENT_CLIENT_EXIT, 0, from));
    }
    // Sent after them: once its echo is here, our reader has taken them.
    const Bytes sysex{0xF0, 0x7D, 0x06, 0x01, 0xF7};
    ASSERT_TRUE(output->send(sysex.data(), sysex.size())) << "a link was dropped on another program's word";
    EXPECT_EQ(arrivals.waitFor(sysex.size(), 10s), sysex);
    EXPECT_EQ(lost, 0) << "a link was told lost by another program's word";
    EXPECT_TRUE(input->isLinked() && output->isLinked());
    EXPECT_GE(indexOf(client->sources(), device, endpoint), 0) << "the synthesizer was taken off the list";
}

// Our reader falls behind (held up in a receive callback here, as a loaded machine holds it up) while the
// synthesizer restarts and another program sends a burst larger than our input takes: the sequencer empties
// our whole input, the announcements of the restart with it. The owners of the links hear of the loss, the
// links follow the synthesizer that came back, and a listing that waited for the reader meanwhile does not
// wait for a mark that went with the rest.
TEST_F(MachineMidi, AnOverrunInputIsToldAndItsLinksFollowASynthesizerThatRestartedMeanwhile)
{
    if (client->systemName() != "ALSA sequencer")
        GTEST_SKIP() << "the input that the sequencer empties when it overruns is ALSA's";
    // What the sequencer gives our client: the input pool asked for, which the most a burst takes depends on.
    const auto inputPool = [&] {
        bool input = false;
        for (const std::string& line : sequencerClientLines(ownDeviceName())) {
            input = input || line.find("Input pool") != std::string::npos;
            if (input && line.find("Pool size") != std::string::npos)
                return std::stoi(line.substr(line.find(':') + 1));
        }
        return 0;
    };
    EXPECT_EQ(inputPool(), 2000) << "the sequencer did not give our input the pool asked for";

    startPeer();
    const std::string burster = device + " Burst";
    startPeerIn(otherPeer, QStringLiteral(KW_MIDI_PEER), {QString::fromStdString(burster)});
    const std::string endpoint = device + " Port2";
    Arrivals arrivals;
    std::atomic<int> inputLost{0};
    std::atomic<int> outputLost{0};
    auto input =
        client->connectSource(indexOf(client->sources(), device, endpoint), arrivals.callback(), [&] { ++inputLost; });
    auto output = client->openDestination(indexOf(client->destinations(), device, endpoint), [&] { ++outputLost; });
    Arrivals bursts;
    auto burstInput = client->connectSource(indexOf(client->sources(), burster, burster + " Port1"), bursts.callback());
    ASSERT_TRUE(input && output && burstInput);
    const Bytes first{0xF0, 0x7D, 0x05, 0x01, 0xF7};
    ASSERT_TRUE(output->send(first.data(), first.size()));
    ASSERT_EQ(arrivals.waitFor(first.size(), 10s), first);

    const Bytes echoed{0xF0, 0x7D, 0x05, 0x02, 0xF7};
    arrivals.hold(true);
    ASSERT_TRUE(output->send(echoed.data(), echoed.size()));
    ASSERT_TRUE(arrivals.waitUntilHeldUp(10s)) << "the echo never reached our reader";
    peer.kill();
    ASSERT_TRUE(peer.waitForFinished(10000));
    startPeer();
    // A listing from another thread waits for our reader: its mark goes to our input before the burst. It
    // waits a minute at most here, so that one waiting for a mark the overrun threw away is told apart
    // from one that a loaded machine holds up.
    kwmidi::detail::AlsaEngine::setListingCatchUp(60s);
    std::atomic<bool> listed{false};
    const auto listing = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point listedAt;
    std::thread lister([&] {
        client->destinations();
        listedAt = std::chrono::steady_clock::now();
        listed = true;
    });
    const std::string burst = ask(otherPeer, "burst 200 1000");
    ASSERT_EQ(burst.rfind("burst ", 0), 0u) << burst;
    EXPECT_LT(std::stoi(burst.substr(6)), 200) << "our input took 200 KB while our reader was held up";
    const auto released = std::chrono::steady_clock::now();
    arrivals.hold(false);

    ASSERT_TRUE(kwtest::waitUntil([&] { return inputLost == 1 && outputLost == 1; }, 10s))
        << "the overrun was not told to each link's owner once: " << inputLost << " " << outputLost;
    ASSERT_TRUE(kwtest::waitUntil([&] { return input->isLinked() && output->isLinked(); }, 30s))
        << "the links did not follow the synthesizer that restarted during the overrun";
    EXPECT_TRUE(kwtest::waitUntil([&] { return listed.load(); }, 30s))
        << "a listing waited for a mark that went with the overrun input";
    lister.join();
    kwmidi::detail::AlsaEngine::setListingCatchUp(5s);
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::printf("burst: %s of 200 taken; the listing returned %lld ms after the reader went on, %lld ms after it "
                "began\n",
                burst.substr(6).c_str(), static_cast<long long>(ms(listedAt - released)),
                static_cast<long long>(ms(listedAt - listing)));
    EXPECT_GT(input->droppedMessages(), 0u);

    const Bytes after{0xF0, 0x7D, 0x05, 0x03, 0xF7};
    ASSERT_TRUE(output->send(after.data(), after.size()));
    Bytes expected = first;
    for (const Bytes& part : {echoed, after})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(arrivals.waitFor(expected.size(), 10s), expected) << "the synthesizer that came back was not heard";
    EXPECT_EQ(inputLost, 1);

    // The other program's messages come whole again, nothing of one cut by the overrun in front of them.
    const std::size_t before = bursts.waitFor(0, 0ms).size();
    ASSERT_EQ(ask(otherPeer, "burst 1 3000"), "burst 1");
    const Bytes got = bursts.waitFor(before + 3000, 10s);
    ASSERT_EQ(got.size(), before + 3000) << "the message after the overrun did not come whole";
    EXPECT_EQ(got[before], 0xF0);
    EXPECT_EQ(got.back(), 0xF7);
}

// A program sends a long SysEx in pieces while our reader is held up, and its middle overruns our input: the
// sequencer empties it, and what had been joined of the message goes with the rest. The message's last piece,
// sent after the overrun, finishes nothing, and the next message comes alone.
TEST_F(MachineMidi, AMessageHalfJoinedWhenOurInputOverranIsNotFinishedByWhatFollows)
{
    if (client->systemName() != "ALSA sequencer")
        GTEST_SKIP() << "the input that the sequencer empties when it overruns is ALSA's";
    const std::string name = "KW Pieces " + std::to_string(QCoreApplication::applicationPid());
    ASSERT_NO_FATAL_FAILURE(startAlsaProgram(name, "KW Pieces Out"));
    Arrivals arrivals;
    std::atomic<int> lost{0};
    auto input =
        client->connectSource(indexOf(client->sources(), name, "KW Pieces Out"), arrivals.callback(), [&] { ++lost; });
    ASSERT_NE(input, nullptr);
    // To every subscriber at once, as the sequencer carries it: false when a receiver refused it.
    const auto send = [&](snd_seq_event_type_t type, Bytes sysex) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        ev.type = type;
        if (type == SND_SEQ_EVENT_SYSEX)
            snd_seq_ev_set_sysex(&ev, sysex.size(), sysex.data());
        snd_seq_ev_set_source(&ev, static_cast<unsigned char>(alsaProgramPort));
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        return snd_seq_event_output_direct(alsaProgram, &ev) >= 0;
    };
    // The message's first piece is joined; a clock between its pieces goes on at once, and our reader is held
    // up handing it on.
    arrivals.hold(true);
    ASSERT_TRUE(send(SND_SEQ_EVENT_SYSEX, {0xF0, 0x7D, 0x08, 0x01}));
    ASSERT_TRUE(send(SND_SEQ_EVENT_CLOCK, {}));
    ASSERT_TRUE(arrivals.waitUntilHeldUp(10s)) << "the clock never reached our reader";
    int sent = 0;
    while (sent < 200 && send(SND_SEQ_EVENT_SYSEX, Bytes(1000, 0x11)))
        ++sent;
    EXPECT_LT(sent, 200) << "our input took 200 KB while our reader was held up";
    arrivals.hold(false);
    ASSERT_TRUE(kwtest::waitUntil([&] { return lost == 1; }, 10s)) << "the overrun was not told";

    ASSERT_TRUE(send(SND_SEQ_EVENT_SYSEX, {0x02, 0x03, 0xF7}));
    const Bytes next{0xF0, 0x7D, 0x08, 0x02, 0xF7};
    ASSERT_TRUE(send(SND_SEQ_EVENT_SYSEX, next));
    Bytes expected{0xF8};
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_EQ(arrivals.waitFor(expected.size(), 10s), expected)
        << "the end of a message that the overrun cut was joined to its beginning";
    EXPECT_GT(input->droppedMessages(), 0u);
}
