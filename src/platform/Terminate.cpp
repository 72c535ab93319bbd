/*
 * Keeps the cleanups and one handler in a state shared by the whole process and ends the program
 * through them: End runs the cleanups, then the handler or std::exit, and throws if the handler
 * returns.
 */
#include "platform/Terminate.h"

#include <QCoreApplication>
#include <cstdlib>
#include <map>

namespace {
struct State {
    std::map<int, std::function<void()>> cleanups;
    int nextId = 1;
    Terminate::Handler handler;
};
State& state()
{
    static State s;
    return s;
}
} // namespace

namespace Terminate {

int addCleanup(std::function<void()> cleanup)
{
    const int id = state().nextId++;
    state().cleanups.emplace(id, std::move(cleanup));
    return id;
}

void removeCleanup(int id)
{
    state().cleanups.erase(id);
}

void End(int exitCode)
{
    // take the list first: a cleanup must not run twice if ending is re-entered
    auto cleanups = std::move(state().cleanups);
    state().cleanups.clear();
    // Ids only grow and the map sorts by id, so walking it backwards runs the newest cleanup
    // first; empty functions are skipped.
    for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it)
        if (it->second)
            it->second();
    if (state().handler)
        state().handler(exitCode);
    else
        std::exit(exitCode);
    throw ProgramTerminated(exitCode);
}

Handler setHandler(Handler h)
{
    Handler old = std::move(state().handler);
    state().handler = std::move(h);
    return old;
}

void throwingHandler(int exitCode)
{
    throw ProgramTerminated(exitCode);
}

} // namespace Terminate
