// The INI file's lock between processes: a counter read, raised and written back under it is
// never lost to another process doing the same, although every write replaces the file.
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

const char* const kIniVar = "QUORVEL_TEST_INI_LOCK_FILE";
const char* const kModeVar = "QUORVEL_TEST_INI_LOCK_MODE";
constexpr int kRaises = 150;

QProcess* startHelper(const QString& ini, const char* mode, QObject* parent)
{
    auto* p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kIniVar, ini);
    env.insert(kModeVar, mode);
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=IniLockHelper.Run")});
    return p;
}

int counter(const QString& ini)
{
    return IniFile::getString("Quorvel", "InvoiceNr", "0", ini).toInt();
}

// One raise of the counter as the invoice window takes a number.
void raise(const QString& ini)
{
    const IniFile::Lock lock(ini);
    ASSERT_TRUE(lock.held());
    const int n = counter(ini);
    ASSERT_TRUE(IniFile::writeString("Quorvel", "InvoiceNr", QString::number(n + 1), ini));
}

} // namespace

// Not a test of its own: the helper process. "raise" raises the counter kRaises times;
// "place" writes another key kRaises times, as a window stores its placement;
// "hold" takes the lock, reports "held" and keeps it until its standard input closes.
TEST(IniLockHelper, Run)
{
    const QString ini = qEnvironmentVariable(kIniVar);
    if (ini.isEmpty())
        GTEST_SKIP() << "runs only as the helper process";
    if (qEnvironmentVariable(kModeVar) == QLatin1String("raise")) {
        for (int i = 0; i < kRaises; ++i)
            raise(ini);
        return;
    }
    if (qEnvironmentVariable(kModeVar) == QLatin1String("place")) {
        for (int i = 0; i < kRaises; ++i)
            ASSERT_TRUE(IniFile::writeString("FormParameters", "frmRDruck", QString::number(i), ini));
        return;
    }
    const IniFile::Lock lock(ini);
    ASSERT_TRUE(lock.held());
    std::puts("held");
    std::fflush(stdout);
    QFile in;
    ASSERT_TRUE(in.open(stdin, QIODevice::ReadOnly));
    in.readAll();
}

// Three processes raise one counter at once, each a read and a write of the whole file: no
// raise is lost. (Without the lock most runs lose some.)
TEST(IniLock, ProcessesRaisingOneCounterLoseNoRaise)
{
    TempDir dir;
    const QString ini = dir.file("Quorvel.INI");
    ASSERT_TRUE(IniFile::writeString("Quorvel", "InvoiceNr", "0", ini));
    ASSERT_TRUE(IniFile::writeString("Quorvel", "Anderes", "bleibt", ini));
    QObject owner;
    QList<QProcess*> helpers;
    for (int i = 0; i < 3; ++i)
        helpers << startHelper(ini, "raise", &owner);
    for (int i = 0; i < kRaises; ++i)
        raise(ini);
    for (QProcess* p : helpers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    }
    EXPECT_EQ(counter(ini), 4 * kRaises);
    EXPECT_EQ(IniFile::getString("Quorvel", "Anderes", "", ini), "bleibt");
}

// While another process holds the lock, it is not to be had; once that process has ended
// (its lock dropped by the system), it is.
TEST(IniLock, HeldByAnotherProcessUntilItEnds)
{
    TempDir dir;
    const QString ini = dir.file("Quorvel.INI");
    QObject owner;
    QProcess* holder = startHelper(ini, "hold", &owner);
    QByteArray out;
    while (!out.contains("held") && holder->waitForReadyRead(30000))
        out += holder->readAllStandardOutput();
    ASSERT_TRUE(out.contains("held"));
    EXPECT_FALSE(IniFile::Lock(ini, 0).held());
    holder->kill();
    ASSERT_TRUE(holder->waitForFinished(30000));
    EXPECT_TRUE(IniFile::Lock(ini, 0).held());
}

// Another copy that stores only its window placement reads and rewrites the whole file too:
// it must never put back a counter older than the one just stored. A Lock taken inside one
// this process holds is held at once.
TEST(IniLock, AnotherKeysWriteNeverPutsBackTheCounter)
{
    TempDir dir;
    const QString ini = dir.file("Quorvel.INI");
    ASSERT_TRUE(IniFile::writeString("Quorvel", "InvoiceNr", "0", ini));
    {
        const IniFile::Lock outer(ini);
        ASSERT_TRUE(outer.held());
        EXPECT_TRUE(IniFile::Lock(ini, 0).held());
    }
    QObject owner;
    QList<QProcess*> helpers;
    for (int i = 0; i < 2; ++i)
        helpers << startHelper(ini, "place", &owner);
    for (int i = 0; i < kRaises; ++i)
        raise(ini);
    for (QProcess* p : helpers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    }
    EXPECT_EQ(counter(ini), kRaises);
    EXPECT_EQ(IniFile::getString("FormParameters", "frmRDruck", "", ini), QString::number(kRaises - 1));
}
