// The controls of the maintenance window and where they sit.
#include "maintenance/frmWartung.h"

#include "shell/exchange_guard.h"
#include "shell/window_utils.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A panel of the window: a frame whose controls flow in rows.
QFrame* MakePanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromUtf8(name));
    return panel;
}

// Rows stack from top to bottom in the order of the calls. addLayout makes the new row a child of
// the column, which owns it from then on, so a caller fills the returned pointer and must not
// delete it.
QHBoxLayout* Row(QVBoxLayout* rows)
{
    auto* row = new QHBoxLayout;
    rows->addLayout(row);
    return row;
}

// A caption in a row, without a name of its own.
QLabel* Caption(QWidget* panel, const QString& text)
{
    // Having no object name, a caption cannot be reached by a findChild for a name. Text that
    // changes at run time needs AddLabel instead.
    return new QLabel(text, panel);
}
} // namespace

// Makes the button as a child of the panel, which owns it, and files it in buttons_ under its
// name. A name given twice would overwrite the first entry, so names must be unique across the
// tabs and not just within one panel: btnSummeL_0 to 3 sit on one tab and btnSummeL_4 to 7 on
// another.
QPushButton* frmWartung::AddButton(QWidget* panel, const QString& name, const QString& caption, const QString& toolTip)
{
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(name);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    // Inside a QDialog a push button is auto-default, and Enter typed in a text box would then
    // click one. With this off, Enter in a box such as txtDatum starts no command.
    b->setAutoDefault(false);
    buttons_[name] = b;
    return b;
}

// Labels are not entered in a table as the buttons are. The object name is what lets
// SetDesignState and the click handlers fetch one again through findChild.
QLabel* frmWartung::AddLabel(QWidget* panel, const QString& name, const QString& caption)
{
    auto* l = new QLabel(caption, panel);
    l->setObjectName(name);
    return l;
}

QLineEdit* frmWartung::AddBox(QWidget* panel, const QString& name)
{
    auto* box = new QLineEdit(panel);
    box->setObjectName(name);
    return box;
}

// The prefix of the name decides what is made: "lbl" or "Label" gives a label, "txt" an input box,
// and anything else a button. "Label_Para" therefore becomes a label, while "CFWrite" becomes a
// button although it lacks "btn". The test is case-sensitive. A caption or tip given to a "txt"
// item is ignored, and a tip given to a label is too.
void frmWartung::FillRow(QWidget* panel, QHBoxLayout* row, std::initializer_list<RowItem> items)
{
    for (const RowItem& item : items) {
        // Names carry umlauts, as in "btnPrüfsumme" and "btnELöschen", so they are decoded as
        // UTF-8. The lookups in SetDesignState and ConnectHandlers decode their literals the same
        // way; mixing in a Latin-1 conversion would make such a name miss.
        const QString name = QString::fromUtf8(item.name);
        if (name.startsWith(QLatin1String("lbl")) || name.startsWith(QLatin1String("Label")))
            row->addWidget(AddLabel(panel, name, QString::fromUtf8(item.caption)));
        else if (name.startsWith(QLatin1String("txt")))
            row->addWidget(AddBox(panel, name));
        else
            row->addWidget(AddButton(panel, name, QString::fromUtf8(item.caption), QString::fromUtf8(item.tip)));
    }
    // The stretch takes the spare width, which keeps the controls packed to the left. A widget
    // added to the row after this call would land to the right of the gap, so FillRow has to be
    // the last to add to a row.
    row->addStretch();
}

void frmWartung::BuildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The layout pins the window to its size hint and the user cannot resize it. Anything that
    // changes the hint, such as a control shown or hidden, would resize the window, which is why
    // the panels and the abort button keep their room while hidden.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // made in the order of the window, which is the order of the focus
    BuildButtonBar(outer);
    // Creates pnlA, pnlC and pnlB, on which the three tab builders below install their layouts, so
    // it has to run before them.
    BuildTabs(outer);
    BuildMaintenanceTab();
    BuildJournalTab();
    BuildRepairTab();
    BuildStatusBar(outer);
    // The timer is only made and connected at this point; this function gives it no interval and
    // does not start it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &frmWartung::Timer1_Timer);
    // Looks controls up by name and uses the results unchecked, so all the panels must have been
    // built by now.
    SetDesignState();
    // Connecting last means that nothing done during the build reaches a handler. Adding the first
    // tab, for one, makes it current and emits currentChanged, which would otherwise run
    // TabStrip1_Click in a half-built window.
    ConnectHandlers();
}

