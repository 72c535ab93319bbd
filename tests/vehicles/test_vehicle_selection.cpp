// The vehicle selection: the criteria as the list's query, run against a small fleet, and the
// store of the last criteria.
#include "vehicle_fixture.h"
#include "support/ModalCloser.h"
#include "vehicles/vehicle_selection.h"

// Three vehicles chosen so that each criterion separates them: every case below names the ones it
// must find, and a near miss among the others shows a condition that is too wide.
class VehicleSelection : public VehicleFixture {
protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        // Added before the list opens, so that the list and the editor find a user column; the
        // blank in its name forces brackets in the query.
        exec("ALTER TABLE Fuhrpark ADD COLUMN [Halter Name] TEXT");
        // Sorte 5 is slots A and C, and KM-Stand 1 means that no reading is asked.
        addVehicle(1, "B-AB 1", {{"Termin1", 45458.0}, {"Grund3", "TÜV"}, {"Gruppe", 5}, {"Verbrauch", 7.5},
                                 {"Sorte", 5}, {"KM-Stand", 1}});
        // Sorte 69 is the same slots plus 64 for hours, and the negative KM-Stand is a takeover.
        // "TÜV" stands in Grund1 here, so a search in Grund3 must pass this vehicle by.
        addVehicle(2, "B-CD 2", {{"Gruppe", 1}, {"Sorte", 69}, {"KM-Stand", -500}, {"Grund1", "TÜV"}});
        addVehicle(3, "O'Neil 3", {{"Gruppe", 5}, {"Sorte", 1}, {"Halter Name", "Berg"}});
        // The stored criteria are shared state that outlives a test, so each test starts with
        // empty slots.
        Vehicles::FFieldValues = QStringList(kFFieldSlots);
    }
    // The Nr of the listed vehicles in list order.
    QList<int> listed()
    {
        QList<int> nrs;
        jet::Recordset& rs = list->datDaten->recordset();
        // An empty selection returns here, before the cursor is moved.
        if (rs.RecordCount() < 1)
            return nrs;
        // Walks the list's own recordset, not a copy, and leaves it at the end.
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            nrs << rs.value("Nr").toInt();
        return nrs;
    }
};

