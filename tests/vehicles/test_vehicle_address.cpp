// The address of a vehicle: chosen in the staff list, removed, stored with the vehicle and
// viewed from the vehicle list.
#include "vehicle_fixture.h"
#include "staff/frmPersonal.h"
#include "staff/frmPZuordnung.h"
#include "support/ModalCloser.h"
#include "vehicles/vehicle_fields.h"

namespace {

// Picks the person with this Nr in the staff list opened as a chooser, or (nr < 0) leaves the
// list with its close box; preselected receives the Nr highlighted when it opened.
std::function<void(QWidget&)> pickPerson(int nr, int* preselected = nullptr)
{
    return [nr, preselected](QWidget& w) {
        auto* staff = qobject_cast<frmPersonal*>(&w);
        ASSERT_NE(staff, nullptr);
        EXPECT_EQ(staff->ParentWin, "frmFEdit");
        EXPECT_TRUE(staff->btnDruck->isHidden());
        if (preselected)
            *preselected = staff->CurrentNr;
        if (nr < 0)
            return;
        jet::Recordset& rs = staff->datDaten->recordset();
        ASSERT_TRUE(rs.FindFirst([nr](const jet::Recordset& r) { return r.value("Nr").toInt() == nr; }));
        staff->HiliteGrid();
        staff->btnQuit->click();
    };
}

} // namespace

class VehicleAddress : public VehicleFixture {
protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        exec("ALTER TABLE Fuhrpark ADD COLUMN Strasse TEXT");
        addDriver(12, "Berg", "Anna");
        exec("UPDATE Personal SET Strasse = 'Hauptstr. 1' WHERE Nr = 12");
        insert("Personal", {{"Nr", 13}, {"Name", "Berg"}});
        addVehicle(1, "A", {{"#PPtr", 13}});
    }
    static QVariant person() { return scalar("SELECT [#PPtr] FROM Fuhrpark WHERE Nr = 1"); }
};

TEST_F(VehicleAddress, MappingFillsAndEmptiesTheColumn)
{
    insert("AdressZuordnung", {{"FeldPersonal", "Strasse"}, {"FeldFuhrpark", "Strasse"}});
    openList();
    frmFEdit& e = openEditor("E");
    EXPECT_EQ(e.lblPersonalLabel->text(), "13  Berg  ");
    int preselected = -1;
    {
        ModalCloser closer(pickPerson(12, &preselected));
        e.btnAdresse->click();
    }
    EXPECT_EQ(preselected, 13);
    EXPECT_EQ(e.lblPersonalLabel->text(), "12  Anna  Berg  ");
    EXPECT_EQ(e.PendingPersonNr, 12);
    EXPECT_EQ(e.txtFeld[0]->text(), "Hauptstr. 1");
    {
        ModalCloser closer(pickPerson(13));
        e.btnAdresse->click();
    }
    EXPECT_EQ(e.txtFeld[0]->text(), "");
    EXPECT_EQ(e.lblPersonalLabel->text(), "13  Berg  ");
    {
        ModalCloser closer(pickPerson(-1));   // left without "&Verwenden"
        e.btnAdresse->click();
    }
    EXPECT_EQ(e.PendingPersonNr, 13);
    EXPECT_EQ(e.lblPersonalLabel->text(), "13  Berg  ");
}

// A mapping that names no field of Personal: reported, and nothing of the choice is taken.
TEST_F(VehicleAddress, BadMappingChangesNothing)
{
    insert("AdressZuordnung", {{"FeldPersonal", "Strase"}, {"FeldFuhrpark", "Strasse"}});
    openList();
    frmFEdit& e = openEditor("E");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Bearbeiten eines Adresseintrags");
    {
        ModalCloser closer(pickPerson(12));
        e.btnAdresse->click();
    }
    EXPECT_EQ(e.lblPersonalLabel->text(), "13  Berg  ");
    EXPECT_EQ(e.PendingPersonNr, -1);
}

