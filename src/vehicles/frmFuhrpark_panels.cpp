// The vehicle list's selection, its deadline and interval panels and the address view.
#include "vehicles/frmFuhrpark.h"

#include "platform/JetDatabase.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/panel_box.h"
#include "shell/reminders.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "staff/frmPZuordnung.h"
#include "vehicles/frmFEdit.h"
#include "vehicles/vehicles_state.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// ---- selection and the whole list -----------------------------------------------------------

void frmFuhrpark::btnSelekt_Click()
{
    // The vehicle editor doubles as the selection dialog: mode "S" opens it for criteria, and it
    // gets the field names and values that the Shell row hand-over holds. ShowSelectionResult then
    // acts on what RunEditor returns.
    frmFEdit editor(*this, this);
    ShowSelectionResult(RunEditor(editor, QStringLiteral("S"), Shell::RowFieldNames, Shell::RowFieldValues));
}

void frmFuhrpark::btnX_Click()
{
    // The two panels write their filter into this same global, so the full query has to be put
    // back here before the reload; otherwise the list would keep the last selection's or panel's
    // rows.
    Vehicles::FuhrparkListSql = kFuhrparkListSql;
    Vehicles::FuhrparkListSortOrder = kFuhrparkListOrder;
    SetFilterMark(false);
    // the sort mark goes to Kennzeichen, whose order the list shows now
    ReloadInOwnOrder(QStringLiteral("Kennzeichen"));
}

// ---- the panels --------------------------------------------------------------------------------

void frmFuhrpark::buildPanels()
{
    // The callback only exchanges the list's query. It works out today's day number when it runs,
    // not when the panel is built, and gets the days back and ahead from the panel.
    pnlTermine = new DuePanel(*this, DeadlinePanelSetup(), [this](int back, int ahead) {
        Vehicles::FuhrparkListSql = VehicleDeadlineSql(DayNumberToday(Today), back, ahead);
    });
    // the interval boxes do not check themselves when they are left
    pnlIntervalle = new DuePanel(*this,
                                 {"pnlIntervalle", "txtIVon", "txtIBis", "", "", "Intervalle rückreichend",
                                  "Intervalle vorausreichend", "KM", "btnIWeiter", "btnIAbbrechen", "IntervalBack",
                                  "IntervalAdvance", "10000", "1000", "10000", "1000", 100000, 900,
                                  /*checksOnLeave=*/false},
                                 [](int back, int ahead) { Vehicles::FuhrparkListSql = ServiceIntervalSql(back, ahead); });
}

// Both pointers are used without a check, so buildPanels must have run before a panel is opened.
void frmFuhrpark::OpenPanel(bool deadlines) { (deadlines ? pnlTermine : pnlIntervalle)->Open(); }

// ---- the address view ---------------------------------------------------------------------

void frmFuhrpark::btnPersonal_Click()
{
    // The buttons stay off until the end of the method. A std::exception from the reads ends in
    // the catch below, so EnableButtons is reached on that path as well.
    DisableButtons();
    try {
        BusyCursor busy;
        const qint32 nr = datDaten->recordset().value(QStringLiteral("Nr")).toInt();
        jet::Recordset vehicle =
            Db().OpenRecordset(QStringLiteral("SELECT [#PPtr] FROM Fuhrpark WHERE Nr = ?"), {nr});
        // Stays empty in three cases that end in the same message: the vehicle's row is gone, its
        // #PPtr is Null, or #PPtr names a person who no longer exists.
        std::optional<jet::Recordset> person;
        if (!vehicle.IsEOF() && !vehicle.value(0).isNull()) {
            person = Db().OpenRecordset(QStringLiteral("SELECT * FROM Personal WHERE Nr = ?"),
                                                       {vehicle.value(0).toLongLong()});
            // An optional that holds an empty recordset would still test as true below, and the
            // form would be filled without a row.
            if (person->IsEOF())
                person.reset();
        }
        if (person) {
            frmPZuordnung view(this);
            view.setWindowTitle(Prompt::kTitle + QStringLiteral("-Adresse"));
            view.SetTextFields(*person);
            // busy itself lives until the end of the try block, so the busy cursor has to be ended
            // by hand before the form or the message waits for the user.
            busy.done();
            CenterAndShowForm(&view, true);
        } else {
            busy.done();
            Prompt::message(QStringLiteral("Zu diesem Fahrzeug existiert keine Adresszuordnung"), Prompt::Icon::Warning);
        }
    } catch (const std::exception& e) {
        Prompt::message(QStringLiteral("Fehler beim Laden der Adressdaten. Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
    }
    EnableButtons();
    FocusGrid();
}