// The button bar: closing, help, the station list and the link.
void frmWartung::BuildButtonBar(QVBoxLayout* outer)
{
    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    // A plain child widget shows its parent's background. With auto-fill it paints its own
    // palette's window colour, so a colour set on the bar becomes visible.
    pnlButtons->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(pnlButtons);
    btnQuit = AddButton(pnlButtons, QStringLiteral("btnQuit"), QStringLiteral("&Schließen"),
                        QStringLiteral("Fenster schließen"));
    btnHelp = AddButton(pnlButtons, QStringLiteral("btnHelp"), QStringLiteral("?"), QStringLiteral("Hilfe"));
    // font() gives read-only access, so the font is copied, changed and set again. Family and size
    // stay as they were.
    QFont bold = btnHelp->font();
    bold.setBold(true);
    btnHelp->setFont(bold);
    lstSysteme = new QComboBox(pnlButtons);
    lstSysteme->setObjectName(QStringLiteral("lstSysteme"));
    // The list is still empty here. The minimum reserves a width of about thirty characters,
    // independent of the entries it gets later.
    lstSysteme->setMinimumContentsLength(30);
    lblVerbindung = AddLabel(pnlButtons, QStringLiteral("lblVerbindung"), QStringLiteral("Aktiv"));
    SetTextColour(lblVerbindung, QColor(255, 0, 0));
    // The label keeps no room while hidden. When it appears, the stretch after it in the bar gives
    // up the width, so the connection buttons at the right edge stay in place as long as the
    // stretch is wide enough.
    lblVerbindung->hide();
    btnVerbindung = AddButton(pnlButtons, QStringLiteral("btnVerbindung"), QStringLiteral("Verbindung"),
                              QStringLiteral("Verbindung zur Station herstellen"));
    btnVX = AddButton(pnlButtons, QStringLiteral("btnVX"), QStringLiteral("X"),
                      QStringLiteral("Verbindung zur Station schließen"));
    bar->addWidget(btnQuit);
    bar->addWidget(btnHelp);
    bar->addWidget(Caption(pnlButtons, QStringLiteral("System")));
    bar->addWidget(lstSysteme);
    bar->addWidget(lblVerbindung);
    bar->addStretch();
    bar->addWidget(btnVerbindung);
    bar->addWidget(btnVX);
    outer->addWidget(pnlButtons);
}

// The tabs; each tab names its panel, so that a tab taken away leaves the others right.
void frmWartung::BuildTabs(QVBoxLayout* outer)
{
    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    outer->addWidget(TabStrip1);

    auto* panels = new QWidget(this);
    auto* stack = new QGridLayout(panels);
    stack->setContentsMargins(0, 0, 0, 0);
    // A, C, B is the order of the tabs: pnlC is the journal and pnlB the repair panel.
    pnlA = MakePanel(panels, "pnlA");
    pnlC = MakePanel(panels, "pnlC");
    pnlB = MakePanel(panels, "pnlB");
    for (QFrame* panel : {pnlA, pnlC, pnlB}) {
        QSizePolicy policy = panel->sizePolicy();
        // All three panels share grid cell (0, 0). Because a hidden panel still counts in the
        // layout, the cell is as large as the largest of them, and the fixed-size window does not
        // jump when the tab changes.
        policy.setRetainSizeWhenHidden(true);
        panel->setSizePolicy(policy);
        stack->addWidget(panel, 0, 0);
    }
    outer->addWidget(panels);
    TabStrip1->addTab(QStringLiteral("Wartung"));
    // The data is stored as a QWidget*, so it should be read back from tabData as that type. The
    // index must be that of the tab just added, so a tab inserted between these needs the numbers
    // after it shifted.
    TabStrip1->setTabData(0, QVariant::fromValue<QWidget*>(pnlA));
    TabStrip1->addTab(QStringLiteral("Journal"));
    TabStrip1->setTabData(1, QVariant::fromValue<QWidget*>(pnlC));
    TabStrip1->addTab(QStringLiteral("Reparatur"));
    TabStrip1->setTabData(2, QVariant::fromValue<QWidget*>(pnlB));
}

