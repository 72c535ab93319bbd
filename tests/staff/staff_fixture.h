#pragma once
#include "link/link_fixture.h"
#include "shell/shell_state.h"
#include "staff/frmPEdit.h"
#include "staff/frmPersonal.h"
#include "staff/staff_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <memory>

// A staff table in a fresh database, the staff list over it, and two simulated stations
// "000001" and "000002" on ptys (links built and open, connection mode 0). The
// installation is "123", so person 26 is "0001A123" at the stations.
class StaffFixture : public LinkTest, protected TestDatabase {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        openMainDatabase(dir.path());
        savedId_ = Shell::InstallationId;
        Shell::InstallationId = QStringLiteral("123");
        Shell::LinkSetup.ConnectionMode = 0;
        first.terminal().systemId = QStringLiteral("000001");
        second.terminal().systemId = QStringLiteral("000002");
        first.onCommand = [this](const QString& c) { sequence << QStringLiteral("1:") + body(c); };
        second.onCommand = [this](const QString& c) { sequence << QStringLiteral("2:") + body(c); };
        openSimulatedStations({{1, first.terminal().systemId, {}, {}, true}, {2, second.terminal().systemId, {}, {}, true}},
                              {&first, &second});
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

    // The command letters and data of a command, without address and checksum.
    static QString body(const QString& command) { return command.mid(7).chopped(2); }
    static QStringList bodies(const StationSimulator& sim)
    {
        QStringList out;
        for (const QString& c : sim.commands())
            out << body(c);
        return out;
    }

    qint64 person(const QString& name, const QString& vorname, qint64 code, const Fields& more = {})
    {
        Fields f{{"Name", name}, {"Vorname", vorname}, {"Code", code}};
        for (const char* field : {"Sperre", "Gruppe"}) {
            const bool given = std::any_of(more.begin(), more.end(), [&](const auto& m) { return m.first == field; });
            if (!given)
                f.emplace_back(QString::fromLatin1(field), field[0] == 'S' ? 0 : 5);
        }
        f.insert(f.end(), more.begin(), more.end());
        return insert(QStringLiteral("Personal"), f);
    }

    frmPersonal& openList()
    {
        editor.reset();   // a child of the list it was opened from
        list = std::make_unique<frmPersonal>();
        list->show();
        list->CreateWindowContent();
        return *list;
    }

    // The editor as the list opens it (the steps of ListWindow::RunEditor before the modal
    // show), shown without blocking so that a test can type and press "&Weiter".
    frmPEdit& openEditor(const QString& mode)
    {
        editor = std::make_unique<frmPEdit>(*list, list.get());
        editor->Mode = mode;
        editor->SetModeCaption();
        editor->ApplyModeVisibility();
        list->HandOverRow(mode, Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues);
        editor->SetTextFields();
        editor->show();
        return *editor;
    }

    // Moves the list to the person with this Nr.
    void selectPerson(qint64 nr)
    {
        jet::Recordset& rs = list->datDaten->recordset();
        ASSERT_TRUE(rs.FindFirst([nr](const jet::Recordset& r) { return r.value(QStringLiteral("Nr")).toLongLong() == nr; }));
        list->HiliteGrid();
    }

    StationSimulator first;
    StationSimulator second;
    QStringList sequence; // "1:J0", "2:J0", "1:P0..." in the order the stations got them
    std::unique_ptr<frmPersonal> list;
    std::unique_ptr<frmPEdit> editor;

private:
    QString savedId_;
};
