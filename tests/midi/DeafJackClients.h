#pragma once

// This test program stands in for PipeWire's JACK at its rarest: a client it opens while some are still to be made
// deaf is told nothing at all (its registration and connection callbacks are never set), while its cycles, lists
// and requests work, as one such client of PipeWire's is now and then. Every other call goes to the JACK library
// as it is. Any thread.
namespace kwtest {

// The next count JACK clients this program opens are told nothing.
void makeNextJackClientsDeaf(int count);
// How many clients were made deaf, and how many were opened, since the program started.
int deafJackClientsMade();
int jackClientsOpened();

} // namespace kwtest