// "Wartung": the station commands.
void frmWartung::BuildMaintenanceTab()
{
    auto* a = new QVBoxLayout(pnlA);
    FillRow(pnlA, Row(a),
         {{"btnSperren", "&Sperren", "Zielsystem sperren"},
          {"btnEntsperren", "&Entsperren"},
          {"btnReset", "&Reset", "Zielsystem rücksetzen"},
          {"btnLeeren", "&Leeren", "Tankdaten im Zielsystem entfernen"},
          {"btnManuell", "&Manuell", "Zielsystem in manuellen Betrieb setzen"},
          {"btnAutomat", "&Automat"},
          {"lblGesperrt", "Gesperrt"}});
    // The "* * *" stands in until a value is known. SetDesignState gives this label a minimum
    // width, so that the buttons to its right do not move when the count arrives.
    FillRow(pnlA, Row(a),
         {{"btnTankzahl", "&Tankzahl", "Zahl der Tankungen abfragen"},
          {"lblTankzahl", "* * *"},
          {"btnTankDaten", "&Tankdaten", "Tankdaten in lokale Datei holen"},
          {"btnStatus", "&Status", "Status des Zielsystems abfragen"},
          {"btnAdjustDate", "Datum Korrektur", "Datum der Tankdaten korrigieren"}});
    FillRow(pnlA, Row(a),
         {{"btnPersonal", "&Personal", "Personal an Zielsystem schicken"},
          {"btnPersonalX", "X", "Personaldatei im Zielsystem löschen"},
          {"btnFuhrpark", "&Fuhrpark", "Fuhrpark an Zielsystem schicken"},
          {"btnFuhrparkX", "X", "Fuhrpark im Zielsystem löschen"},
          {"btnSprachen", "&Sprachen", "Sprachdatei an Zielsystem schicken"},
          {"btnSprachenX", "X", "Sprachdatei im Zielsystem löschen"},
          {"btnSystem", "&Systemdatei", "Konfigurationsdatei and Zielsystem schicken"}});
    FillRow(pnlA, Row(a),
         {{"btnZeit", "&Zeit", "Uhr des Zielsystems setzen"},
          {"txtDatum"},
          {"txtZeit"},
          {"btnZeitNow", "<", "Aktuelle Zeit setzen"},
          {"btnZeitLesen", "?", "Uhr des Zielsystems auslesen"}});
    FillRow(pnlA, Row(a), {{"lblLogo", "%% für neue Zeile"}});
    FillRow(pnlA, Row(a),
         {{"btnLogo", "&Logo", "Logo ans Zielsystem schicken"},
          {"txtLogo"},
          {"btnLogoLesen", ">", "Logo vom Zielsystem lesen"}});
    {
        QHBoxLayout* row = Row(a);
        row->addWidget(Caption(pnlA, QStringLiteral("G-Summen")));
        // The button number runs on across both groups: 0 to 3 are the G sums A to D and 4 to 7
        // the T sums A to D. One number passed to btnGSumme_Click thus tells both the kind and the
        // letter.
        for (int i = 0; i < 4; ++i)
            row->addWidget(AddButton(pnlA, QStringLiteral("btnGSumme_%1").arg(i), QString(QChar(u'A' + i))));
        lblGSumme = AddLabel(pnlA, QStringLiteral("lblGSumme"), QString());
        row->addWidget(lblGSumme);
        row->addWidget(Caption(pnlA, QStringLiteral("T-Summen")));
        // Subtracting 4 brings the caption back to A to D: button 6 shows 'A' + 6 - 4, which is C.
        for (int i = 4; i < 8; ++i)
            row->addWidget(AddButton(pnlA, QStringLiteral("btnGSumme_%1").arg(i), QString(QChar(u'A' + i - 4))));
        lblTSumme = AddLabel(pnlA, QStringLiteral("lblTSumme"), QString());
        row->addWidget(lblTSumme);
        row->addStretch();
    }
    {
        QHBoxLayout* row = Row(a);
        row->addWidget(Caption(pnlA, QStringLiteral("T-Summen löschen")));
        // Only the upper half of the btnSummeL_ numbers is made here. BuildRepairTab makes 0 to 3
        // for the G sums, and ConnectHandlers expects all eight to exist.
        for (int i = 4; i < 8; ++i)
            row->addWidget(AddButton(pnlA, QStringLiteral("btnSummeL_%1").arg(i), QString(QChar(u'A' + i - 4)),
                                     i == 4 ? QStringLiteral("Tagessumme rücksetzen") : QString()));
        row->addStretch();
    }
    {
        QHBoxLayout* row = Row(a);
        row->addWidget(Caption(pnlA, QStringLiteral("Preise")));
        for (int i = 0; i < 4; ++i)
            row->addWidget(AddButton(pnlA, QStringLiteral("btnPreis_%1").arg(i), QString(QChar(u'A' + i)),
                                     QStringLiteral("Sortenpreise auslesen")));
        // btnPreis_Click finds this label by its name to show or clear a price, and SetDesignState
        // reserves its width by the same name. Renaming it means changing all three places.
        row->addWidget(AddLabel(pnlA, QStringLiteral("lblPreis"), QStringLiteral("* * *")));
        row->addWidget(AddButton(pnlA, QStringLiteral("btnPreiseSenden"), QStringLiteral("Preise Senden"),
                                 QStringLiteral("Preise auszugehörigen Lagern übertragen")));
        row->addStretch();
        // The variable is reused for a second row. The first already belongs to the column, so
        // dropping the pointer loses nothing.
        row = Row(a);
        row->addWidget(Caption(pnlA, QStringLiteral("Sortennamen")));
        for (int i = 0; i < 4; ++i)
            row->addWidget(AddButton(pnlA, QStringLiteral("btnSorte_%1").arg(i), QString(QChar(u'A' + i)),
                                     QStringLiteral("Sortennamen auslesen")));
        // Shared by the four buttons before it: btnSorte_Click writes the label read for whichever
        // pump was chosen here, replacing the previous one.
        row->addWidget(AddLabel(pnlA, QStringLiteral("lblSortenNamen"), QStringLiteral("* * *")));
        row->addWidget(AddButton(pnlA, QStringLiteral("btnSortenSenden"), QStringLiteral("Sorten Senden"),
                                 QStringLiteral("Sorten aus zugehörigen Lagern übertragen")));
        row->addStretch();
    }
    FillRow(pnlA, Row(a),
         {{"btnDatenabfrage", "&Datenabfrage", "Personal- und Fuhrparksdaten abfragen"},
          {"btnBetriebszeit", "&Betriebszeit", "Betriebszeit einstellen"},
          {"btnSwitches", "Schalter", "Geräteschalter verwalten"},
          {"btnPrüfsumme", "&Prüfsumme erzeugen", "EEPROM Prüfsumme erzeugen"}});
}

