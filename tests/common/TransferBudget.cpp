#include "TransferBudget.h"

#include <jack/jack.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace kwtest {

TransferBudget TransferBudget::forSystem(const std::string& systemName)
{
    TransferBudget budget;
    if (systemName != "JACK")
        return budget;
    budget.m_server = Server::Jackd;
    // A client of its own for a moment: the MIDI layer keeps the server's figures to itself. A busy server may
    // turn a client away now and then; one it never lets in leaves the default period of both servers, so that
    // no budget is sized from nothing.
    budget.m_periodMs = kDefaultPeriodMs;
    for (int attempt = 0; attempt < 20; ++attempt) {
        jack_status_t status{};
        if (jack_client_t* client = jack_client_open("kw-transfer-budget", JackNoStartServer, &status)) {
            const jack_nframes_t rate = jack_get_sample_rate(client);
            if (rate > 0)
                budget.m_periodMs = 1000.0 * jack_get_buffer_size(client) / rate;
            jack_client_close(client);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const char* version = jack_get_version_string();
    if (version && std::strstr(version, "PipeWire"))
        budget.m_server = Server::PipeWireJack;
    return budget;
}

std::chrono::milliseconds TransferBudget::exchange() const
{
    const auto paced = std::chrono::milliseconds(static_cast<long>(std::ceil(kCyclesPerExchange * m_periodMs)));
    return std::max(paced, kUnpacedExchange);
}

int TransferBudget::allowedAskedAgain(int exchanges) const
{
    const double perThousand = m_server == Server::PipeWireJack ? kPipeWireLossesPerThousand
                               : m_server == Server::Jackd      ? kJackdLossesPerThousand
                                                                : kAlsaLossesPerThousand;
    // The losses of a transfer are a Poisson count: the tail beyond k is what is left of 1 after the terms up to
    // k.
    const double mean = exchanges * perThousand / 1000.0;
    double term = std::exp(-mean);
    double upTo = term;
    int k = 0;
    while (1.0 - upTo >= 1.0 / 1000.0) {
        ++k;
        term *= mean / k;
        upTo += term;
    }
    return k;
}

int TransferBudget::budgetMs(int exchanges, int askedAgainMs, const MachinePace& pace) const
{
    const int exchangeMs = static_cast<int>(exchange().count());
    return pace.stretchMs(exchanges * exchangeMs) +
           allowedAskedAgain(exchanges) * (askedAgainMs + pace.stretchMs(exchangeMs));
}

std::string TransferBudget::describe() const
{
    const char* name = m_server == Server::PipeWireJack ? "PipeWire's JACK"
                       : m_server == Server::Jackd      ? "jackd"
                                                        : "the ALSA sequencer";
    char text[160];
    std::snprintf(text, sizeof text, "%s, period %.2f ms, an exchange %lld ms", name, m_periodMs,
                  static_cast<long long>(exchange().count()));
    return text;
}

} // namespace kwtest
