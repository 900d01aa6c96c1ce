/*
 * Wraps JACK's client open and close and two callback setters, forwarding each to the library's
 * own function. jack_client_open, once the library opens a client, takes one of the counts set by
 * makeNextJackClientsDeaf; a client that takes one goes into a mutex-guarded set. For clients in
 * that set, the registration and connection callback setters return 0 without reaching the
 * library.
 */
#include "DeafJackClients.h"

#include <jack/jack.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <set>

namespace {

// Clients still to be made deaf; each successful open takes at most one.
std::atomic<int> s_toMake{0};
std::atomic<int> s_made{0};
std::atomic<int> s_opened{0};
std::mutex s_mutex;
// Guarded by s_mutex.
std::set<jack_client_t*> s_deaf;

// The JACK library's own function of that name: this program's definitions below come first.
template <typename Function> Function library(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool deaf(jack_client_t* client)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_deaf.count(client) != 0;
}

} // namespace

namespace kwtest {

void makeNextJackClientsDeaf(int count)
{
    s_toMake.store(count);
}

int deafJackClientsMade()
{
    return s_made.load();
}

int jackClientsOpened()
{
    return s_opened.load();
}

} // namespace kwtest

extern "C" {

jack_client_t* jack_client_open(const char* name, jack_options_t options, jack_status_t* status, ...)
{
    using Open = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);
    static const auto open = library<Open>("jack_client_open");
    jack_client_t* client = nullptr;
    // The server name is the one variadic argument here and must be read and passed on by hand,
    // since a va_list cannot be forwarded to a variadic function.
    if (options & JackServerName) {
        va_list arguments;
        va_start(arguments, status);
        const char* server = va_arg(arguments, const char*);
        va_end(arguments);
        client = open(name, options, status, server);
    } else {
        client = open(name, options, status);
    }
    if (!client)
        return nullptr;
    s_opened.fetch_add(1);
    int left = s_toMake.load();
    // On failure the compare-exchange reloads left. Two threads both reading 1: one stores 0, the
    // other reloads 0 and stays hearing.
    while (left > 0 && !s_toMake.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0) {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_deaf.insert(client);
        s_made.fetch_add(1);
    }
    return client;
}

int jack_client_close(jack_client_t* client)
{
    static const auto close = library<int (*)(jack_client_t*)>("jack_client_close");
    {
        // The library may hand the address out again for a later client.
        std::lock_guard<std::mutex> lock(s_mutex);
        s_deaf.erase(client);
    }
    return close(client);
}

int jack_set_port_registration_callback(jack_client_t* client, JackPortRegistrationCallback callback, void* argument)
{
    static const auto set =
        library<int (*)(jack_client_t*, JackPortRegistrationCallback, void*)>("jack_set_port_registration_callback");
    // A deaf client gets 0 as if the callback were set, and the library never sees it.
    return deaf(client) ? 0 : set(client, callback, argument);
}

int jack_set_port_connect_callback(jack_client_t* client, JackPortConnectCallback callback, void* argument)
{
    static const auto set =
        library<int (*)(jack_client_t*, JackPortConnectCallback, void*)>("jack_set_port_connect_callback");
    return deaf(client) ? 0 : set(client, callback, argument);
}

} // extern "C"
