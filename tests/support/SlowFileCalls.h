#pragma once
#include "platform/JetEngineVfs.h"

#include <sqlite3.h>

#include <cstdarg>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

// For as long as it lives, every open, stat and lock the engine asks of the disk answers 1 to 3 ms
// later, as on a slow stick or a busy machine: what two copies of the program do between two
// such calls takes long enough for a third to come between. The pauses are drawn from a seed; a
// child of the test draws its own (reseed) so that copies started together come apart.
class SlowFileCalls {
public:
    explicit SlowFileCalls(unsigned seed)
    {
        draw().seed(seed);
        vfs_ = sqlite3_vfs_find(jet::detail::programVfs());
        replace("open", reinterpret_cast<sqlite3_syscall_ptr>(&slowOpen), calls().open);
        replace("stat", reinterpret_cast<sqlite3_syscall_ptr>(&slowStat), calls().stat);
        replace("lstat", reinterpret_cast<sqlite3_syscall_ptr>(&slowLstat), calls().lstat);
        replace("fstat", reinterpret_cast<sqlite3_syscall_ptr>(&slowFstat), calls().fstat);
        replace("fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&slowFcntl), calls().fcntl);
    }
    ~SlowFileCalls()
    {
        vfs_->xSetSystemCall(vfs_, "open", reinterpret_cast<sqlite3_syscall_ptr>(calls().open));
        vfs_->xSetSystemCall(vfs_, "stat", reinterpret_cast<sqlite3_syscall_ptr>(calls().stat));
        vfs_->xSetSystemCall(vfs_, "lstat", reinterpret_cast<sqlite3_syscall_ptr>(calls().lstat));
        vfs_->xSetSystemCall(vfs_, "fstat", reinterpret_cast<sqlite3_syscall_ptr>(calls().fstat));
        vfs_->xSetSystemCall(vfs_, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(calls().fcntl));
    }
    SlowFileCalls(const SlowFileCalls&) = delete;
    SlowFileCalls& operator=(const SlowFileCalls&) = delete;

    // In a child of the test: its own pauses from then on.
    static void reseed(unsigned seed) { draw().seed(seed); }

private:
    using Open = int (*)(const char*, int, int);
    using Stat = int (*)(const char*, struct stat*);
    using Fstat = int (*)(int, struct stat*);
    using Fcntl = int (*)(int, int, ...);
    struct Calls {
        Open open = nullptr;
        Stat stat = nullptr;
        Stat lstat = nullptr;
        Fstat fstat = nullptr;
        Fcntl fcntl = nullptr;
    };
    static Calls& calls()
    {
        static Calls previous;
        return previous;
    }
    static std::minstd_rand& draw()
    {
        static std::minstd_rand pauses;
        return pauses;
    }
    static void pause() { ::usleep(useconds_t(std::uniform_int_distribution<int>(1000, 3000)(draw()))); }

    static int slowOpen(const char* path, int flags, int mode)
    {
        pause();
        return calls().open(path, flags, mode);
    }
    static int slowStat(const char* path, struct stat* st)
    {
        pause();
        return calls().stat(path, st);
    }
    static int slowLstat(const char* path, struct stat* st)
    {
        pause();
        return calls().lstat(path, st);
    }
    static int slowFstat(int fd, struct stat* st)
    {
        pause();
        return calls().fstat(fd, st);
    }
    // the engine's locks; the system's fcntl reads its third argument as a pointer-sized word too
    static int slowFcntl(int fd, int op, ...)
    {
        va_list args;
        va_start(args, op);
        void* arg = va_arg(args, void*);
        va_end(args);
        if (op == F_SETLK || op == F_SETLKW || op == F_GETLK)
            pause();
        return calls().fcntl(fd, op, arg);
    }

    template <typename Call>
    void replace(const char* name, sqlite3_syscall_ptr slow, Call& previous)
    {
        previous = reinterpret_cast<Call>(vfs_->xGetSystemCall(vfs_, name));
        vfs_->xSetSystemCall(vfs_, name, slow);
    }

    sqlite3_vfs* vfs_ = nullptr;
};
