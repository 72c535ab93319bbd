#pragma once
#include "platform/JetDatabase.h"
#include "platform/JetDatabaseFolder.h"
#include "shell/database_files.h"
#include "support/ChildProcess.h"

#include <QFileInfo>

#include <QString>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

// In a program of a test's own (a child of RunInChild): the job on the database files that runs
// next ends hard (SIGKILL, as a crash or a power cut) at its step number n of those a test sees:
// each step of the program's own folders (jet::PrivateFolder's watch) and each file operation of
// DatabaseFiles, right after it is done (rename, remove, second name, emptying the log). Without
// secondNames the disk gives no second name (an exFAT stick, the other name on another drive).
// asked hears of each second name the job asks for, by the file it is for.
inline void EndJobHardAtStep(int n, bool secondNames = true, std::function<void(const QString& file)> asked = {})
{
    const auto steps = std::make_shared<int>(0);
    const auto step = [steps, n] {
        if (++*steps == n)
            ::raise(SIGKILL);
    };
    jet::PrivateFolder::setWatch([step](const QString&, jet::PrivateFolder::Step) { step(); });
    const DatabaseFiles::Operations real = DatabaseFiles::realOperations();
    DatabaseFiles::setOperations({[real, step](const QString& from, const QString& to) {
                                      const DatabaseFiles::FileStep done = real.rename(from, to);
                                      step();
                                      return done;
                                  },
                                  [real, step](const QString& path) {
                                      const bool gone = real.remove(path);
                                      step();
                                      return gone;
                                  },
                                  {},
                                  [real, step, secondNames, asked](const QString& file, const QString& name) {
                                      const int e = secondNames ? real.secondName(file, name) : EPERM;
                                      if (asked)
                                          asked(file);
                                      step();
                                      return e;
                                  },
                                  [real, step](const QString& database) {
                                      const int e = real.emptyLog(database);
                                      step();
                                      return e;
                                  }});
}

// A copy of the program that books (the statement booking) and ends hard: the booking is in the
// database's log alone. False where it did not end so.
inline bool BookAndEndHard(const QString& database, const QString& booking, const std::function<void()>& prepare = {})
{
    const ChildEnd writer = RunInChild(
        [&] {
            jet::Database his = jet::Database::open(database);
            his.Execute(booking);
            ::raise(SIGKILL);
            return QStringLiteral("nicht beendet");
        },
        prepare);
    return writer.killedBy(SIGKILL) && QFileInfo(database + QStringLiteral("-wal")).size() > 0;
}
