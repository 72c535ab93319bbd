/*
 * Builds a dialog of five framed groups, each with its own button or buttons, and no button that
 * saves everything together. The constructor fills the operation mode, the two file paths, the
 * grade method and the fleet synchronisation from the running shell and the ini file; the group
 * and grade boxes start clear, as no stored value is loaded for them. Operation mode goes to the
 * database first and then to the ini file, the two method switches go to the ini file alone, and
 * the group and grade buttons share one bulk update of the database. Changing the operation mode
 * or the grade method ends the program, while the other buttons leave the window open.
 */
#include "admin/frmSysKonfiguration.h"

#include "admin/admin_settings.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Terminate.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Loading and saving both use this section; with two different names a saved switch would not be
// found when the window opens again.
const QString kSection = QStringLiteral("Quorvel");

// The parent owns the new group box and deletes it, so nobody else may. Without a heading the box
// is a plain frame. The name goes through QLatin1String, so keep it to Latin-1 characters.
QGroupBox* makePanel(QWidget* parent, const char* name, const QString& heading = QString())
{
    auto* panel = new QGroupBox(heading, parent);
    panel->setObjectName(QLatin1String(name));
    return panel;
}

// Radio buttons exclude each other when they share a parent widget. The parent passed here
// therefore decides which options form a choice, and no QButtonGroup is needed.
QRadioButton* makeOption(QWidget* parent, const QString& name, const QString& caption)
{
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    return option;
}

QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// The order matters: the controls are created first, then connected, then given the font and their
// values. Filling them in does not emit clicked on the buttons, so opening the window writes
// nothing.
frmSysKonfiguration::frmSysKonfiguration(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSysKonfiguration"));
    setWindowTitle(QStringLiteral("Quorvel - Systemkonfiguration"));
    // CustomizeWindowHint switches off the default title bar hints, so only those named here
    // remain: a title and a close button, with no minimise or maximise button requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The parent may be null, as it is by default; the window then keeps the default icon.
    if (parent)
        setWindowIcon(parent->windowIcon());
    // The measures are in twips, 1440 to the inch. At 96 dpi, 15 twips make a pixel, so this comes
    // to 317 by 515 pixels. It is a starting size and not a fixed one.
    resize(Twips::toPixels(4755), Twips::toPixels(7725));
    auto* layout = new QVBoxLayout(this);

    QGroupBox* pnlBK = makePanel(this, "pnlBK", QStringLiteral("Betriebsart"));
    auto* bk = new QVBoxLayout(pnlBK);
    optOperationMode[0] = makeOption(pnlBK, QStringLiteral("optOperationMode0"), QStringLiteral("Standard"));
    optOperationMode[1] = makeOption(pnlBK, QStringLiteral("optOperationMode1"), QStringLiteral("Bankomat"));
    txtSystemFile = MakeNamedBox(pnlBK, "txtSystemFile", kMostPathSettingChars);
    txtSystemStringfile = MakeNamedBox(pnlBK, "txtSystemStringfile", kMostPathSettingChars);
    btnSetOpMode = MakeDialogButton(pnlBK, "btnSetOpMode", QStringLiteral("Setzen"),
                                    QStringLiteral("Sytemkonfiguration setzen"));
    bk->addWidget(optOperationMode[0]);
    bk->addWidget(optOperationMode[1]);
    bk->addWidget(MakeNamedLabel(pnlBK, "lblSystemFile", QStringLiteral("Sytemdatei")));
    bk->addWidget(txtSystemFile);
    bk->addWidget(MakeNamedLabel(pnlBK, "lblSystemStringfile", QStringLiteral("Sprachdatei")));
    bk->addWidget(txtSystemStringfile);
    bk->addWidget(btnSetOpMode);
    layout->addWidget(pnlBK);

    QGroupBox* pnlSorte = makePanel(this, "pnlSorte", QStringLiteral("Sortenmethode"));
    auto* sorte = new QHBoxLayout(pnlSorte);
    // These two sit in a panel of their own, so choosing a grade method does not clear the
    // operation mode above.
    optSortMode[0] = makeOption(pnlSorte, QStringLiteral("optSortMode0"), QStringLiteral("Additiv"));
    optSortMode[1] = makeOption(pnlSorte, QStringLiteral("optSortMode1"), QStringLiteral("Exklusiv"));
    btnSortMethod = MakeDialogButton(pnlSorte, "btnSortMethod", QStringLiteral("Setzen"),
                                     QStringLiteral("Sortenmethode einstellen"));
    sorte->addWidget(optSortMode[0]);
    sorte->addWidget(optSortMode[1]);
    sorte->addWidget(btnSortMethod);
    layout->addWidget(pnlSorte);

    QGroupBox* orba = makePanel(this, "ORBAPanel1");
    auto* sync = new QHBoxLayout(orba);
    chkKMSyncro = makeCheck(orba, QStringLiteral("chkKMSyncro"), QStringLiteral("Fahrzeugdaten synchonisieren"));
    btnKMSyncro = MakeDialogButton(orba, "btnKMSyncro", QStringLiteral("Setzen"),
                                   QStringLiteral("Sortenmethode einstellen"));
    sync->addWidget(chkKMSyncro);
    sync->addWidget(btnKMSyncro);
    layout->addWidget(orba);

    QGroupBox* pnlGrp = makePanel(this, "pnlGrp");
    auto* grp = new QHBoxLayout(pnlGrp);
    // Names and array positions count from 0 but captions from 1: chkGruppe0 shows "1" and
    // chkGruppe7 shows "8". groupMask relies on the array position, not the caption.
    for (int i = 0; i < 8; ++i) {
        chkGruppe[i] = makeCheck(pnlGrp, QStringLiteral("chkGruppe%1").arg(i), QString::number(i + 1));
        grp->addWidget(chkGruppe[i]);
    }
    btnPGruppe = MakeDialogButton(pnlGrp, "btnPGruppe", QStringLiteral("Personal"),
                                  QStringLiteral("Gruppenwert für alle Personaleinträge setzen"));
    btnFGruppe = MakeDialogButton(pnlGrp, "btnFGruppe", QStringLiteral("Fuhrpark"),
                                  QStringLiteral("Gruppenwert für alle Fuhrparkeinträge setzen"));
    grp->addWidget(btnPGruppe);
    grp->addWidget(btnFGruppe);
    layout->addWidget(pnlGrp);

    QGroupBox* pnlSort = makePanel(this, "pnlSort");
    auto* sort = new QHBoxLayout(pnlSort);
    for (int i = 0; i < 4; ++i) {
        // The caption is the letter A moved on by the index, so i = 3 gives "D".
        chkSorte[i] = makeCheck(pnlSort, QStringLiteral("chkSorte%1").arg(i), QString(QChar(u'A' + i)));
        sort->addWidget(chkSorte[i]);
    }
    btnSort = MakeDialogButton(pnlSort, "btnSort", QStringLiteral("Setzen"),
                               QStringLiteral("Sorten für alleFuhrparkeinträge setzen"));
    sort->addWidget(btnSort);
    layout->addWidget(pnlSort);

    btnQuit = MakeDialogButton(this, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    layout->addWidget(btnQuit);

    // The handlers are ordinary public methods connected by pointer, so they can also be called
    // directly without a click. They read the controls at the time of the call.
    connect(btnSetOpMode, &QPushButton::clicked, this, &frmSysKonfiguration::btnSetOpMode_Click);
    connect(btnSortMethod, &QPushButton::clicked, this, &frmSysKonfiguration::btnSortMethod_Click);
    connect(btnKMSyncro, &QPushButton::clicked, this, &frmSysKonfiguration::btnKMSyncro_Click);
    connect(btnPGruppe, &QPushButton::clicked, this, &frmSysKonfiguration::btnPGruppe_Click);
    connect(btnFGruppe, &QPushButton::clicked, this, &frmSysKonfiguration::btnFGruppe_Click);
    connect(btnSort, &QPushButton::clicked, this, &frmSysKonfiguration::btnSort_Click);
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::close);

    // the load step: the mode of this run, not one read again from the database
    ApplyGlobalFont(this);
    optOperationMode[Shell::IsAtm() ? 1 : 0]->setChecked(true);
    // A missing entry leaves the box empty, and btnSetOpMode_Click skips empty boxes, so such an
    // entry is not created by a mode change alone.
    txtSystemFile->setText(ReadIniPath(kSection, QStringLiteral("SystemFile"), QString()));
    txtSystemStringfile->setText(ReadIniPath(kSection, QStringLiteral("SystemStringFile"), QString()));
    // Only the exact text "1" selects the exclusive method. A missing entry, "0" or something like
    // "2" selects the additive one, so one of the two options is set in any case.
    optSortMode[ReadIniValue(kSection, QStringLiteral("SortMethod"), QStringLiteral("0")) == QLatin1String("1") ? 1 : 0]
        ->setChecked(true);
    chkKMSyncro->setChecked(FleetSyncOn(ReadIniValue(kSection, QStringLiteral("FleetSyncronisation"),
                                                     QStringLiteral("0"))));
}

