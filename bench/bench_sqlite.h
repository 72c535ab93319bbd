#pragma once
#include <sqlite3.h>
#include <cstdio>
#include <cstdlib>

// A bare SQLite call of a benchmark that fails ends the benchmark with SQLite's message.
inline void Check(int rc, sqlite3* h)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(h));
        std::exit(2);
    }
}
