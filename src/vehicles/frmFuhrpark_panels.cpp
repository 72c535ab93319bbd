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

namespace {
const QString kQuorvel = QStringLiteral("Quorvel");
const QColor kBoxFocus(255, 255, 0);
} // namespace

// ---- selection and the whole list -----------------------------------------------------------

void frmFuhrpark::btnSelekt_Click()
{
    frmFEdit editor(*this, this);
    ShowSelectionResult(RunEditor(editor, QStringLiteral("S"), Shell::RowFieldNames, Shell::RowFieldValues));
}

void frmFuhrpark::btnX_Click()
{
    Vehicles::FuhrparkListSql = kFuhrparkListSql;
    Vehicles::FuhrparkListSortOrder = kFuhrparkListOrder;
    SetFilterMark(false);
    // the sort mark goes to Kennzeichen, whose order the list shows now
    ReloadInOwnOrder(QStringLiteral("Kennzeichen"));
}

// ---- the panels --------------------------------------------------------------------------------

namespace {

struct PanelSetup {
    const char* panel;
    const char* from;
    const char* to;
    const char* fromCaption;
    const char* toCaption;
    const char* unit;
    const char* weiter;
    const char* abbrechen;
};

} // namespace

QFrame* frmFuhrpark::buildPanel(bool deadlines)
{
    const PanelSetup s = deadlines ? PanelSetup{"pnlTermine", "txtTVon", "txtTBis", "Termine rückreichend",
                                                "Termine vorausreichend", "Tage", "btnTWeiter", "btnTAbbrechen"}
                                   : PanelSetup{"pnlIntervalle", "txtIVon", "txtIBis", "Intervalle rückreichend",
                                                "Intervalle vorausreichend", "KM", "btnIWeiter", "btnIAbbrechen"};
    auto* panel = new QFrame(this);
    panel->setObjectName(QString::fromLatin1(s.panel));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(panel);
    QLineEdit*& from = deadlines ? txtTVon : txtIVon;
    QLineEdit*& to = deadlines ? txtTBis : txtIBis;
    auto row = [&](const char* caption, QLineEdit*& box, const char* name) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QString::fromUtf8(caption), panel));
        box = MakeNamedBox(panel, name, 10, true);
        box->setFixedWidth(Twips::toPixels(900));
        line->addWidget(box);
        line->addWidget(new QLabel(QString::fromLatin1(s.unit), panel));
        line->addStretch();
        rows->addLayout(line);
    };
    row(s.fromCaption, from, s.from);
    row(s.toCaption, to, s.to);
    if (deadlines) {
        // only the deadline boxes check themselves when they are left
        txtTVon->installEventFilter(this);
        txtTBis->installEventFilter(this);
    }
    auto* buttons = new QHBoxLayout;
    QPushButton*& weiter = deadlines ? btnTWeiter : btnIWeiter;
    QPushButton*& abbrechen = deadlines ? btnTAbbrechen : btnIAbbrechen;
    weiter = MakeDialogButton(panel, s.weiter, QStringLiteral("&Weiter"));
    abbrechen = MakeDialogButton(panel, s.abbrechen, QStringLiteral("&Abbrechen"));
    buttons->addWidget(weiter);
    buttons->addWidget(abbrechen);
    rows->addLayout(buttons);
    connect(weiter, &QPushButton::clicked, this, [this, deadlines] {
        if (deadlines)
            btnTWeiter_Click();
        else
            btnIWeiter_Click();
    });
    connect(abbrechen, &QPushButton::clicked, this, [this, panel] {
        panel->hide();
        CreateWindowContent();
    });
    // over the list, centred; the grid is hidden while a panel is up
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, panel, 0, Qt::AlignHCenter);
    panel->hide();
    return panel;
}