// "Journal": the station journals and the card terminal's day end.
void frmWartung::BuildJournalTab()
{
    auto* c = new QVBoxLayout(pnlC);
    {
        QHBoxLayout* row = Row(c);
        row->addWidget(AddLabel(pnlC, QStringLiteral("Label14"), QStringLiteral("Zeitbereich")));
        // FillRow makes no combo boxes, so the range list is made by hand and FillRow then appends
        // the remaining controls to the same row.
        cmbJrnlRange = new QComboBox(pnlC);
        cmbJrnlRange->setObjectName(QStringLiteral("cmbJrnlRange"));
        row->addWidget(cmbJrnlRange);
        FillRow(pnlC, row,
             {{"lblJrnlFID", "Fuhrpark Nr"}, {"txtJrnlFID"}, {"lblJrnlPID", "Personal Nr"}, {"txtJrnlPID"}});
    }
    FillRow(pnlC, Row(c),
         {{"btnGetJournal", "TDS Journal Holen", "Daten des TDS-Journals auslesen"},
          {"btnViewJournal", "Journal Anzeigen", "TDS Journaldaten anzeigen"}});
    FillRow(pnlC, Row(c),
         {{"btnATMGetJournal", "BK Journal Holen"},
          {"btnATMCount", "BK Journal Einträge", "Anzahl der BK-Journaleinträge ermitteln"},
          {"btnATMClear", "BK Journal Löschen", "BK-Journaldaten in der Station löschen"},
          {"btnViewATMJournal", "BK Journal Anzeigen", "BK-Journaldaten anzeigen"}});
    // lblTagessumme1 and lblTagessumme2 start empty, each directly after its caption: the first
    // shows the "Lokal:" figure and the second the "Kasse:" figure. Their order in the list ties
    // them to those captions.
    FillRow(pnlC, Row(c),
         {{"btnBKTagessumme", "BK-Tagessumme"},
          {"lblBKLokalLabel", "Lokal:"},
          {"lblTagessumme1", ""},
          {"lblBKKasseLabel", "Kasse:"},
          {"lblTagessumme2", ""},
          {"btnTagesende", "BK-Tagesende", "BK-Tagessende durchführen"}});
}

