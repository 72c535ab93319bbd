#pragma once
// The demo depot of the set-up tool, built once in a scratch folder for the tests of the
// suite DemoDepot, and the calls of the tools and scripts around it.
#include "link/fuel_fetch.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "platform/JetDatabase.h"
#include "platform/JetRecordset.h"
#include "platform/JetWorkspace.h"
#include "shell/shell_state.h"
#include "support/DeepFolder.h"
#include "support/TempDir.h"
#include "support/TestCalendar.h"
#include "build_paths.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace demo_fixture {

struct ToolRun {
    int exitCode = -1;
    QString out, errors;
};

inline ToolRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // no deadline of its own: a slow machine is no fault, and CTest ends a tool that hangs
    EXPECT_TRUE(p.waitForFinished(-1));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

inline ToolRun setup(const QStringList& args) { return run(QStringLiteral(QUORVEL_BUILD_DIR "/tools/quorvel-setup"), args); }

// A function of scripts/demo_station.sh, called the way scripts/run.sh calls it.
inline ToolRun stationScript(const QString& call)
{
    return run(QStringLiteral("bash"), {QStringLiteral("-c"),
                                        QStringLiteral(". '" QUORVEL_SOURCE_DIR "/scripts/demo_station.sh' && ") + call});
}

// The demo depot, built once for the tests of the suite.
class DemoDepot : public ::testing::Test {
    // the tool builds the depot on the machine's own day (a year of fuellings up to
    // yesterday): the tests read it on that day too
    MachineCalendar machineDay_;

protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        folder_ = MakeDeepFolder(dir_->path(), kFolderLength);
        ASSERT_FALSE(folder_.isEmpty());
        const ToolRun made = setup({QStringLiteral("--demo"), folder(), QStringLiteral("demo"), QStringLiteral("0x2C5")});
        ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        savedIni_ = Shell::IniFilePath;
        Shell::IniFilePath = file(QStringLiteral("Quorvel.INI"));
        Shell::MainDatabase = jet::Workspace(QStringLiteral("ORBA")).OpenDatabase(file(QStringLiteral("Quorvel.MDB")));
        Shell::DatabasePath = file(QStringLiteral("Quorvel.MDB"));
    }
    void TearDown() override
    {
        Shell::MainDatabase.Close();
        Shell::IniFilePath = savedIni_;
    }
    // deep down a user's folders, one named first.last as company desktops name home folders:
    // the installation's settings name files far beyond 79 characters, and a dot in a
    // folder's name is an ordinary folder
    static constexpr int kFolderLength = 200;
    static QString folder() { return folder_; }
    static QString file(const QString& name) { return folder() + QLatin1Char('/') + name; }
    static QVariant value(const QString& sql, const QVariantList& params = {})
    {
        return Shell::MainDatabase.scalar(sql, params);
    }
    // Starts the demo's simulated station as scripts/run.sh does; its PID, or "" (a failure).
    static QString startStation()
    {
        const ToolRun started =
            stationScript(QStringLiteral("demo_station_start '%1' '%2' && echo \"PID=$DEMO_STATION_PID\"")
                              .arg(QStringLiteral(QUORVEL_BUILD_DIR), folder()));
        EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
        const QString pid = started.out.section(QStringLiteral("PID="), 1).trimmed();
        EXPECT_FALSE(pid.isEmpty()) << started.out.toStdString();
        return pid;
    }
    // The links to the demo's stations, opened as the program opens them.
    static bool connectStations()
    {
        std::vector<StationRow> stations;
        jet::Recordset s = Shell::MainDatabase.OpenRecordset(
            QStringLiteral("SELECT Nr, SystemID, Schnittstelle, Modem, Aktiv FROM Stationen ORDER BY Nr"));
        for (; !s.IsEOF(); s.MoveNext())
            stations.push_back({s.value(QStringLiteral("Nr")).toInt(), s.value(QStringLiteral("SystemID")).toString(),
                                s.value(QStringLiteral("Schnittstelle")).toString(), s.value(QStringLiteral("Modem")).toString(),
                                s.value(QStringLiteral("Aktiv")).toInt() != 0});
        Shell::LinkSetup.ConnectionMode = 0;
        Link::UnlockPause = 20;
        // the station answers from a process of its own, on the wall clock: its replies get
        // waits that a busy machine never runs out (the demo station answers every command, so
        // none of them is waited out)
        Link::WaitForResponse = 5000;
        Link::ReadyCheckTimeout = 5000;
        return BuildInterfaceList(stations, true) && OpenAllConnections(nullptr);
    }
    static void disconnectStations()
    {
        CloseAllConnections();
        UnloadLinkControls();
        Link::UnlockPause = 500;
        Link::WaitForResponse = 1000;
        Link::ReadyCheckTimeout = 500;
        CloseFile(Link::kLogFileNumber);
    }

private:
    inline static TempDir* dir_ = nullptr;
    inline static QString folder_;
    QString savedIni_;
};

inline bool none(const QVariant& v) { return v.isNull() || v.toDouble() == 0; }

} // namespace demo_fixture

using namespace demo_fixture;
