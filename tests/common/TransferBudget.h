#pragma once

#include "MachinePace.h"

#include <chrono>
#include <string>

namespace kwtest {

// What a transfer between the editor and zelk-sim over the machine's MIDI system needs, from which the tests
// across programs size its budget and bound the messages the editor may ask for again: each exchange (a
// request and its dump, a dump and its acknowledge) takes three process cycles of a JACK server (the message
// out, zelk-sim's answer out, the answer in: 64 ms at 1,024 frames and 48 kHz, on jackd and PipeWire's JACK
// alike) and next to nothing on the ALSA sequencer; and the server itself loses whole messages at its own
// rate, each of which costs the editor its answer time before it asks again. Any thread.
class TransferBudget
{
public:
    enum class Server
    {
        AlsaSequencer,
        Jackd,
        PipeWireJack,
    };

    // Measured on this project's machines (8 cores, Debian 12), per 1,000 exchanges; a test that asks again
    // more often than these explain fails, so that messages the product loses itself still fail it.
    // - jackd runs every client in every cycle and waits for a late one: none lost in 13,000 exchanges, idle,
    //   busy and with the whole machine held up for 30 ms every 2 s; taken as the 3 in 13,000 that such a run
    //   still allows.
    // - PipeWire's JACK (0.3.65) skips a client's cycle when the machine holds the client up for a period or
    //   more, and what was written in the port buffers for it is lost: worst seen, 17 in 3,000 at 256 frames
    //   with the machine held up every 2 s (at 1,024 frames: none in 2,000 idle, 4 in 6,000 held up).
    // - The ALSA sequencer loses no message without telling (an overrun is told as a lost link): as jackd.
    static constexpr double kJackdLossesPerThousand = 3.0 / 13.0;
    static constexpr double kPipeWireLossesPerThousand = 17.0 / 3.0;
    static constexpr double kAlsaLossesPerThousand = kJackdLossesPerThousand;
    static constexpr int kCyclesPerExchange = 3;
    // The exchanges of a whole receive (a request for each of the 50 templates of the stored bank and of the
    // edit buffer, and for the bank edit flag and the current template number, each answered) and of a whole
    // send (a dump of each of those templates, each acknowledged).
    static constexpr int kReceiveExchanges = 102;
    static constexpr int kSendExchanges = 100;
    // What an exchange takes on an idle machine where no cycle paces it (the ALSA sequencer): zelk-sim's and the
    // editor's threads woken in turn, as a guest kernel on an idle machine shows.
    static constexpr std::chrono::milliseconds kUnpacedExchange{5};
    // 1,024 frames at 48 kHz.
    static constexpr double kDefaultPeriodMs = 1024 * 1000.0 / 48000;

    // The server named by the MIDI client's system name ("JACK", "ALSA sequencer"); a JACK server is asked for
    // its period and what it is.
    static TransferBudget forSystem(const std::string& systemName);

    Server server() const { return m_server; }
    // One process cycle of the JACK server; 0 on the ALSA sequencer.
    double periodMs() const { return m_periodMs; }
    std::chrono::milliseconds exchange() const;
    // The most messages a transfer of that many exchanges may ask for again: the fewest that the server's loss
    // rate exceeds in fewer than one transfer in 1,000.
    int allowedAskedAgain(int exchanges) const;
    // A whole transfer of that many exchanges, with the messages it may ask for again costing askedAgainMs each,
    // stretched by the machine's pace where it was sized on an idle machine.
    int budgetMs(int exchanges, int askedAgainMs, const MachinePace& pace) const;
    std::string describe() const;

private:
    Server m_server = Server::AlsaSequencer;
    double m_periodMs = 0;
};

} // namespace kwtest
