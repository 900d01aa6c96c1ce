#pragma once

// What the MIDI server skipped or ran twice of the cycles of a test's programs (kwmidi::ServerCycles), as the
// tests print it for the run to add up: scripts/test-pipewire totals these lines.
#include "MidiSystem.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kwtest {

// A peer program's answer to "cycles" (kw_midi_peer, zelk-sim): "cycles <skipped> <repeated>"; none in any other.
inline kwmidi::ServerCycles cyclesIn(const std::string& line)
{
    unsigned long long skipped = 0;
    unsigned long long repeated = 0;
    if (std::sscanf(line.c_str(), "cycles %llu %llu", &skipped, &repeated) != 2)
        return {};
    return {skipped, repeated};
}

inline kwmidi::ServerCycles& operator+=(kwmidi::ServerCycles& sum, const kwmidi::ServerCycles& more)
{
    sum.skipped += more.skipped;
    sum.repeated += more.repeated;
    return sum;
}

// One line of the test's output, also added to the file KW_SERVER_CYCLES_LOG names where it is set (the
// PipeWire run sums them there, every round of a repeated test included).
inline void printServerCycles(const kwmidi::ServerCycles& ours, const kwmidi::ServerCycles& peers)
{
    char line[200];
    std::snprintf(line, sizeof line,
                  "server cycles: this program skipped %llu, repeated %llu; its peers skipped %llu, repeated %llu\n",
                  static_cast<unsigned long long>(ours.skipped), static_cast<unsigned long long>(ours.repeated),
                  static_cast<unsigned long long>(peers.skipped), static_cast<unsigned long long>(peers.repeated));
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (const char* log = std::getenv("KW_SERVER_CYCLES_LOG")) {
        if (std::FILE* file = std::fopen(log, "a")) {
            std::fputs(line, file);
            std::fclose(file);
        }
    }
}

} // namespace kwtest