// "Reparatur": the station's memory and storage card, and the repairs.
void frmWartung::BuildRepairTab()
{
    auto* b = new QVBoxLayout(pnlB);
    // The parent gives ownership but no position. The group box still has to be added to the
    // column once its rows are filled, or it would not be placed by the layout.
    pnlEEPROM = new QGroupBox(QStringLiteral("EEPROM"), pnlB);
    pnlEEPROM->setObjectName(QStringLiteral("pnlEEPROM"));
    pnlEEPROM->setAutoFillBackground(true);
    auto* e = new QVBoxLayout(pnlEEPROM);
    FillRow(pnlEEPROM, Row(e),
         {{"btnELöschen", "&Löschen"},
          {"btnESLöschen", "&Löschen ohne Sys"},
          {"btnChecksum", "&Prüfsumme"},
          {"Label_Para", "Para:"},
          {"txtPara"},
          {"btnInhalt", "&Inhalt"},
          {"btnIncPara", "<"}});
    FillRow(pnlEEPROM, Row(e), {{"lblEEPROM", ""}});
    b->addWidget(pnlEEPROM);
    pnlCFCard = new QGroupBox(QStringLiteral("CF-Karte"), pnlB);
    pnlCFCard->setObjectName(QStringLiteral("pnlCFCard"));
    pnlCFCard->setAutoFillBackground(true);
    auto* f = new QVBoxLayout(pnlCFCard);
    FillRow(pnlCFCard, Row(f),
         {{"lblSektor", "Sektor"},
          {"txtSektor"},
          {"btnSecLesen", "Lesen", "CF-Karte Sektor lesen"},
          {"btnSecWrite", "Schreiben", "CF-Karte Sektor schreiben"},
          {"txtCFPara"},
          {"btnCFLesen", "Lesen", "Angegebenen Paragraph aus Sektor anzeigen"},
          {"btnCFIncPara", "<", "Nächsten Paragraph (16 Bytes) auslesen"},
          {"CFWrite", "Schreiben", "Daten in den angegebenen Paragraph schreiben"}});
    FillRow(pnlCFCard, Row(f), {{"txtSecBuffer"}, {"txtSecBufferA"}, {"btnConvertA", "<", "ASCII Werte in Binärwerte umwandeln"}});
    FillRow(pnlCFCard, Row(f),
         {{"lblCFDiagnose", "CF-Diagnose"}, {"btnCFCardID", "CardID"}, {"btnCFDiag", "Diag"}, {"btnCFSense", "Sense"}, {"btnCFTaskfile", "Taskfile"}});
    // This row and the next are built alike, with names differing in the BK or TDS ending.
    // SetDesignState disables the five controls of this row by name and leaves the TDS row
    // enabled.
    FillRow(pnlCFCard, Row(f),
         {{"lblJournalBK", "Journalzeiger BK"},
          {"txtZeigerBK"},
          {"btnCalcSectorBK", "Adr", "Sektornummer aus Journalzeiger errechnen"},
          {"btnJPtrLesenBK", "Lesen", "Journalzeiger für BK-Journal lesen"},
          {"btnJPtrWriteBK", "Schreiben", "Journalzeiger für BK-Journal schreiben"}});
    FillRow(pnlCFCard, Row(f),
         {{"lblJournalTDS", "Journalzeiger TDS"},
          {"txtZeigerTDS"},
          {"btnCalcSectorTDS", "Adr", "Sektornummer aus Journalzeiger errechnen"},
          {"btnJPtrLesenTDS", "Lesen"},
          {"btnJPtrWriteTDS", "Schreiben"}});
    b->addWidget(pnlCFCard);
    {
        QHBoxLayout* row = Row(b);
        row->addWidget(Caption(pnlB, QStringLiteral("G-Summen löschen")));
        // These numbers complete the btnSummeL_ series begun on the maintenance tab, where 4 to 7
        // are. Changing either range leaves a gap or a duplicate for the loop in ConnectHandlers.
        for (int i = 0; i < 4; ++i)
            row->addWidget(AddButton(pnlB, QStringLiteral("btnSummeL_%1").arg(i), QString(QChar(u'A' + i)),
                                     QStringLiteral("Gesamtsumme zurücksetzen")));
        row->addStretch();
    }
    FillRow(pnlB, Row(b),
         {{"btnTankdatenImport", "Tankdaten importieren", "Tankdaten von lokaler Datei in Datenbank importieren"},
          {"btnFillTankdaten", "Tankdaten von Fuhrpark", "Tankdatenfelder von Fuhrpark füllen"},
          {"btnDresserLager", "&Dresser Lagerabgleich", "Lagerabgleich mit Dresser Zapfsäule durchführen"}});
    FillRow(pnlB, Row(b),
         {{"btnKMSyncro", "Fuhrpark Sync", "Fuhrparkdaten in allen angeschlossenen Stationen synchronisieren"},
          {"btnSysConfig", "Konfiguration", "Systemkonfiguration einstellen"},
          {"btnProtokoll", "&Protokollierung", "Protokollierung konfigurieren"},
          {"btnATMReset", "BK-Fehler Reset"}});
}