// "X" then saving: Null for a changed vehicle, nothing for a new one.
TEST_F(VehicleAddress, RemovedAddressIsStoredAsNull)
{
    exec("UPDATE Fuhrpark SET Code = 5, MaxMenge = 10 WHERE Nr = 1");
    openList();
    frmFEdit& e = openEditor("E");
    e.btnKillAddress->click();
    EXPECT_EQ(e.lblPersonalLabel->text(), "");
    EXPECT_EQ(e.PendingPersonNr, -2);
    e.txtNotiz->setText("n");   // nothing the stations keep
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    EXPECT_TRUE(person().isNull());

    frmFEdit& n = openEditor("N");
    {
        ModalCloser closer(pickPerson(12));
        n.btnAdresse->click();
    }
    n.btnKillAddress->click();
    n.txtKennzeichen->setText("NEU");
    n.txtCode->setText("7");
    n.txtMenge->setText("10");
    ScriptedPrompt prompt;
    prompt.ok("Funktion abgebrochen, da keine Station aktiviert ist");
    n.Weiter();
    EXPECT_EQ(n.Continue, -1);
    EXPECT_TRUE(scalar("SELECT [#PPtr] FROM Fuhrpark WHERE Kennzeichen = 'NEU'").isNull());
}

// A person chosen in the staff list is stored with the vehicle: a changed one and a new one.
TEST_F(VehicleAddress, ChosenAddressIsStored)
{
    exec("UPDATE Fuhrpark SET Code = 5, MaxMenge = 10 WHERE Nr = 1");
    openList();
    frmFEdit& e = openEditor("E");
    {
        ModalCloser closer(pickPerson(12));
        e.btnAdresse->click();
    }
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    EXPECT_EQ(person().toInt(), 12);

    frmFEdit& n = openEditor("N");
    {
        ModalCloser closer(pickPerson(13));
        n.btnAdresse->click();
    }
    n.txtKennzeichen->setText("NEU");
    n.txtCode->setText("7");
    n.txtMenge->setText("10");
    ScriptedPrompt prompt;
    prompt.ok("Funktion abgebrochen, da keine Station aktiviert ist");
    n.Weiter();
    EXPECT_EQ(n.Continue, -1);
    EXPECT_EQ(scalar("SELECT [#PPtr] FROM Fuhrpark WHERE Kennzeichen = 'NEU'").toInt(), 13);
}

TEST_F(VehicleAddress, ListShowsTheAssignedPerson)
{
    addVehicle(2, "B");
    addVehicle(3, "C", {{"#PPtr", 99}});
    frmFuhrpark& w = openList();
    {
        ModalCloser closer([](QWidget& d) {
            EXPECT_NE(qobject_cast<frmPZuordnung*>(&d), nullptr);
            EXPECT_EQ(d.windowTitle(), "Quorvel 3-Adresse");
        });
        w.btnPersonal->click();
        EXPECT_EQ(closer.count(), 1);
    }
    for (int nr : {2, 3}) {
        selectVehicle(nr);
        ScriptedPrompt prompt;
        prompt.ok("Zu diesem Fahrzeug existiert keine Adresszuordnung");
        w.btnPersonal->click();
    }
    EXPECT_TRUE(w.btnPersonal->isEnabled());
}

// The label of the assigned person: number, first name and name, each followed by two blanks;
// a part that is Null or empty is left out.
TEST(PersonLabelText, EmptyAndNullPartsAreLeftOut)
{
    const struct {
        QVariant nr, vorname, name;
        const char* label;
    } cases[] = {
        {12, QStringLiteral("Ute"), QStringLiteral("Berg"), "12  Ute  Berg  "},
        {12, QVariant(), QStringLiteral("Berg"), "12  Berg  "},
        {12, QString(""), QStringLiteral("Berg"), "12  Berg  "},
        {12, QStringLiteral("Ute"), QString(""), "12  Ute  "},
        {QVariant(), QString(""), QVariant(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PersonLabel(c.nr, c.vorname, c.name), QString::fromUtf8(c.label));
}
