// The INI file's lock between processes: a counter read, raised and written back under it is
// never lost to another process doing the same, although every write replaces the file.
#include "platform/ExclusiveLock.h"
#include "platform/IniFile.h"
#include "support/ScriptedLockPause.h"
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

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The keys a window's close writes, as the report window writes them.
QStringList closingKeys()
{
    QStringList keys;
    for (int k = 1; k <= 11; ++k)
        keys << QStringLiteral("Key%1").arg(k);
    return keys;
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

namespace {

// A settings file with one key, and another copy of the program holding its lock.
class HeldIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IniFile::writeString("Quorvel", "InvoiceNr", "7", ini));
        before = bytesOf(ini);
        ASSERT_TRUE(other.tryExclusive());
    }
    TempDir dir;
    QString ini = dir.file("Quorvel.INI");
    QByteArray before;
    ExclusiveLock other{ini};
};

} // namespace

// Another copy's read-and-rewrite could otherwise put back the file as it was before this
// write, and a key reported stored would be gone: a write whose lock another holder keeps
// fails, and the file stays as it was.
TEST_F(HeldIni, NoWriteIsMadeWithoutTheLock)
{
    {
        ScriptedLockPause pause(1);
        EXPECT_FALSE(IniFile::writeString("Quorvel", "InvoiceNr", "8", ini));
    }
    EXPECT_EQ(bytesOf(ini), before);
    other.release();
    {
        ScriptedLockPause pause(0);
        EXPECT_TRUE(IniFile::writeString("Quorvel", "InvoiceNr", "8", ini));
    }
    EXPECT_EQ(IniFile::getString("Quorvel", "InvoiceNr", "", ini), "8");
}

// A window's close writes eleven keys: while another copy holds the file, the action waits
// once (and says so at its start and end), every write fails, and the action knows why.
TEST_F(HeldIni, AnActionWaitsOnceAndItsWritesFailWithoutWaitingAgain)
{
    std::vector<bool> waiting;
    {
        ScriptedLockPause pause(1);
        IniFile::Action action([&](bool w) { waiting.push_back(w); });
        for (const QString& key : closingKeys())
            EXPECT_FALSE(IniFile::writeString("FormParameters", key, "1 2 3 4 0", ini)) << key.toStdString();
        ASSERT_TRUE(action.failure());
        EXPECT_TRUE(action.failure()->heldElsewhere);
    }
    EXPECT_EQ(waiting, (std::vector<bool>{true, false}));
    EXPECT_EQ(bytesOf(ini), before);
}

// The other copy lets go while the action waits: the action takes the lock and writes all.
TEST_F(HeldIni, AHolderThatLetsGoDuringTheWaitLetsTheActionWriteAll)
{
    ScriptedLockPause pause(1, [&](int p) {
        if (p == 2)
            other.release();
        return true;
    });
    IniFile::Action action;
    for (const QString& key : closingKeys())
        EXPECT_TRUE(IniFile::writeString("FormParameters", key, key, ini)) << key.toStdString();
    EXPECT_FALSE(action.failure());
    EXPECT_EQ(pause.pauses(), 3);
    for (const QString& key : closingKeys())
        EXPECT_EQ(IniFile::getString("FormParameters", key, "", ini), key);
    EXPECT_EQ(IniFile::getString("Quorvel", "InvoiceNr", "", ini), "7");
}

// No other copy comes between two writes of one action; it may once the action has let go.
TEST(IniLock, AnActionHoldsTheLockFromItsFirstWriteUntilItLetsGo)
{
    TempDir dir;
    const QString ini = dir.file("Quorvel.INI");
    ExclusiveLock probe(ini);
    const auto free = [&] {
        const bool got = probe.tryExclusive();
        probe.release();
        return got;
    };
    ScriptedLockPause pause(0);
    IniFile::Action action;
    ASSERT_TRUE(IniFile::writeString("Quorvel", "A", "1", ini));
    EXPECT_FALSE(free()) << "held after the first write";
    ASSERT_TRUE(IniFile::writeString("Quorvel", "B", "2", ini));
    EXPECT_FALSE(free()) << "held after the second write";
    action.release();
    EXPECT_TRUE(free());
    // the next write of the action takes it again
    ASSERT_TRUE(IniFile::writeString("Quorvel", "C", "3", ini));
    EXPECT_FALSE(free());
}

// A lock file that cannot be made is no other copy: the write fails at once with the writer's
// reason and the folder it is about.
TEST(IniLock, ALockFileThatCannotBeMadeNamesTheReasonAndTheFolder)
{
    TempDir dir;
    const QString ini = dir.file("fehlt/Quorvel.INI");
    ScriptedLockPause pause(0);
    IniFile::Action action;
    EXPECT_FALSE(IniFile::writeString("Quorvel", "A", "1", ini));
    ASSERT_TRUE(action.failure());
    EXPECT_FALSE(action.failure()->heldElsewhere);
    EXPECT_EQ(action.failure()->reason, "Der Ordner existiert nicht");
    EXPECT_EQ(action.failure()->folder, dir.file("fehlt"));
    EXPECT_FALSE(QFile::exists(ini));
}
