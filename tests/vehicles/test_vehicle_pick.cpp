// The vehicle list as the chooser of the fuelling editors and of the fuelling selection.
#include "shell/frmStart.h"
#include "shell/shell_state.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "transactions/frmTBEdit.h"
#include "transactions/frmTEdit.h"
#include "transactions/frmTSelect.h"
#include "transactions/fuel_pickers.h"
#include "vehicles/frmFuhrpark.h"
#include "vehicles/vehicles_state.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Picks the row with this Kennzeichen in the list that opened modal, with "&Verwenden"; or
// (plate empty) closes it with the close box.
std::function<void(QWidget&)> pickPlate(const QString& plate, QString* parentWin)
{
    return [plate, parentWin](QWidget& w) {
        auto* list = qobject_cast<frmFuhrpark*>(&w);
        ASSERT_NE(list, nullptr);
        *parentWin = list->ParentWin;
        EXPECT_EQ(list->btnQuit->text(), "&Verwenden");
        EXPECT_EQ(list->btnQuit->toolTip(), "Gewählten Eintrag verwenden");
        if (plate.isEmpty())
            return;   // the closer closes the window
        jet::Recordset& rs = list->datDaten->recordset();
        ASSERT_TRUE(rs.FindFirst([&](const jet::Recordset& r) { return r.value("Kennzeichen").toString() == plate; }));
        list->HiliteGrid();
        list->btnQuit->click();
    };
}

} // namespace

class VehiclePick : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        addVehicle(1, "HO-AB 1");
        addVehicle(2, "HO-CD 2");
        addVehicle(3, "M-EF 3");
        Transactions::OpenVehicleChooser = &PickFromVehicleList;
    }
    void TearDown() override
    {
        Transactions::OpenVehicleChooser = nullptr;
        DatabaseTest::TearDown();
    }
};

TEST_F(VehiclePick, FromTheFuellingEditors)
{
    for (const char* opener : {"frmTEdit", "frmTBEdit"}) {
        SCOPED_TRACE(opener);
        std::unique_ptr<frmTEdit> e(QString(opener) == "frmTEdit" ? new frmTEdit : new frmTBEdit);
        QString parentWin;
        {
            ModalCloser closer(pickPlate("HO-CD 2", &parentWin));
            e->ChooseVehicle();
            EXPECT_EQ(closer.count(), 1);
        }
        EXPECT_EQ(parentWin, opener);
        EXPECT_EQ(e->lblFNr->text(), "2");
        EXPECT_EQ(e->lblFahrzeug->text(), "HO-CD 2");
        EXPECT_EQ(e->FahrzeugNr, 2);
        EXPECT_EQ(Vehicles::PickedFahrzeugNr, 2);
        // the close box: nothing chosen, the editor keeps its vehicle
        {
            ModalCloser closer(pickPlate("", &parentWin));
            e->ChooseVehicle();
        }
        EXPECT_EQ(Vehicles::PickedFahrzeugNr, -1);
        EXPECT_EQ(e->lblFNr->text(), "2");
    }
}

// The selection takes the vehicle highlighted last as its "F" link; the list's selection
// would be taken as the link's condition instead.
TEST_F(VehiclePick, FromTheFuellingSelection)
{
    QString join;
    frmTSelect d(join);
    QString parentWin;
    {
        ModalCloser closer(pickPlate("M-EF 3", &parentWin));
        d.LinkFuhrpark();
    }
    EXPECT_EQ(parentWin, "frmTSelect");
    EXPECT_EQ(Shell::SelectFuhrparkNr, 3);
    EXPECT_EQ(d.lblF->text(), "3");
    EXPECT_FALSE(d.lblF->isHidden());
}

// Opened as a chooser, the list never brings the main window back: the main window opened the
// vehicle list, the list opens a chooser of its own, and the main window stays hidden until
// the list it handed over to closes.
TEST_F(VehiclePick, ChooserLeavesTheMainWindowAlone)
{
    Shell::IniFilePath = dir.file("Quorvel.INI");
    frmStart main;
    main.Hooks.fetchFuelData = nullptr;
    RegisterFleetList(main);
    main.show();
    main.findChild<QPushButton*>("btnFuhrpark")->click();
    frmFuhrpark* fleet = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmFuhrpark*>(w); f && f->isVisible())
            fleet = f;
    ASSERT_NE(fleet, nullptr);
    EXPECT_FALSE(main.isVisible());
    QString parentWin;
    {
        ModalCloser closer(pickPlate("", &parentWin));
        const VehicleListPick pick = PickFromVehicleList(fleet, "frmTEdit");
        EXPECT_EQ(pick.picked, -1);
        EXPECT_EQ(pick.listSql, "SELECT * FROM Fuhrpark ");
        EXPECT_EQ(closer.count(), 1);
    }
    EXPECT_EQ(parentWin, "frmTEdit");
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(fleet->isVisible());
    fleet->close();
    // the window goes at the next turn of the event loop, and hands the main window back
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isVisible());
}
