// Who may use a station's serial line. A copy of the program keeps every other copy off while
// it holds the line, whoever's copy it is, and for no longer than it runs; a lock file another
// program holds keeps the program off while that program runs, and a file left behind by a
// program that has ended never does: the clerk gets his line, and the file stays as it lay.
// Where root runs the tests, the line is opened by a clerk's program of another user (nobody,
// 65534), beside lock files of root's; an ordinary user opens it beside files of his own.
#include "link_fixture.h"
#include "link/transport.h"
#include "platform/Prompt.h"
#include "platform/SerialLine.h"
#include "platform/SerialLocks.h"
#include "support/ChildProcess.h"
#include "support/DepotUsers.h"
#include "support/FileBytes.h"
#include "support/StationSimulator.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kInUse = QStringLiteral("Zum Gerät kann derzeit keiner Verbindung hergestellt werden,\r"
                                      "wahrscheinlich greift gerade ein anderer beutzer auf die Station zu.\r"
                                      "Versuchen Sie es in ein paar Sekunden noch einmal.");
constexpr uid_t kNobody = 65534;

// A process number that no process has: the kernel hands out only numbers below pid_max.
qint64 goneProcess()
{
    return FileBytes(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed().toLongLong();
}

// Makes the child the clerk's program: another user where root runs the test.
void becomeClerk()
{
    if (::geteuid() != 0)
        return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        ::_exit(kChildCannotPrepare);
}

// A lock file as Qt's serial port writes it.
QByteArray qtLayout(qint64 pid)
{
    return QByteArray::number(pid) + "\nstation-tool\n" + QSysInfo::machineHostName().toUtf8() + '\n';
}
} // namespace

class SerialLocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = DepotUsers::openForAnotherUser(dir); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(sim.isValid());
        savedIni_ = Shell::IniFilePath;
        Shell::IniFilePath = dir.file(QStringLiteral("Quorvel.INI"));
        IniFile::writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), sim.devicePath(), Shell::IniFilePath);
        ASSERT_EQ(::chmod(QFile::encodeName(Shell::IniFilePath).constData(), 0644), 0);
        // the line is the clerk's
        ASSERT_EQ(::chmod(QFile::encodeName(sim.devicePath()).constData(), 0666), 0);
        // a folder as the machine's own: everybody makes files in it, and removes only his own
        folder = dir.file(QStringLiteral("lock"));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
        savedFolders_ = SerialLocks::SetLockFolders({folder});
        const QString device = QFileInfo(sim.devicePath()).canonicalFilePath();
        qtName = folder + QLatin1Char('/') + SerialLocks::LockFileNames(device).at(0);
        minicomName = folder + QLatin1Char('/') + SerialLocks::LockFileNames(device).at(1);
        Link::Encryption = false;
        Link::WaitForResponse = 2000;
        Link::CommAttempts = 3;
        Link::AbortRequested = false;
        Link::CommBusy = false;
        savedMonitor_ = Link::TransferMonitor;
        Link::TransferMonitor = &monitor;
        ASSERT_TRUE(BuildInterfaceList({{3, kLinkStation, QStringLiteral("F,1,9600,n,8,2"), QString(), true}}, true));
    }
    void TearDown() override
    {
        UnloadLinkControls();
        if (!savedIni_.isNull())
            Shell::IniFilePath = savedIni_;
        SerialLocks::SetLockFolders(savedFolders_);
        Link::TransferMonitor = savedMonitor_;
    }

    // A file as another user leaves it (root's where root runs the test, the clerk being
    // another), with mode.
    void plant(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
    {
        PutFile(path, bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    // The clerk's program opens the station's line and locks the station over it: what it
    // showed, and what it got.
    QString clerkOpens()
    {
        const ChildEnd end = RunInChild(
            [this] {
                QStringList said;
                Prompt::setHandler([&](const Prompt::Request& r) {
                    said << r.text;
                    return Prompt::Answer::Ok;
                });
                if (OpenConnection(0, &label)) {
                    QString sent = AppendChecksum(QLatin1Char('%') + kLinkStation + QStringLiteral("X1")) + QStringLiteral("\r\n");
                    said << QStringLiteral("gesperrt: %1").arg(SendCommand(1, kLinkStation, sent, QStringLiteral("0123"), 2000,
                                                                            &label, false, QStringLiteral("3")));
                    const QByteArray own = FileBytes(qtName);
                    if (!own.startsWith(QByteArray::number(::getpid()) + '\n'))
                        said << QStringLiteral("keine eigene Sperrdatei");
                    CloseConnection(0);
                }
                return said.join(QStringLiteral(" | "));
            },
            becomeClerk, 60);
        if (end.exitedWith(kChildCannotPrepare))
            return QStringLiteral("no clerk");
        EXPECT_TRUE(end.endedNormally()) << end.status;
        return end.text;
    }

    TempDir dir{TempDir::For::OtherUsersToo};
    StationSimulator sim;
    QString folder;
    QString qtName;      // the lock file as Qt and this program name it
    QString minicomName; // as minicom and lockdev name it
    RecordingProgress label;
    RecordingMonitor monitor;

private:
    QString savedIni_;
    QStringList savedFolders_;
    LinkMonitor* savedMonitor_ = nullptr;
};

// What lies in the lock folder, and whether the clerk is told that the line is in use.
TEST_F(SerialLocksTest, OnlyARunningProgramsLockKeepsTheClerkOff)
{
    const qint64 gone = goneProcess();
    std::optional<LiveChild> holder;
    struct Case {
        const char* what;
        std::function<void()> lay;
        bool inUse;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"Qt's lock file of a program that ended hard", [&] { plant(qtName, qtLayout(gone)); }, false},
        {"Qt's lock file naming a process that runs but does not hold it", [&] { plant(qtName, qtLayout(1)); }, false},
        {"a lock file naming only a process that has gone", [&] { plant(qtName, "  " + QByteArray::number(gone) + '\n'); },
         false},
        {"minicom's lock file of a process that has gone",
         [&] { plant(minicomName, "  " + QByteArray::number(gone) + " minicom root\n"); }, false},
        {"an empty lock file", [&] { plant(qtName, QByteArray()); }, false},
        {"a lock file the clerk may not read", [&] { plant(qtName, qtLayout(gone), 0); }, false},
        {"a link in the lock file's place",
         [&] { ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("Quorvel.INI")), qtName)); }, false},
        {"the lock file of a copy of the program that ended hard",
         [&] {
             LiveChild copy([&](const LiveChild::Ready& ready) {
                 SerialLine line;
                 const bool opened = line.open({sim.devicePath()}, nullptr) == SerialLine::OpenResult::Opened;
                 ready(opened && QFileInfo::exists(qtName) ? QStringLiteral("offen") : QStringLiteral("zu"));
                 ::_exit(0);
             });
             ASSERT_EQ(copy.text(), QStringLiteral("offen"));
             copy.finish();
             ASSERT_TRUE(QFileInfo::exists(qtName));
         },
         false},
        {"another program holds its lock file (Qt's)",
         [&] {
             holder.emplace([&](const LiveChild::Ready& ready) {
                 QLockFile lock(qtName);
                 ready(lock.tryLock(0) ? QStringLiteral("gesperrt") : QStringLiteral("nicht gesperrt"));
             });
             ASSERT_EQ(holder->text(), QStringLiteral("gesperrt"));
         },
         true},
        {"a running program's lock file in minicom's layout",
         [&] {
             holder.emplace([](const LiveChild::Ready& ready) { ready(QString::number(::getpid())); });
             plant(minicomName, "  " + holder->text().toUtf8() + " minicom root\n");
         },
         true},
        {"another copy of the program (root's where root runs the test) has the line",
         [&] {
             holder.emplace([&](const LiveChild::Ready& ready) {
                 SerialLine line;
                 ready(line.open({sim.devicePath()}, nullptr) == SerialLine::OpenResult::Opened ? QStringLiteral("offen")
                                                                                                 : QStringLiteral("zu"));
             });
             ASSERT_EQ(holder->text(), QStringLiteral("offen"));
         },
         true},
        {"another copy has the line, and a stale lock file kept it from making its own",
         [&] {
             plant(qtName, qtLayout(gone));
             holder.emplace([&](const LiveChild::Ready& ready) {
                 SerialLine line;
                 const bool opened = line.open({sim.devicePath()}, nullptr) == SerialLine::OpenResult::Opened;
                 ready(opened && line.lockFilePath().isEmpty() ? QStringLiteral("offen") : QStringLiteral("zu"));
             });
             ASSERT_EQ(holder->text(), QStringLiteral("offen"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden))
            QFile::remove(folder + QLatin1Char('/') + name);
        c.lay();
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
        const QByteArray laid = FileBytes(qtName);
        const QString said = clerkOpens();
        if (said == QLatin1String("no clerk"))
            GTEST_SKIP() << "no child may become another user here";
        if (c.inUse) {
            EXPECT_EQ(said, kInUse);
        } else if (!QFileInfo(qtName).exists() && !QFileInfo(qtName).isSymLink()) {
            // the clerk's own lock file, while he held the line, and gone with it
            EXPECT_EQ(said, QStringLiteral("gesperrt: 48"));
        } else {
            EXPECT_EQ(said, QStringLiteral("gesperrt: 48 | keine eigene Sperrdatei"));
        }
        // what lay there stays as it lay
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden), before);
        EXPECT_EQ(FileBytes(qtName), laid);
        if (holder)
            EXPECT_TRUE(holder->finish().endedNormally());
        holder.reset();
    }
}

// A line the clerk may not open is no line in use: he is told that he may not, and which.
TEST_F(SerialLocksTest, ALineTheClerkMayNotOpenIsNamed)
{
    // root's own line, as the simulator made it; an ordinary user's, closed to himself
    ASSERT_EQ(::chmod(QFile::encodeName(sim.devicePath()).constData(), ::geteuid() == 0 ? 0600 : 0), 0);
    const QString said = clerkOpens();
    if (said == QLatin1String("no clerk"))
        GTEST_SKIP() << "no child may become another user here";
    EXPECT_EQ(said, QStringLiteral("Fehler beim Erstellen der Verbindung\rCode: Keine Berechtigung, das Gerät %1 zu öffnen.")
                        .arg(sim.devicePath()));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList());
}
