/*
 * Drives the fetch against two simulated stations, so that a test sees both the commands that went
 * out and the files that were written. SetUp shortens process-wide waits and replaces the hooks
 * for station names and import after saving them; TearDown puts them back, so the two have to run
 * in pairs. A test first arranges the stations, then calls openBoth, then starts the fetch.
 * Afterwards received, fileLines and logLines show what reached a station and what landed on disk.
 */
#pragma once
#include "link_fixture.h"
#include "link/fleet_sync.h"
#include "link/fuel_fetch.h"
#include "link/fuel_records.h"
#include "platform/Cp1252.h"
#include "shell/shell_state.h"
#include "support/StationRecords.h"

#include <QFile>

// Two simulated stations (numbers 1 and 2) on their own ptys, the fetch's files in the
// test's folder and short waits.
class FetchTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Has to follow LinkTest::SetUp, which sets this wait to 2000.
        Link::WaitForResponse = 200;
        Link::WaitForLongResponse = 400;
        Shell::LinkSetup.ConnectionMode = 0;
        Shell::InstallationId = QStringLiteral("1F3");
        setIni(QStringLiteral("Quorvel"), QStringLiteral("Fueldatafile"), dir.file(QStringLiteral("Quorvel.tnk")));
        setIni(QStringLiteral("Quorvel"), QStringLiteral("LogFileName"), dir.file(QStringLiteral("Quorvel.log")));
        stations[0].terminal().systemId = QStringLiteral("AAA001");
        stations[1].terminal().systemId = QStringLiteral("BBB002");
        // Saved before they are replaced below; a derived fixture can also take the real functions
        // back from here.
        savedShortName_ = Link::StationShortName;
        savedImport_ = Link::ImportFuelData;
        Link::UnlockPause = 20;
        // The index counts from 0, so station number 2 is index 1, "Sued".
        Link::StationShortName = [](int i) { return i == 0 ? QStringLiteral("Nord") : QStringLiteral("Sued"); };
        // the line end each command of the fetch is sent with
        for (auto& s : stations) {
            for (const char* prefix : {"J0", "R"})
                s.requireLineEnd(QString::fromLatin1(prefix), "\r\n");
            for (const char* prefix : {"X1", "X2", "I", "F5", "X7"})
                s.requireLineEnd(QString::fromLatin1(prefix), "\n\r");
        }
    }
    void TearDown() override
    {
        // EXPECT and not ASSERT, which would return here and leave the globals below changed for
        // the next test.
        for (auto& s : stations)
            EXPECT_EQ(s.refused(), QStringList{}) << "commands the station did not take";
        Link::ImportFuelData = savedImport_;
        Link::UnlockPause = 500;
        Link::StationShortName = savedShortName_;
        ClearFleetSyncList();
        Shell::InstallationId.clear();
        // LinkTest::SetUp does not set this wait, so the 400 would otherwise outlast this fixture.
        Link::WaitForLongResponse = 20000;
        LinkTest::TearDown();
    }
    void openBoth(bool firstActive = true)
    {
        // The ids are read now, so a test that changes a systemId has to do so before this call.
        openSimulatedStations({{1, stations[0].terminal().systemId, QString(), QString(), firstActive},
                               {2, stations[1].terminal().systemId, QString(), QString(), true}},
                              {&stations[0], &stations[1]});
    }
    // A standard record of vehicle `vehicle` at minute `minute` of 10.03.2010, 11 o'clock.
    static QString record(int vehicle, int minute, int litresHundredths = 4800, int odometer = 0,
                          const QString& slot = QStringLiteral("A"))
    {
        return StationRecord(vehicle, minute, litresHundredths, odometer, slot);
    }
    static QString hex(quint32 v, int width) { return StationHex(v, width); }
    static QString lineOf(const QString& raw)
    {
        QString r = raw;
        return ConvertFuelRecord(r);
    }
    QStringList fileLines(const QString& name) const
    {
        // A missing file and an empty one both give an empty list; a test that must tell them
        // apart asks QFile::exists.
        QFile f(dir.file(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = Cp1252::decode(f.readAll());
        // Without this the last line end would add an empty entry; blank lines further up are
        // kept.
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        return text.isEmpty() ? QStringList{} : text.split(QStringLiteral("\r\n"));
    }
    QStringList logLines() const { return fileLines(QStringLiteral("Quorvel.log")); }
    // Command letters and data of what station i received, without address and checksum.
    QStringList received(int i) const
    {
        QStringList out;
        // The first 7 characters are '%' and the six of the id, the last 2 the checksum:
        // "%AAA001J0" plus checksum gives "J0".
        for (const QString& c : stations[i].commands())
            out << c.mid(7).chopped(2);
        return out;
    }

    StationSimulator stations[2];
    std::function<QString(int)> savedShortName_;
    Link::ImportFuelDataFn savedImport_;
};