TEST_F(VehicleSelection, CriteriaSelectTheFleet)
{
    struct Case {
        const char* what;
        std::function<void(frmFEdit&)> fill;
        const char* sql;   // nullptr: not checked
        int cont;
        QList<int> nrs;
    };
    // Weiter sets Continue to 2 when there is a criterion, even if nothing matches, and to 3 when
    // there is none. The blanks in the expected SQL count, as the text is compared whole.
    const std::vector<Case> cases = {
        {"plate alone", [](frmFEdit& e) { e.txtKennzeichen->setText("B-*"); },
         " SELECT * FROM Fuhrpark WHERE  Kennzeichen LIKE 'B-*'", 2, {1, 2}},
        {"plate and Termin1",
         [](frmFEdit& e) {
             e.txtKennzeichen->setText("B-*");
             // The date becomes its day serial: 15.06.2024 is 45458, the value stored for vehicle
             // 1.
             e.txtTermin1->setText("15.06.2024");
         },
         " SELECT * FROM Fuhrpark WHERE  Kennzeichen LIKE 'B-*' AND Termin1 = 45458", 2, {1}},
        {"Grund3 alone", [](frmFEdit& e) { e.txtGrund3->setText("TÜV"); }, nullptr, 2, {1}},
        {"groups 1 and 3",
         [](frmFEdit& e) {
             // Groups are compared as a whole mask, 1 + 4 = 5, so vehicle 2, in group 1 alone, is
             // not listed.
             e.chkGruppe[0]->setChecked(true);
             e.chkGruppe[2]->setChecked(true);
         },
         " SELECT * FROM Fuhrpark WHERE  Gruppe = 5", 2, {1, 3}},
        {"Verbrauch", [](frmFEdit& e) { e.txtVerbrauch->setText("7,50"); },
         " SELECT * FROM Fuhrpark WHERE  Verbrauch = 7.50", 2, {1}},
        {"slots A and C",
         [](frmFEdit& e) {
             // The hours flag does not count here: 5 and 69 both match, while vehicle 3 with slot
             // A alone does not.
             e.chkSorte[0]->setChecked(true);
             e.chkSorte[2]->setChecked(true);
         },
         nullptr, 2, {1, 2}},
        {"hours", [](frmFEdit& e) { e.optKMH[1]->setChecked(true); }, nullptr, 2, {2}},
        {"none asked", [](frmFEdit& e) { e.optKM[1]->setChecked(true); }, nullptr, 2, {1}},
        {"take over", [](frmFEdit& e) { e.optKM[2]->setChecked(true); }, nullptr, 2, {2}},
        {"apostrophe", [](frmFEdit& e) { e.txtKennzeichen->setText("O'N*"); },
         " SELECT * FROM Fuhrpark WHERE  Kennzeichen LIKE 'O''N*'", 2, {3}},
        {"user column with a blank", [](frmFEdit& e) { e.txtFeld[0]->setText("Berg"); },
         " SELECT * FROM Fuhrpark WHERE  [Halter Name] LIKE 'Berg'", 2, {3}},
        {"matches nothing", [](frmFEdit& e) { e.txtKennzeichen->setText("X*"); }, nullptr, 2, {}},
        {"no criterion", [](frmFEdit&) {}, "SELECT * FROM Fuhrpark ", 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openList();
        frmFEdit& e = openEditor("S");
        // Empties the form first, so that only the case's own criteria reach the query.
        e.btnClear->click();
        c.fill(e);
        e.Weiter();
        EXPECT_EQ(e.Continue, c.cont);
        EXPECT_FALSE(e.isVisible());
        if (c.sql) {
            EXPECT_EQ(Vehicles::FuhrparkListSql, QString::fromUtf8(c.sql));
        }
        EXPECT_EQ(listed(), c.nrs);
    }
}

// The list's "&Selekt" and "&X" with the red mark.
TEST_F(VehicleSelection, FilterMarkFollowsTheSelection)
{
    frmFuhrpark& w = openList();
    Vehicles::FFieldValues[0] = "X*";
    {
        // The click on "&Selekt" blocks while the editor is modal, so the closer has to be in
        // place before it.
        ModalCloser closer([](QWidget& d) {
            auto* e = qobject_cast<frmFEdit*>(&d);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->txtKennzeichen->text(), "X*");
            e->btnQuit->click();
        });
        w.btnSelekt->click();
    }
    // Leaving through btnQuit still applied "X*": no plate matches, so the grid is hidden and the
    // count is zero.
    EXPECT_TRUE(w.FilterMarked());
    EXPECT_TRUE(w.grdDaten->isHidden());
    EXPECT_EQ(w.lblRecords->text(), "00000");
    w.btnX->click();
    EXPECT_FALSE(w.FilterMarked());
    EXPECT_EQ(listed(), (QList<int>{1, 2, 3}));
    // "&X" lifts the filter but keeps the stored criteria for the next selection.
    EXPECT_EQ(Vehicles::FFieldValues[0], "X*");
}

// The store: groups 2 and 4 come back; a text in a check slot leaves its box alone.
TEST_F(VehicleSelection, FieldValuesRoundTrip)
{
    openList();
    {
        // The block ends this reference before the second openEditor call destroys the editor
        // behind it.
        frmFEdit& e = openEditor("S");
        e.chkGruppe[1]->setChecked(true);
        e.chkGruppe[3]->setChecked(true);
        e.txtKennzeichen->setText("B-*");
        e.optKM[2]->setChecked(true);
        e.txtFeld[0]->setText("Berg");
        e.SaveFieldValues();
    }
    EXPECT_EQ(Vehicles::FFieldValues[0], "B-*");
    EXPECT_EQ(Vehicles::FFieldValues[20], "3");
    EXPECT_EQ(Vehicles::FFieldValues[28], "1");
    EXPECT_EQ(Vehicles::FFieldValues[37], "Berg");
    Vehicles::FFieldValues[22] = "Diesel";
    Vehicles::FFieldValues[2] = "";
    frmFEdit& e = openEditor("S");
    // This editor is a new object, so the values checked below come from the store and not from
    // the earlier form.
    e.BeforeShow();
    // Group 2 is bit value 2 and group 4 is 8, together 10.
    EXPECT_EQ(e.GroupBits(), 10);
    EXPECT_EQ(e.txtKennzeichen->text(), "B-*");
    EXPECT_TRUE(e.optKM[2]->isChecked());
    // The restored takeover option also has to lock the reading's box, not just check its button.
    EXPECT_FALSE(e.txtKMStand->isEnabled());
    EXPECT_FALSE(e.chkSorte[0]->isChecked());
    EXPECT_EQ(e.txtFeld[0]->text(), "Berg");
}
