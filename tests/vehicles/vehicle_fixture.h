#pragma once
#include "link/link_fixture.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "vehicles/frmFEdit.h"
#include "vehicles/frmFuhrpark.h"
#include "vehicles/vehicles_state.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <array>
#include <memory>

// A fresh database with the vehicle list over it. The installation is "0A3", so vehicle 26
// is "0001A0A3" at the stations.
class VehicleFixture : public LinkTest, protected TestDatabase {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        openMainDatabase(dir.path());
        savedId_ = Shell::InstallationId;
        Shell::InstallationId = QStringLiteral("0A3");
        Shell::LinkSetup.ConnectionMode = 0;
        Shell::SelectFuhrparkNr = -1;
    }
    void TearDown() override
    {
        editor.reset();
        list.reset();
        closeMainDatabase();
        Shell::InstallationId = savedId_;
        Shell::LinkSetup.ConnectionMode = 0;
        LinkTest::TearDown();
    }

    // Two or three simulated stations "000001" ... on ptys (links built and open).
    void openStations(int count)
    {
        std::vector<StationRow> rows;
        std::vector<StationSimulator*> sims;
        for (int i = 0; i < count; ++i) {
            StationSimulator& s = *stations[size_t(i)];
            s.terminal().systemId = QStringLiteral("00000%1").arg(i + 1);
            s.onCommand = [this, i](const QString& c) { sequence << QStringLiteral("%1:").arg(i + 1) + body(c); };
            rows.push_back({i + 1, s.terminal().systemId, {}, {}, true});
            sims.push_back(&s);
        }
        openSimulatedStations(rows, sims);
    }

    // The command letters and data of a command, without address and checksum.
    static QString body(const QString& command) { return command.mid(7).chopped(2); }

    frmFuhrpark& openList()
    {
        editor.reset();   // a child of the list it was opened from
        list = std::make_unique<frmFuhrpark>();
        list->show();
        list->CreateWindowContent();
        return *list;
    }

    // The editor as the list opens it (the steps of ListWindow::RunEditor before the modal
    // show), shown without blocking so that a test can type and press "&Weiter".
    frmFEdit& openEditor(const QString& mode)
    {
        editor = std::make_unique<frmFEdit>(*list, list.get());
        editor->Mode = mode;
        editor->SetModeCaption();
        editor->ApplyModeVisibility();
        list->HandOverRow(mode, Shell::RowFieldNames, Shell::RowFieldValues);
        editor->SetTextFields();
        // shown without being modal, so that the choosers it opens are the modal windows
        editor->setModal(false);
        editor->show();
        return *editor;
    }

    // Moves the list to the vehicle with this Nr.
    void selectVehicle(qint64 nr)
    {
        jet::Recordset& rs = list->datDaten->recordset();
        ASSERT_TRUE(rs.FindFirst([nr](const jet::Recordset& r) { return r.value(QStringLiteral("Nr")).toLongLong() == nr; }));
        list->HiliteGrid();
    }

    StationSimulator first;
    StationSimulator second;
    StationSimulator third;
    std::array<StationSimulator*, 3> stations{&first, &second, &third};
    QStringList sequence; // "1:J0", "2:J0", "1:F0..." in the order the stations got them
    std::unique_ptr<frmFuhrpark> list;
    std::unique_ptr<frmFEdit> editor;

private:
    QString savedId_;
};
