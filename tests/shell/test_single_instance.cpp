/*
 * Checks that one installation runs in one copy at a time, with a local socket as the mark. Claim
 * succeeds for the first object on a name and fails for others as long as that one holds it. The
 * name comes from the settings file, so separate installations do not block each other. The tests
 * also cover the ways a claim ends: the object is destroyed, the program is ended, or a crash
 * leaves the socket file behind.
 */
#include "shell/single_instance.h"
#include "platform/Terminate.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What a crashed copy leaves behind: a socket file that nobody listens on any more.
void LeaveStaleSocket(const QString& path)
{
    // bind creates the file and close does not remove it. As listen is never called, nobody
    // answers a connection to it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    // Strictly smaller, so that one zero byte of the cleared address remains as the end of the
    // path.
    ASSERT_LT(size_t(p.size()), sizeof addr.sun_path);
    std::copy(p.begin(), p.end(), addr.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

} // namespace

TEST(SingleInstance, SecondCopyIsRefusedWhileTheFirstRuns)
{
    TempDir dir;
    const QString name = dir.file("q.sock");
    SingleInstance first(name);
    ASSERT_TRUE(first.Claim());
    EXPECT_TRUE(first.IsListening());

    SingleInstance second(name);
    EXPECT_FALSE(second.Claim());
    EXPECT_FALSE(second.IsListening());
    // the refused copy must not have taken the socket from the running one
    SingleInstance third(name);
    EXPECT_FALSE(third.Claim());
}

TEST(SingleInstance, SocketOfACrashedCopyDoesNotBlockTheStart)
{
    TempDir dir;
    const QString name = dir.file("q.sock");
    LeaveStaleSocket(name);
    // An assertion that fails inside the helper only leaves the helper, so the test makes sure
    // itself that the file is there.
    ASSERT_TRUE(QFileInfo::exists(name));

    SingleInstance copy(name);
    EXPECT_TRUE(copy.Claim());
    EXPECT_TRUE(copy.IsListening());
    SingleInstance later(name);
    EXPECT_FALSE(later.Claim());
}

TEST(SingleInstance, CopyStartsAgainAfterTheFirstHasEnded)
{
    TempDir dir;
    const QString name = dir.file("q.sock");
    {
        // The end of this block destroys the first copy, and that alone has to free the name.
        SingleInstance first(name);
        ASSERT_TRUE(first.Claim());
    }
    SingleInstance again(name);
    EXPECT_TRUE(again.Claim());
}

// One socket per installation: the settings file decides, whatever path reaches it.
TEST(SingleInstance, NameFollowsTheInstallationsSettingsFile)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("demo")));
    ASSERT_TRUE(QDir().mkpath(dir.file("firma")));
    for (const char* ini : {"demo/Quorvel.INI", "firma/Quorvel.INI"}) {
        QFile f(dir.file(ini));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // verweis is a link to the folder firma, so both paths lead to the same settings file and have
    // to give one name.
    ASSERT_TRUE(QFile::link(dir.file("firma"), dir.file("verweis")));
    const QString firma = SingleInstance::ServerNameForInstallation(dir.file("firma/Quorvel.INI"));
    EXPECT_EQ(SingleInstance::ServerNameForInstallation(dir.file("firma/../firma/./Quorvel.INI")), firma);
    EXPECT_EQ(SingleInstance::ServerNameForInstallation(dir.file("verweis/Quorvel.INI")), firma);
    EXPECT_NE(SingleInstance::ServerNameForInstallation(dir.file("demo/Quorvel.INI")), firma);

    SingleInstance demo(SingleInstance::ServerNameForInstallation(dir.file("demo/Quorvel.INI")));
    ASSERT_TRUE(demo.Claim());
    SingleInstance real(firma);
    // Two installations may run side by side; only a second claim on firma is refused.
    EXPECT_TRUE(real.Claim());
    SingleInstance again(firma);
    EXPECT_FALSE(again.Claim());
}

TEST(SingleInstance, EndedProgramLeavesNoSocketBehind)
{
    TempDir dir;
    const QString name = dir.file("q.sock");
    // Makes Terminate::End throw instead of ending the test process. The old handler is put back
    // at the end.
    const Terminate::Handler old = Terminate::setHandler(&Terminate::throwingHandler);
    {
        SingleInstance copy(name);
        ASSERT_TRUE(copy.Claim());
        ASSERT_TRUE(QFileInfo::exists(name));
        EXPECT_THROW(Terminate::End(0), Terminate::ProgramTerminated);
        // The object still lives here, so the socket was removed by the end of the program and not
        // by the destructor.
        EXPECT_FALSE(QFileInfo::exists(name));
    }
    // a copy that went away by itself must not be closed again by a later end
    EXPECT_THROW(Terminate::End(0), Terminate::ProgramTerminated);
    Terminate::setHandler(old);
}