// The status bar: the abort button and the message line of a running command.
void frmWartung::BuildStatusBar(QVBoxLayout* outer)
{
    pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setAutoFillBackground(true);
    auto* status = new QHBoxLayout(pnlStatus);
    btnAbbrechen = AddButton(pnlStatus, QStringLiteral("btnAbbrechen"), QStringLiteral("Abbrechen"));
    lblMessage = AddLabel(pnlStatus, QStringLiteral("lblMessage"), QString());
    lblMessage->setFrameShape(QFrame::Box);
    status->addWidget(btnAbbrechen);
    // The stretch factor of 1 gives the message the whole width left beside the abort button.
    status->addWidget(lblMessage, 1);
    btnAbbrechen->hide();
    lblMessage->hide();
    // The hidden abort button keeps its room, so the bar holds at least that height and the window
    // does not grow when a command starts. The policy set on the button is a copy of the bar's
    // with this one flag changed, not the button's own.
    QSizePolicy keep = pnlStatus->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    btnAbbrechen->setSizePolicy(keep);
    outer->addWidget(pnlStatus);
}

// The controls as the window shows them first.
void frmWartung::SetDesignState()
{
    // FillRow hands back no pointers, so the members are filled by name here. The string must
    // match the one in the tab's item list exactly: a mismatch gives null, and the next use of the
    // pointer would crash.
    lblGesperrt = findChild<QLabel*>(QStringLiteral("lblGesperrt"));
    SetTextColour(lblGesperrt, QColor(255, 0, 0));
    // It stands last in its row, so showing it later moves no button.
    lblGesperrt->hide();
    lblTankzahl = findChild<QLabel*>(QStringLiteral("lblTankzahl"));
    // A value that replaces "* * *" must not move the buttons after it: each value label keeps
    // the room of the widest text it shows (a count of five digits, a price, a pump label).
    for (const auto& [name, widest] : {std::pair{"lblTankzahl", "00000"}, {"lblPreis", "0000,000"},
                                       {"lblSortenNamen", "DIESEL SUPER E10"}}) {
        auto* label = findChild<QLabel*>(QString::fromLatin1(name));
        // the label's own measure of the text, frame and margins included
        const QString shown = label->text();
        // The text is swapped in just to be measured and is put back before the second
        // measurement. If "00000" needs 40 pixels and "* * *" needs 30, the minimum becomes 40;
        // were the placeholder the wider one, its width would win. It is a lower bound, so a
        // longer text can still widen the label.
        label->setText(QString::fromLatin1(widest));
        const int room = label->sizeHint().width();
        label->setText(shown);
        label->setMinimumWidth(std::max(room, label->sizeHint().width()));
    }
    lblTagessumme1 = findChild<QLabel*>(QStringLiteral("lblTagessumme1"));
    lblTagessumme2 = findChild<QLabel*>(QStringLiteral("lblTagessumme2"));
    lblLogo = findChild<QLabel*>(QStringLiteral("lblLogo"));
    txtDatum = findChild<QLineEdit*>(QStringLiteral("txtDatum"));
    txtZeit = findChild<QLineEdit*>(QStringLiteral("txtZeit"));
    txtLogo = findChild<QLineEdit*>(QStringLiteral("txtLogo"));
    // fifteen characters can be typed; a longer logo read from the station is shown whole
    txtLogo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,15}")), txtLogo));
    // With the filter installed, the window's eventFilter sees the events of these three boxes
    // before the boxes themselves do.
    for (QLineEdit* box : {txtDatum, txtZeit, txtLogo})
        box->installEventFilter(this);
    // The list mixes labels, boxes and buttons from the journal and repair tabs, hence the lookup
    // as QWidget. Each name must exist, since the result is used at once. A new BK control that
    // should start disabled has to be added here.
    for (const char* name : {"lblJournalBK", "btnCalcSectorBK", "txtZeigerBK", "btnJPtrLesenBK", "btnJPtrWriteBK",
                             "btnATMGetJournal", "btnATMClear", "btnATMCount", "btnViewATMJournal", "btnBKTagessumme",
                             "lblBKKasseLabel", "lblBKLokalLabel", "btnTagesende"})
        findChild<QWidget*>(QString::fromUtf8(name))->setEnabled(false);
    // Hidden buttons stay registered and can still be connected, as btnBetriebszeit is in
    // ConnectHandlers. They reserve no room, so their rows close up.
    button(QStringLiteral("btnBetriebszeit"))->hide();
    button(QStringLiteral("btnATMReset"))->hide();
}