// Switches the database first and touches the ini file only after that has worked, so a failed
// switch leaves the stored file paths alone. Once the question is answered with yes, the program
// ends whether the switch works or fails.
void frmSysKonfiguration::btnSetOpMode_Click()
{
    if (!Prompt::askYesNo(QStringLiteral("Betriebsart setzen?")))
        return;
    BusyCursor busy;
    // Read once, so that the switch and the closing message speak of the same mode.
    const bool atm = optOperationMode[1]->isChecked();
    // A relative database path is taken from the folder of the ini file, not from the working
    // directory.
    const ModeSwitchResult result =
        SwitchOperationMode(Shell::MainDatabase, Shell::DatabaseLock,
                            Paths::resolveIn(Shell::DatabasePath, Paths::folderOf(Shell::IniFilePath)),
                            Shell::WorkgroupWorkspace.userName(), atm);
    if (!result.ok) {
        // The busy cursor goes before the box opens, since the user has to answer it.
        busy.done();
        Prompt::message(QStringLiteral("Fehler bei der Systemkonfiguration, Code: ") + result.errorText
                            + QStringLiteral(" Das Programm wird beendet."),
                        Prompt::Icon::Warning);
        // No return follows, so this relies on End not coming back; otherwise the paths below
        // would be written after a failed switch.
        Terminate::End(0);
    }
    const QString systemFile = txtSystemFile->text().trimmed();
    const QString stringFile = txtSystemStringfile->text().trimmed();
    IniWrites ini;
    // An empty box means "leave the stored path as it is". Clearing a box, or typing only blanks,
    // therefore does not remove an entry.
    if (!systemFile.isEmpty())
        ini.write(kSection, QStringLiteral("SystemFile"), systemFile);
    if (!stringFile.isEmpty())
        ini.write(kSection, QStringLiteral("SystemStringFile"), stringFile);
    busy.done();
    // The writes have to be finished before the message and before End, which closes the program
    // from within this method.
    ini.finish();
    const QString note = !systemFile.isEmpty() && !stringFile.isEmpty()
        ? QStringLiteral("\r\nAuch die Sprach- und Systemdatei wurde geändert.")
        : QString();
    Prompt::message(QStringLiteral("Die Datenbank is nun für Betriebsart ")
                        + (atm ? QStringLiteral("Bankomat") : QStringLiteral("Standard"))
                        + QStringLiteral(" konfiguriert. ") + note + QStringLiteral("\n\rDas Programm wird nun beendet."),
                    Prompt::Icon::Warning);
    Terminate::End(0);
}

// Declining the question or a failed write returns early with the program still running; only a
// stored method leads to End.
void frmSysKonfiguration::btnSortMethod_Click()
{
    if (!Prompt::askYesNo(QStringLiteral("Sortenmethode setzen?")))
        return;
    IniWrites ini;
    if (!ini.write(kSection, QStringLiteral("SortMethod"),
                   optSortMode[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0")))
        return;   // told by ini; the method stays as it was
    ini.finish();   // the settings file is free again while the box is open
    Prompt::message(QStringLiteral("Die Sortenmethode wurde konfiguriert.\n\rDas Programm wird beendet."),
                    Prompt::Icon::Warning);
    Terminate::End(0);
}

// Works like btnSortMethod_Click, except that the program goes on running after the change.
void frmSysKonfiguration::btnKMSyncro_Click()
{
    if (!Prompt::askYesNo(QStringLiteral("Synchronisierungsmethode setzen?")))
        return;
    IniWrites ini;
    if (!ini.write(kSection, QStringLiteral("FleetSyncronisation"),
                   chkKMSyncro->isChecked() ? QStringLiteral("1") : QStringLiteral("0")))
        return;   // told by ini
    ini.finish();
    Prompt::message(QStringLiteral("Die Synchronisierungsmethode wurde konfiguriert."), Prompt::Icon::Warning);
}

// The same eight boxes serve staff and vehicles, and the button pressed decides which of them gets
// the mask. The values are passed to BitMask in box order, so reordering chkGruppe would change
// the meaning of the stored bits.
int frmSysKonfiguration::groupMask() const
{
    std::vector<bool> checked;
    for (QCheckBox* box : chkGruppe)
        checked.push_back(box->isChecked());
    return BitMask(checked);
}

// The success text differs from the one for vehicles: it reminds the user that the connected
// devices still have to be sent the data.
void frmSysKonfiguration::btnPGruppe_Click()
{
    runBulkUpdate(BitField::StaffGroups, groupMask(),
                  QStringLiteral("Die Gruppen wurden konfiguriert. Vergessen Sie nicht, den Datenbestand auch an die "
                                 "angeschlossenen Geräte zu senden."),
                  QStringLiteral("Fehler bei der Gruppenkonfiguration, Code: "));
}

void frmSysKonfiguration::btnFGruppe_Click()
{
    runBulkUpdate(BitField::VehicleGroups, groupMask(), QStringLiteral("Die Gruppen wurden konfiguriert."),
                  QStringLiteral("Fehler bei der Gruppenkonfiguration, Code: "));
}

// The grade mask comes from its own four boxes, A to D in that order, and is written for vehicles
// only.
void frmSysKonfiguration::btnSort_Click()
{
    std::vector<bool> checked;
    for (QCheckBox* box : chkSorte)
        checked.push_back(box->isChecked());
    runBulkUpdate(BitField::VehicleGrades, BitMask(checked), QStringLiteral("Die Sorten wurden konfiguriert."),
                  QStringLiteral("Fehler bei der Sortenkonfiguration, Code: "));
}

// The success message stands inside the try block, so it appears only when SetAllBits has returned
// normally. A jet::Error is shown as the failure text with the description added, and the window
// stays open; other exceptions pass through to the caller.
void frmSysKonfiguration::runBulkUpdate(BitField field, int mask, const QString& done, const QString& failure)
{
    try {
        SetAllBits(Shell::MainDatabase, field, mask);
        Prompt::message(done, Prompt::Icon::Warning);
    } catch (const jet::Error& e) {
        Prompt::message(failure + e.description(), Prompt::Icon::Warning);
    }
}