void frmFuhrpark::OpenPanel(bool deadlines)
{
    DisableButtons();
    if (deadlines) {
        txtTVon->setText(ReadIniValue(kQuorvel, QStringLiteral("DeadlineBack"), QStringLiteral("30")));
        txtTBis->setText(ReadIniValue(kQuorvel, QStringLiteral("DeadlineAdvance"), QStringLiteral("3")));
        pnlTermine->show();
        txtTVon->setFocus();
    } else {
        txtIVon->setText(ReadIniValue(kQuorvel, QStringLiteral("IntervalBack"), QStringLiteral("10000")));
        txtIBis->setText(ReadIniValue(kQuorvel, QStringLiteral("IntervalAdvance"), QStringLiteral("1000")));
        pnlIntervalle->show();
        txtIVon->setFocus();
    }
}

bool frmFuhrpark::CheckPanelBox(QLineEdit* box, const QString& fill, double maximum)
{
    return CheckPanelNumberBox(box, fill, maximum, checkingBox_);
}

bool frmFuhrpark::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == txtTVon || watched == txtTBis) && !checkingBox_) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusIn)
            SetBaseColour(box, kBoxFocus);
        // leaving for the panel's buttons or the window's close checks nothing here:
        // "&Weiter" checks both boxes itself, the others need no valid entry
        else if (event->type() == QEvent::FocusOut && pnlTermine->isVisible() && isVisible()) {
            const QWidget* next = QApplication::focusWidget();
            if (next != btnTWeiter && next != btnTAbbrechen && next != btnQuit)
                CheckPanelBox(box, QStringLiteral("30"), 1000);
        }
        return false;
    }
    return ListWindow::eventFilter(watched, event);
}

void frmFuhrpark::btnTWeiter_Click()
{
    if (!CheckPanelBox(txtTVon, QStringLiteral("30"), 1000) || !CheckPanelBox(txtTBis, QStringLiteral("30"), 1000))
        return;
    WriteIniValue(kQuorvel, QStringLiteral("DeadlineBack"), txtTVon->text());
    WriteIniValue(kQuorvel, QStringLiteral("DeadlineAdvance"), txtTBis->text());
    const int today = Today ? *Today : int(DateFromText(FormatDateText(DaySerialFromDate(QDate::currentDate()))));
    Vehicles::FuhrparkListSql = VehicleDeadlineSql(today, txtTVon->text().toInt(), txtTBis->text().toInt());
    pnlTermine->hide();
    CreateWindowContent();
    SetFilterMark(true);
}

void frmFuhrpark::btnIWeiter_Click()
{
    if (!CheckPanelBox(txtIVon, QStringLiteral("10000"), 100000)
        || !CheckPanelBox(txtIBis, QStringLiteral("1000"), 100000))
        return;
    WriteIniValue(kQuorvel, QStringLiteral("IntervalBack"), txtIVon->text());
    WriteIniValue(kQuorvel, QStringLiteral("IntervalAdvance"), txtIBis->text());
    Vehicles::FuhrparkListSql = ServiceIntervalSql(txtIVon->text().toInt(), txtIBis->text().toInt());
    pnlIntervalle->hide();
    CreateWindowContent();
    SetFilterMark(true);
}

// ---- the address view ---------------------------------------------------------------------

void frmFuhrpark::btnPersonal_Click()
{
    DisableButtons();
    try {
        BusyCursor busy;
        const qint32 nr = datDaten->recordset().value(QStringLiteral("Nr")).toInt();
        jet::Recordset vehicle =
            Db().OpenRecordset(QStringLiteral("SELECT [#PPtr] FROM Fuhrpark WHERE Nr = ?"), {nr});
        std::optional<jet::Recordset> person;
        if (!vehicle.IsEOF() && !vehicle.value(0).isNull()) {
            person = Db().OpenRecordset(QStringLiteral("SELECT * FROM Personal WHERE Nr = ?"),
                                                       {vehicle.value(0).toLongLong()});
            if (person->IsEOF())
                person.reset();
        }
        if (person) {
            frmPZuordnung view(this);
            view.setWindowTitle(Prompt::kTitle + QStringLiteral("-Adresse"));
            view.SetTextFields(*person);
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
