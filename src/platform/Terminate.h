#pragma once
#include <functional>
#include <stdexcept>

// "The program ends": every place that ends the program goes through here. The cleanups
// (closing the database and the station links) run first, then the handler. The real
// handler leaves the process; tests install one that throws ProgramTerminated instead.
namespace Terminate {

struct ProgramTerminated : std::runtime_error {
    explicit ProgramTerminated(int c) : std::runtime_error("program terminated"), code(c) {}
    int code;
};

using Handler = std::function<void(int exitCode)>;

// Registers a cleanup; returns an id for removeCleanup. Cleanups run in reverse order.
int addCleanup(std::function<void()> cleanup);
void removeCleanup(int id);

// Runs the cleanups and the handler. Never returns: if a handler returns, ProgramTerminated is thrown.
[[noreturn]] void End(int exitCode = 0);

Handler setHandler(Handler handler);

// A handler for tests: throws ProgramTerminated.
void throwingHandler(int exitCode);

} // namespace Terminate
