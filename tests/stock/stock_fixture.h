#pragma once
#include "link/link_fixture.h"
#include "shell/shell_state.h"
#include "stock/pump_config.h"
#include "stock/stock_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <array>
#include <memory>

// Tanks and grades in a fresh database and three simulated stations "000001" to "000003" on
// ptys (rows Nr 1 to 3 of table Stationen, links built and open, connection mode 0). The
// slots of the stations are set by each test (setSlots).
class StockFixture : public LinkTest, protected TestDatabase {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        openMainDatabase(dir.path());
        Shell::LinkSetup.ConnectionMode = 0;
        std::vector<StationRow> rows;
        std::vector<StationSimulator*> sims;
        for (int i = 0; i < 3; ++i) {
            StationSimulator& sim = station[size_t(i)];
            sim.terminal().systemId = QStringLiteral("00000%1").arg(i + 1);
            sim.onCommand = [this, i](const QString& c) { sequence << QStringLiteral("%1:").arg(i + 1) + body(c); };
            addStation(i + 1, QStringLiteral("Station %1").arg(i + 1), QStringLiteral("S%1").arg(i + 1),
                       {{"SystemID", sim.terminal().systemId}, {"Aktiv", -1}});
            rows.push_back({i + 1, sim.terminal().systemId, {}, {}, true});
            sims.push_back(&sim);
        }
        openSimulatedStations(rows, sims);
    }
    void TearDown() override
    {
        closeMainDatabase();
        Shell::LinkSetup.ConnectionMode = 0;
        LinkTest::TearDown();
    }

    // The tanks of the pump slots A to D of a station (-1: none).
    static void setSlots(int station, std::array<int, 4> tanks)
    {
        exec(QStringLiteral("UPDATE Stationen SET LagerA = ?, LagerB = ?, LagerC = ?, LagerD = ? WHERE Nr = ?"),
             {tanks[0], tanks[1], tanks[2], tanks[3], station});
    }
    // A station inactive in both the table and the links.
    static void deactivate(int station)
    {
        exec(QStringLiteral("UPDATE Stationen SET Aktiv = 0 WHERE Nr = ?"), {station});
        for (StationLink& s : Link::InterfaceTable)
            if (s.Nr == station)
                s.Aktiv = false;
    }

    // The command letters and data of a command, without address and checksum.
    static QString body(const QString& command) { return command.mid(7).chopped(2); }

    std::array<StationSimulator, 3> station;
    QStringList sequence;   // "1:J0", "3:Q1054F" in the order the stations got them
};