// The handlers of this window's controls.
void frmWartung::ConnectHandlers()
{
    // For handlers connected straight to the click, without ConnectCommand. The name must already
    // be registered by AddButton, and the handler takes no argument; Qt drops the checked flag
    // that clicked carries.
    const auto on = [this](const char* name, void (frmWartung::*handler)()) {
        connect(button(QString::fromUtf8(name)), &QPushButton::clicked, this, handler);
    };
    on("btnQuit", &frmWartung::btnQuit_Click);
    on("btnHelp", &frmWartung::btnHelp_Click);
    on("btnVX", &frmWartung::btnVX_Click);
    on("btnAbbrechen", &frmWartung::btnAbbrechen_Click);
    on("btnDatenabfrage", &frmWartung::btnDatenabfrage_Click);
    on("btnBetriebszeit", &frmWartung::btnBetriebszeit_Click);
    // the one control that works while a command waits on the station
    ExchangeGuard::KeepUsable(btnAbbrechen);
    // the station commands (the link check may dial a modem)
    const auto command = [this](const char* name, void (frmWartung::*handler)()) { ConnectCommand(name, handler); };
    command("btnVerbindung", &frmWartung::btnVerbindung_Click);
    command("btnSperren", &frmWartung::btnSperren_Click);
    command("btnEntsperren", &frmWartung::btnEntsperren_Click);
    command("btnReset", &frmWartung::btnReset_Click);
    command("btnLeeren", &frmWartung::btnLeeren_Click);
    command("btnManuell", &frmWartung::btnManuell_Click);
    command("btnAutomat", &frmWartung::btnAutomat_Click);
    // The control name has the umlaut while the method is spelled with "oe"; the string has to
    // follow the control.
    command("btnELöschen", &frmWartung::btnELoeschen_Click);
    command("btnESLöschen", &frmWartung::btnESLoeschen_Click);
    command("btnBKTagessumme", &frmWartung::btnBKTagessumme_Click);
    command("btnZeit", &frmWartung::btnZeit_Click);
    command("btnZeitLesen", &frmWartung::btnZeitLesen_Click);
    command("btnZeitNow", &frmWartung::btnZeitNow_Click);
    command("btnLogo", &frmWartung::btnLogo_Click);
    command("btnLogoLesen", &frmWartung::btnLogoLesen_Click);
    // Needs btnSummeL_0 to 7 and btnGSumme_0 to 7, the former spread over two tabs. The index is
    // captured by value, because a reference to i would dangle once the loop ends. A click on
    // btnSummeL_2 thus calls btnSummeL_Click(2), the G sum C, and btnGSumme_6 passes 6, the T sum
    // C.
    for (int i = 0; i < 8; ++i) {
        ConnectCommand(button(QStringLiteral("btnSummeL_%1").arg(i)), [this, i] { btnSummeL_Click(i); });
        ConnectCommand(button(QStringLiteral("btnGSumme_%1").arg(i)), [this, i] { btnGSumme_Click(i); });
    }
    ConnectRecordCommands();
    // activated comes from a choice by the user, also when the same entry is picked again. Filling
    // the list or setting its index from code does not run the handler.
    connect(lstSysteme, &QComboBox::activated, this, [this] { lstSysteme_Click(); });
    // Unlike activated above, currentChanged is also emitted when code changes the tab, so the
    // handler runs for both.
    connect(TabStrip1, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });

    ConnectMasterDataButtons();
    ConnectJournalCommands();
    ConnectWindowOpeners();
}
