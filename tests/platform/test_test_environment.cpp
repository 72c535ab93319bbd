// What every test relies on, whatever machine and desktop run it: windows at factor 1 and
// scratch folders whose paths the program's settings hold.
#include "support/DesktopScaling.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Set for the copy that reports its scaling: the file it writes the report to.
constexpr char kScalingReport[] = "QUORVEL_TEST_SCALING_REPORT";

} // namespace

// The copy of the program that a desktop's environment started: its window's pixel ratio,
// its screen's resolution for fonts, and the scaling it hands on to what it starts.
TEST(DesktopScalingCopy, Reports)
{
    const QString report = qEnvironmentVariable(kScalingReport);
    if (report.isEmpty())
        GTEST_SKIP() << "runs only as the copy started by DesktopScaling";
    QWidget window;
    window.resize(200, 100);
    window.show();
    QString handedOn;
    for (const char* name : kDesktopScalingVariables)
        if (qEnvironmentVariableIsSet(name))
            handedOn += QLatin1Char(' ') + QString::fromLatin1(name);
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("%1 %2%3")
                  .arg(window.devicePixelRatioF())
                  .arg(window.screen()->logicalDotsPerInchY())
                  .arg(handedOn)
                  .toUtf8());
}

// A desktop's scaling, set in the environment the tests run in, reaches no window of theirs:
// the windows of the tests, and of the copies and tools they start, have a pixel ratio of 1
// and fonts at 96 dpi.
TEST(DesktopScaling, ReachesNoWindowOfTheTests)
{
    const QList<QStringList> desktops = {
        {"QT_SCALE_FACTOR=2"},
        {"QT_SCREEN_SCALE_FACTORS=2", "QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough"},
        {"QT_FONT_DPI=192"},
        {"QT_ENABLE_HIGHDPI_SCALING=1", "QT_AUTO_SCREEN_SCALE_FACTOR=1", "QT_USE_PHYSICAL_DPI=1", "QT_DEVICE_PIXEL_RATIO=2"},
    };
    for (const QStringList& desktop : desktops) {
        SCOPED_TRACE(desktop.join(QLatin1Char(' ')).toStdString());
        TempDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : desktop)
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        env.insert(QString::fromLatin1(kScalingReport), dir.file(QStringLiteral("report")));
        QProcess copy;
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DesktopScalingCopy.Reports")});
        ASSERT_TRUE(copy.waitForFinished(-1));
        EXPECT_EQ(copy.exitCode(), 0) << copy.readAll().toStdString();
        QFile report(dir.file(QStringLiteral("report")));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(report.readAll()), QStringLiteral("1 96"));
    }
}

namespace {

// A folder made for a case, removed with it; `others` lets every user pass through it.
struct MadeFolder {
    explicit MadeFolder(const QString& path, bool others) : path(path)
    {
        made = QDir().mkdir(path)
               && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | (others ? QFileDevice::ExeGroup | QFileDevice::ExeOther
                                                            : QFileDevice::Permissions()));
    }
    ~MadeFolder() { QDir(path).removeRecursively(); }
    QString path;
    bool made = false;
};

// Sets TMPDIR while it lives.
struct TemporaryFolderSetTo {
    explicit TemporaryFolderSetTo(const QString& path) : previous_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolderSetTo()
    {
        if (had_)
            qputenv("TMPDIR", previous_);
        else
            qunsetenv("TMPDIR");
    }
    QByteArray previous_;
    bool had_;
};

} // namespace

// The scratch folders of the tests lie in the temporary folder while its path is short, a
// private one and one with a dot in its name included; under a long one they lie in /tmp, so
// that the paths the tests' installations keep in their settings fit there. A folder that
// another user must reach lies where every user can pass through.
TEST(ScratchFolders, LieUnderAShortPathThatTheirUsersReach)
{
    // /tmp lets every user through on every Linux system the tests know
    if (!QFileInfo(QStringLiteral("/tmp")).isWritable() || !QFileInfo(QStringLiteral("/tmp")).permission(QFileDevice::ExeOther))
        GTEST_SKIP() << "/tmp is no temporary folder for every user here";
    const QString stem = QStringLiteral("/tmp/q.%1").arg(QCoreApplication::applicationPid());
    const QString padded = stem + QStringLiteral(".lange.Pfade.") + QString(50, QLatin1Char('x'));
    struct Case {
        const char* what;
        QString temp;
        bool othersPass;
        bool used;            // for the user's own scratch folders
        bool usedForOthers;   // for the folders that another user must reach
    };
    const Case cases[] = {
        {"short and private, with a dot", stem + QStringLiteral(".p"), false, true, false},
        {"short, for every user", stem + QStringLiteral(".o"), true, true, true},
        {"50 characters, for every user", padded.left(50), true, false, false},
        {"50 characters, private", padded.left(49) + QLatin1Char('p'), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MadeFolder temp(c.temp, c.othersPass);
        ASSERT_TRUE(temp.made) << c.temp.toStdString();
        const TemporaryFolderSetTo tmpdir(c.temp);
        ASSERT_EQ(QDir::tempPath(), c.temp);
        for (const TempDir::For whom : {TempDir::For::ThisUser, TempDir::For::OtherUsersToo}) {
            const bool forOthers = whom == TempDir::For::OtherUsersToo;
            SCOPED_TRACE(forOthers ? "for other users too" : "for this user");
            const TempDir dir(whom);
            ASSERT_TRUE(dir.valid());
            const QString base = QFileInfo(dir.path()).absolutePath();
            EXPECT_EQ(base, (forOthers ? c.usedForOthers : c.used) ? c.temp : QStringLiteral("/tmp"));
            EXPECT_LE(dir.path().size(), 35) << dir.path().toStdString();
            if (forOthers) {
                EXPECT_TRUE(dir.othersCanReach());
            }
            EXPECT_EQ(QFileInfo(dir.path()).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
                      QFileDevice::Permissions()) << "a scratch folder is its user's alone";
        }
    }
}
