#include "admin/frmKonfig.h"

#include "admin/StationsPage.h"
#include "admin/admin_settings.h"
#include "admin/admin_state.h"
#include "admin/database_jobs.h"
#include "platform/Calendar.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Terminate.h"
#include "platform/Twips.h"
#include "platform/Workgroup.h"
#include "shell/BusyCursor.h"
#include "shell/EditDialog.h"
#include "shell/conversions.h"
#include "shell/database_files.h"
#include "shell/database_open.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/mouse_wheel.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFocusEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 8000;
constexpr int kPasswordLength = 255;
constexpr int kIntervalLength = 3;
const QString kSection = QStringLiteral("Quorvel");
const QString kBadDatabaseName = QStringLiteral("Fehler beim Analysieren des Datenbanknamens");

QString localPath(const QString& stored)
{
    return Paths::resolveIn(stored, Paths::folderOf(Shell::IniFilePath));
}

// The backup of the database in a backup folder, as a local path.
QString backupFileIn(const QString& bakRoot)
{
    return localPath(BackupFileName(bakRoot, Shell::DatabasePath));
}

// Backup, scratch and database as local paths; nothing when the scratch or the backup name
// is missing or names the database (or each other): a step would destroy its own source.
std::optional<DatabaseNames> backupNames()
{
    DatabaseNames names;
    names.database = localPath(Shell::DatabasePath);
    names.backup = backupFileIn(ReadIniPath(kSection, QStringLiteral("DBBakRoot"), QString()));
    names.scratch = localPath(ReadIniPath(kSection, QStringLiteral("DBScratchName"), QString()));
    using DatabaseFiles::sameFile;
    if (names.scratch.isEmpty() || sameFile(names.scratch, names.database) || sameFile(names.backup, names.database)
        || sameFile(names.scratch, names.backup))
        return std::nullopt;
    return names;
}

// Whether the database engine would open every one of these database files again: a name past
// its limit (jet::Database::takesName) is refused where the file's place is given, before
// anything is made or stored there. A backup goes to its name by a rename, which knows no such
// limit; only the restore that needs it would find that it cannot be read. The clerk is told
// which name is too long.
bool namesTaken(std::initializer_list<QString> paths)
{
    for (const QString& path : paths) {
        if (!jet::Database::takesName(path)) {
            Prompt::message(NameTooLongText(path), Prompt::Icon::Warning);
            return false;
        }
    }
    return true;
}

int lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

// The workgroup file in a folder, found regardless of letter case as the login finds it.
QString workgroupFileIn(const QString& folder)
{
    const QString name = QStringLiteral("orba.mdw");
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return QDir(folder).filePath(name);
}

QLabel* makeBorderedLabel(QWidget* parent, const char* name)
{
    QLabel* label = MakeNamedLabel(parent, name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->hide();
    return label;
}

// Backup and restore end the program however they went, after saying how.
[[noreturn]] void endFileJob(const FileJobResult& result, const QString& inUseText,
                             const std::function<void()>& reportDone)
{
    switch (result.outcome) {
    case FileJobResult::Outcome::Done:
        reportDone();
        break;
    case FileJobResult::Outcome::InUse:
        Prompt::message(inUseText, Prompt::Icon::Critical, QStringLiteral("Abbruch"));
        break;
    case FileJobResult::Outcome::Reported:
        break;
    case FileJobResult::Outcome::Failed:
        Prompt::message(QStringLiteral("Fehler beim Erstellen der Sicherungskopie\rCode: ") + result.errorText,
                        Prompt::Icon::Critical);
        break;
    }
    // the names could not be switched back: whoever starts the program next needs the file
    if (!result.databaseAt.isEmpty())
        Prompt::message(DatabaseFiles::DatabaseLiesAtText(result.databaseAt), Prompt::Icon::Critical);
    Terminate::End(0);
}

} // namespace

frmKonfig::frmKonfig(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKonfig"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());
    resize(Twips::toPixels(9195), Twips::toPixels(5520));

    auto* layout = new QVBoxLayout(this);
    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* bar = new QHBoxLayout(pnlButtons);
    btnQuit = MakeDialogButton(pnlButtons, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnHelp = MakeDialogButton(pnlButtons, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    btnAbbrechen = MakeDialogButton(pnlButtons, "btnAbbrechen", QStringLiteral("Abbrechen"),
                                    QStringLiteral("Übertraggung abbrechen"));
    btnAbbrechen->hide();
    lblMessage = makeBorderedLabel(pnlButtons, "lblMessage");
    lblMessage1 = makeBorderedLabel(pnlButtons, "lblMessage1");
    bar->addWidget(btnQuit);
    bar->addWidget(btnHelp);
    bar->addWidget(btnAbbrechen);
    bar->addWidget(lblMessage, 1);
    bar->addWidget(lblMessage1);
    layout->addWidget(pnlButtons);

    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->addTab(QStringLiteral("Allgemein"));
    TabStrip1->addTab(QStringLiteral("Stationen"));
    layout->addWidget(TabStrip1);

    // the two tabs lie on the same place, and each takes the window's whole room
    auto* pages = new QGridLayout;
    layout->addLayout(pages, 1);
    pnlA = new QWidget(this);
    pnlA->setObjectName(QStringLiteral("pnlA"));
    pages->addWidget(pnlA, 0, 0);
    buildGeneralTab();

    connect(btnQuit, &QPushButton::clicked, this, &frmKonfig::btnQuit_Click);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });
    InstallHelpContext(this, kHelpContext);
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int) { TabStrip1_Click(); });

    AddEscapePanel(pnlTransfer, [this] { btnTAbbrechen_Click(); });
    AddEscapePanel(pnlDatenbank, [this] { btnDWeiter_Click(); });
    buildStationsTab();
    pages->addWidget(pnlB, 0, 0);

    // the load step
    if (Shell::MouseWheelEnabled)
        HookMouseWheel(this);
    ApplyGlobalFont(this);
    if (Shell::LoggedInUser.toUpper() != QLatin1String("ORBA") || Shell::LinkSetup.ConnectionMode == 2)
        TabStrip1->removeTab(1);
    stations_->SetInUse(TabStrip1->count() >= 2);
    CreateWindowContent();
    TabStrip1->setCurrentIndex(0);
    pnlB->hide();
    pnlA->show();
    FixWindowSize();
}

void frmKonfig::FixWindowSize()
{
    // Every text box as wide as its field asks, neither squeezed by a full row nor stretched
    // by a wide one: a date before "bis vor" reads whole, three digits of minutes stand in
    // a box for three digits.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        FitBoxToItsField(box);
        box->setSizePolicy(QSizePolicy::Fixed, box->sizePolicy().verticalPolicy());
    }
    // The window keeps one size, whatever tab or panel is shown: a hidden tab or panel keeps
    // its room, so that the window is as large as the largest of them asks from the start,
    // and a panel lies over the controls it stands for (the stations page sees to its own).
    std::vector<QWidget*> faces{pnlTransfer, pnlDatenbank};
    if (TabStrip1->count() >= 2)
        faces.push_back(pnlB);
    for (QWidget* face : faces) {
        QSizePolicy policy = face->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        face->setSizePolicy(policy);
    }
    // what a panel's content asks for later (a long progress text, the rows of the chooser)
    // never grows the window beyond that
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    MeasureWindow();
}

void frmKonfig::MeasureWindow()
{
    ensurePolished();
    stations_->FitTankChooser();
    // Before the window is shown, a panel's layout takes in what its controls ask now only
    // when it is told to, and its frame would be measured as it was built. Innermost first,
    // so that each layout around a panel reads the panel's new size.
    const QList<QLayout*> inner = findChildren<QLayout*>();
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
        (*it)->invalidate();
        (*it)->activate();
    }
    layout()->invalidate();
    layout()->activate();
    setFixedSize(size().expandedTo(layout()->totalMinimumSize()));
}

void frmKonfig::buildGeneralTab()
{
    auto* grid = new QGridLayout(pnlA);
    btnAuslagern = MakeDialogButton(pnlA, "btnAuslagern", QStringLiteral("Auslagern von Tankdaten"),
                                    QStringLiteral("Tankdaten auslagern"));
    Label13 = MakeNamedLabel(pnlA, "Label13", QStringLiteral("bis vor"));
    txtAuslagerDatum = MakeNamedBox(pnlA, "txtAuslagerDatum", 12);
    btnDatum = MakeDialogButton(pnlA, "btnDatum", QStringLiteral("<"), QStringLiteral("Aktuelles Datum einfügen"));
    btnSicherung = MakeDialogButton(pnlA, "btnSicherung", QStringLiteral("Datenbank sichern"),
                                    QStringLiteral("Datenbank prüfen, kompaktieren und sichern"));
    btnRueckSichern = MakeDialogButton(pnlA, "btnRueckSichern", QStringLiteral("Sicherungsdatei einlesen"),
                                       QStringLiteral("Datenbank von Sicherung wiederherstellen"));
    btnSicherungsdateien = MakeDialogButton(pnlA, "btnSicherungsdateien", QStringLiteral("Sicherungsdateien"),
                                            QStringLiteral("Ort der Sicherungsdateien festlegen"));
    btnTransfer = MakeDialogButton(pnlA, "btnTransfer", QStringLiteral("Tankdaten Transfer"),
                                   QStringLiteral("Tankdaten Transfer Einstellungen"));
    Label9 = MakeNamedLabel(pnlA, "Label9", QStringLiteral("Zeitintervall für Tanktabelle"));
    txtTIntervall = MakeNamedBox(pnlA, "txtTIntervall", kIntervalLength, true);
    Label10 = MakeNamedLabel(pnlA, "Label10", QStringLiteral("Tage"));
    btnDatenbank = MakeDialogButton(pnlA, "btnDatenbank", QStringLiteral("Datenbank"),
                                    QStringLiteral("Ort der Datenbank festlegen"));
    grid->addWidget(btnAuslagern, 0, 0);
    grid->addWidget(Label13, 0, 1);
    grid->addWidget(txtAuslagerDatum, 0, 2);
    grid->addWidget(btnDatum, 0, 3);
    grid->addWidget(btnSicherung, 1, 0);
    grid->addWidget(btnRueckSichern, 2, 0);
    grid->addWidget(btnSicherungsdateien, 3, 0);
    grid->addWidget(btnTransfer, 4, 0);
    grid->addWidget(Label9, 5, 0);
    grid->addWidget(txtTIntervall, 5, 1);
    grid->addWidget(Label10, 5, 2);
    grid->addWidget(btnDatenbank, 6, 0);

    pnlKennwort = new QGroupBox(QStringLiteral("Kennwort ändern"), pnlA);
    pnlKennwort->setObjectName(QStringLiteral("pnlKennwort"));
    auto* pass = new QGridLayout(pnlKennwort);
    txtPassNeu = MakeNamedBox(pnlKennwort, "txtPassNeu", kPasswordLength);
    txtPassValid = MakeNamedBox(pnlKennwort, "txtPassValid", kPasswordLength);
    btnPassAendern = MakeDialogButton(pnlKennwort, "btnPassAendern", QStringLiteral("Kennwort ändern"),
                                      QStringLiteral("Kennwort ändern. Das neue Kennwort ist beim nächsten Programmstart gültig"));
    pass->addWidget(MakeNamedLabel(pnlKennwort, "lblPassNeu", QStringLiteral("Kennwort neu")), 0, 0);
    pass->addWidget(txtPassNeu, 0, 1);
    pass->addWidget(MakeNamedLabel(pnlKennwort, "lblPassValid", QStringLiteral("Kennwort bestätigen")), 1, 0);
    pass->addWidget(txtPassValid, 1, 1);
    pass->addWidget(btnPassAendern, 2, 1);
    // beside the archive's row, in the rows the panels below cover: a panel hides the frame
    // whole, never its lower part only
    grid->addWidget(pnlKennwort, 1, 4, 4, 1);

    pnlTransfer = new QGroupBox(QStringLiteral("Tankdaten Transfer"), pnlA);
    pnlTransfer->setObjectName(QStringLiteral("pnlTransfer"));
    auto* transfer = new QGridLayout(pnlTransfer);
    transferGroup_ = new QButtonGroup(pnlTransfer);
    const QString captions[3] = {QStringLiteral("Intervalle"), QStringLiteral("Beim Programmstart"),
                                 QStringLiteral("Aus")};
    for (int i = 0; i < 3; ++i) {
        optTransfer[i] = new QRadioButton(captions[i], pnlTransfer);
        optTransfer[i]->setObjectName(QStringLiteral("optTransfer%1").arg(i));
        transferGroup_->addButton(optTransfer[i], i);
        transfer->addWidget(optTransfer[i], i, 0);
    }
    optTransfer[kAutoOff]->setChecked(true);
    lblAuto1 = MakeNamedLabel(pnlTransfer, "lblAuto1", QStringLiteral("Alle"));
    txtAuto = MakeNamedBox(pnlTransfer, "txtAuto", 3, true);
    lblAuto2 = MakeNamedLabel(pnlTransfer, "lblAuto2", QStringLiteral("Minuten"));
    btnTWeiter = MakeDialogButton(pnlTransfer, "btnTWeiter", QStringLiteral("&Weiter"),
                                  QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnTAbbrechen = MakeDialogButton(pnlTransfer, "btnTAbbrechen", QStringLiteral("&Abbrechen"),
                                     QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    transfer->addWidget(lblAuto1, 0, 1);
    transfer->addWidget(txtAuto, 0, 2);
    transfer->addWidget(lblAuto2, 0, 3);
    transfer->addWidget(btnTWeiter, 3, 0);
    transfer->addWidget(btnTAbbrechen, 3, 1);
    setIntervalEnabled(false);
    pnlTransfer->hide();
    // over the buttons it stands for, below the archive's row that stays usable; its
    // controls at its top left
    transfer->setColumnStretch(4, 1);
    transfer->setRowStretch(4, 1);
    grid->addWidget(pnlTransfer, 1, 0, 7, 5);

    pnlDatenbank = new QGroupBox(pnlA);
    pnlDatenbank->setObjectName(QStringLiteral("pnlDatenbank"));
    auto* location = new QGridLayout(pnlDatenbank);
    lblDatenbankTitel = MakeNamedLabel(pnlDatenbank, "lblDatenbankTitel", QStringLiteral("Ort der Datenbank"));
    lblDatenbank = MakeNamedLabel(pnlDatenbank, "lblDatenbank");
    btnDatei = MakeDialogButton(pnlDatenbank, "btnDatei", QStringLiteral("&Neuer Ort"));
    btnDWeiter = MakeDialogButton(pnlDatenbank, "btnDWeiter", QStringLiteral("&Schließen"));
    location->addWidget(lblDatenbankTitel, 0, 0);
    location->addWidget(lblDatenbank, 1, 0, 1, 2);
    location->addWidget(btnDatei, 2, 0);
    location->addWidget(btnDWeiter, 2, 1);
    pnlDatenbank->hide();
    location->setColumnStretch(2, 1);
    location->setRowStretch(3, 1);
    grid->addWidget(pnlDatenbank, 1, 0, 7, 5);
    grid->setRowStretch(7, 1);
    for (QWidget* panel : {pnlTransfer, pnlDatenbank})
        panel->setAutoFillBackground(true);

    connect(btnAuslagern, &QPushButton::clicked, this, &frmKonfig::btnAuslagern_Click);
    connect(btnDatum, &QPushButton::clicked, this, &frmKonfig::btnDatum_Click);
    // the date put in reads from its first character, as one typed and left does
    connect(btnDatum, &QPushButton::clicked, txtAuslagerDatum, [this] { txtAuslagerDatum->setCursorPosition(0); });
    connect(btnSicherung, &QPushButton::clicked, this, &frmKonfig::btnSicherung_Click);
    connect(btnRueckSichern, &QPushButton::clicked, this, &frmKonfig::btnRueckSichern_Click);
    connect(btnSicherungsdateien, &QPushButton::clicked, this, &frmKonfig::btnSicherungsdateien_Click);
    connect(btnDatenbank, &QPushButton::clicked, this, &frmKonfig::btnDatenbank_Click);
    connect(btnDatei, &QPushButton::clicked, this, &frmKonfig::btnDatei_Click);
    connect(btnDWeiter, &QPushButton::clicked, this, &frmKonfig::btnDWeiter_Click);
    connect(btnTransfer, &QPushButton::clicked, this, &frmKonfig::btnTransfer_Click);
    connect(transferGroup_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            optTransfer_Click(id);
    });
    connect(btnTWeiter, &QPushButton::clicked, this, &frmKonfig::btnTWeiter_Click);
    connect(btnTAbbrechen, &QPushButton::clicked, this, &frmKonfig::btnTAbbrechen_Click);
    connect(btnPassAendern, &QPushButton::clicked, this, &frmKonfig::btnPassAendern_Click);
    for (QLineEdit* box : {txtAuslagerDatum, txtAuto, txtPassNeu, txtPassValid, txtTIntervall})
        box->installEventFilter(this);
}

void frmKonfig::buildStationsTab()
{
    stations_ = new StationsPage(this, {btnAbbrechen, lblMessage, lblMessage1});
    pnlB = stations_;
    AddEscapePanel(stations_->pnlLager, [this] { stations_->btnLAbbrechen_Click(); }, true);
    AddEscapePanel(stations_->pnlStation, [this] { stations_->btnSAbbrechen_Click(); });
}

void frmKonfig::AddEscapePanel(QWidget* panel, std::function<void()> cancel, bool first)
{
    EscapePanel entry{panel, std::move(cancel)};
    if (first)
        escapePanels_.insert(escapePanels_.begin(), std::move(entry));
    else
        escapePanels_.push_back(std::move(entry));
}

void frmKonfig::DisableButtons_0()
{
    for (QWidget* w : std::initializer_list<QWidget*>{btnDatenbank, btnSicherungsdateien, btnAuslagern, btnSicherung,
                                                      btnTransfer, btnRueckSichern, pnlKennwort, btnDatum,
                                                      txtTIntervall})
        w->setEnabled(false);
}

void frmKonfig::EnableButtons_0()
{
    for (QWidget* w : std::initializer_list<QWidget*>{btnDatenbank, btnSicherungsdateien, btnAuslagern, btnSicherung,
                                                      btnTransfer, btnRueckSichern, pnlKennwort, btnDatum,
                                                      txtTIntervall})
        w->setEnabled(true);
}

void frmKonfig::CreateWindowContent()
{
    setWindowTitle(Prompt::kTitle + QStringLiteral("-Verwaltung"));
    const QString interval = ReadIniValue(kSection, QStringLiteral("FueldataInterval"), QStringLiteral("30"));
    // three digits can be typed; a longer stored interval is still shown whole
    txtTIntervall->setMaxLength(std::max<int>(kIntervalLength, interval.size()));
    txtTIntervall->setText(interval);
    const QString autoTime = ReadIniValue(kSection, QStringLiteral("AutoTime"), QStringLiteral("0"));
    if (autoTime != QLatin1String("1") && autoTime != QLatin1String("0"))
        txtAuto->setText(autoTime);
    AutoTimeValue = autoTime;
    const AutoTimeOption option = AutoTimeOptionFor(autoTime);
    optTransfer[option]->setChecked(true);
    optTransfer_Click(option);
    stations_->Load();
}

void frmKonfig::TabStrip1_Click()
{
    const bool general = TabStrip1->currentIndex() == 0;
    pnlA->setVisible(general);
    pnlB->setVisible(!general);
    if (TabStrip1->isEnabled() && TabStrip1->isVisible())
        TabStrip1->setFocus();
}

void frmKonfig::setVisible(bool visible)
{
    // The fonts and the style the window is shown with may ask for more room than it was
    // built with. It is measured before it is shown, while the place it was given is still
    // the place of its frame: a size set once the window system has the window takes that
    // place for the window's inner area, and the window would open a title bar higher on
    // every opening.
    if (visible && !isVisible())
        MeasureWindow();
    QDialog::setVisible(visible);
}

void frmKonfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (stations_)
        stations_->Activated();
    if (TabStrip1->isEnabled() && TabStrip1->isVisible())
        TabStrip1->setFocus();
}

void frmKonfig::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the first open panel and never the window
    if (event->key() == Qt::Key_Escape) {
        for (const EscapePanel& p : escapePanels_) {
            if (p.panel && p.panel->isVisible()) {
                p.cancel();
                break;
            }
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmKonfig::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        SetBaseColour(box, EditDialog::FocusColour());
    } else if (box && event->type() == QEvent::FocusOut && FieldLeftWithinWindow(static_cast<QFocusEvent*>(event), this)) {
        box->setText(box->text().trimmed());
        if (box != txtTIntervall)
            SetBaseColour(box, QApplication::palette().color(QPalette::Base));
        if (box == txtAuslagerDatum)
            txtAuslagerDatum_LostFocus();
        else if (box == txtAuto)
            txtAuto_LostFocus();
        else if (box == txtTIntervall)
            txtTIntervall_LostFocus();
        // a text written back when it is left reads from its first character again
        if (!box->hasFocus())
            box->setCursorPosition(0);
    }
    return QDialog::eventFilter(watched, event);
}

void frmKonfig::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && stations_)
        stations_->Activated();
}

void frmKonfig::closeEvent(QCloseEvent* event)
{
    // the unload step: the close box ends here too, without writing the list interval
    if (Shell::MouseWheelEnabled)
        UnhookMouseWheel(this);
    IniWrites ini;
    ini.add(SaveFormParameters(this, QStringLiteral("Konfig"), true));
    ini.finish();
    QDialog::closeEvent(event);
}

void frmKonfig::btnQuit_Click()
{
    if (const std::optional<QString> interval = ListIntervalToStore(txtTIntervall->text())) {
        IniWrites ini;
        ini.write(kSection, QStringLiteral("FueldataInterval"), *interval);
    }
    close();
}

void frmKonfig::txtTIntervall_LostFocus()
{
    txtTIntervall->setText(txtTIntervall->text().trimmed());
    if (txtTIntervall->text().isEmpty())
        txtTIntervall->setText(QStringLiteral("7"));
    if (CheckIntegerRange(txtTIntervall->text(), 0, 9999))
        SetBaseColour(txtTIntervall, QApplication::palette().color(QPalette::Base));
    else
        ReturnFocusToField(txtTIntervall);
}

void frmKonfig::progress(const QString& text)
{
    lblMessage->setText(text);
    lblMessage->show();
    QApplication::processEvents();
}

// Archive ---------------------------------------------------------------------------------

void frmKonfig::btnDatum_Click()
{
    txtAuslagerDatum->setText(FormatDateText(DaySerialFromDate(Calendar::Today())));
}

void frmKonfig::txtAuslagerDatum_LostFocus()
{
    QString text = txtAuslagerDatum->text().trimmed();
    if (text.isEmpty())
        return;
    const QString date = CheckCalendarDateInput(text);
    if (date.isEmpty())
        ReturnFocusToField(txtAuslagerDatum);
    else
        txtAuslagerDatum->setText(date);
}

void frmKonfig::btnAuslagern_Click()
{
    const QString dateText = txtAuslagerDatum->text().trimmed();
    if (dateText.isEmpty()) {
        Prompt::message(QStringLiteral("Datumseingabe erforderlich"), Prompt::Icon::Warning);
        txtAuslagerDatum->setFocus();
        return;
    }
    // a day the month does not have would move the limit into the next month
    if (!CheckDayOfMonth(dateText)) {
        txtAuslagerDatum->setFocus();
        return;
    }
    // the question and the result name the file as it is written: a stored Windows path (the
    // default root among them) lies in the INI file's folder
    const QString archive = localPath(ArchiveFileName(
        ReadIniPath(kSection, QStringLiteral("RootDirectory"), Paths::kWindowsRoot), dateText));
    if (!namesTaken({archive}))
        return;
    if (Prompt::ask(QStringLiteral("Dieser Vorgang kopiert Ihre Datenbank nach: ") + archive
                        + QStringLiteral("\rund entfernt die gewählten Tankungen aus der aktuellen Datenbank.\r")
                        + QStringLiteral("Die Datenbank darf nur von Ihnen geöffnet worden sein."),
                    Prompt::Buttons::OkCancel, Prompt::Icon::Warning, QStringLiteral("Wartung"), 1)
        != Prompt::Answer::Ok)
        return;

    BusyCursor busy;
    DisableButtons_0();
    const QString database = localPath(Shell::DatabasePath);
    const ArchiveResult result = ArchiveFuellings(
        Shell::MainDatabase, Shell::DatabaseLock, database, archive, ArchiveLimit(dateText),
        [&] { return OpenDatabaseWithRecovery(Shell::MainDatabase, database) == 0; }, [this](const QString& t) { progress(t); });
    if (result.outcome == ArchiveResult::Outcome::ReopenFailed)
        Terminate::End(0);
    stations_->Reload();
    EnableButtons_0();
    busy.done();
    lblMessage->hide();
    QApplication::processEvents();
    switch (result.outcome) {
    case ArchiveResult::Outcome::Done:
        Prompt::message(DatabaseFiles::WithNotice(QStringLiteral("Auslagerungsdatenbank erzeugt als ") + archive,
                                                  result.notice),
                        Prompt::Icon::Warning);
        break;
    case ArchiveResult::Outcome::InUse:
    case ArchiveResult::Outcome::Failed:
        if (result.outcome == ArchiveResult::Outcome::InUse || result.errorNumber == kErrPermissionDenied)
            Prompt::message(QStringLiteral("Fehler beim Auslagern der Tankdaten.\rDer Zugriff auf die Datenbank wurde "
                                           "verweigert.\rMöglicherweise ist diese noch von einem anderen Benutzer geöffnet."),
                            Prompt::Icon::Warning);
        else
            Prompt::message(QStringLiteral("Fehler beim Auslagern der Tankdaten\rCode: ") + result.errorText,
                            Prompt::Icon::Warning);
        break;
    case ArchiveResult::Outcome::CopyFailed: // the copy has said why
    case ArchiveResult::Outcome::ReopenFailed:
        break;
    }
}

// Backup and restore -----------------------------------------------------------------------

void frmKonfig::btnSicherung_Click()
{
    const std::optional<DatabaseNames> names = backupNames();
    if (!names) {
        Prompt::message(DatabaseFiles::kNoBackupFileName, Prompt::Icon::Warning);
        return;
    }
    // a backup made where it could not be read back would be told as made all the same
    if (!namesTaken({names->backup}))
        return;
    DisableButtons_0();
    if (Prompt::ask(QStringLiteral("Dieser Vorgang löscht Ihre Backupdatenbank,\rkopiert Ihre jetzige Datenbank als "
                                   "Backup und\rpackt Ihre jetzige Datenbank.\rDie Datenbank darf nur von Ihnen "
                                   "geöffnet worden sein."),
                    Prompt::Buttons::OkCancel, Prompt::Icon::Warning, QStringLiteral("Wartung"), 1)
        != Prompt::Answer::Ok) {
        EnableButtons_0();
        return;
    }
    BusyCursor busy;
    const FileJobResult result = BackupDatabase(Shell::MainDatabase, Shell::DatabaseLock, *names,
                                                [this](const QString& t) { progress(t); });
    busy.done();
    EnableButtons_0();
    lblMessage->hide();
    endFileJob(result, QStringLiteral("Datenbank ist von mehreren Benutzern geöffnet, das Programm wird geschlossen"), [&] {
        Prompt::message(DatabaseFiles::WithNotice(QStringLiteral("Die Sicherungskopie wurde erstellt unter :\r")
                                                      + names->backup + QStringLiteral("\r Das Programm wird nun beendet."),
                                                  result.notice),
                        Prompt::Icon::Warning);
    });
}

void frmKonfig::btnRueckSichern_Click()
{
    const std::optional<DatabaseNames> names = backupNames();
    if (!names) {
        Prompt::message(DatabaseFiles::kNoBackupFileName, Prompt::Icon::Warning);
        return;
    }
    if (!QFileInfo(names->backup).isFile()) {
        Prompt::message(DatabaseFiles::kNoBackupFile, Prompt::Icon::Warning);
        return;
    }
    DisableButtons_0();
    if (!Prompt::askYesNo(QStringLiteral("Einlesen der Sicherungsdatei, die aktuelle Datenbank wird als ")
                          + names->scratch + QStringLiteral(" abgelegt"))) {
        EnableButtons_0();
        return;
    }
    BusyCursor busy;
    const FileJobResult result = RestoreDatabase(Shell::MainDatabase, Shell::DatabaseLock, *names,
                                                 [this](const QString& t) { progress(t); });
    busy.done();
    lblMessage->hide();
    EnableButtons_0();
    endFileJob(result, QStringLiteral("Datenbank ist von mehreren Benutzern geöffnet"), [&] {
        Prompt::message(DatabaseFiles::WithNotice(DatabaseFiles::RestoredFromBackupText(names->scratch, names->backup),
                                                  result.notice),
                        Prompt::Icon::None, Prompt::kAppTitle);
    });
}

// Locations --------------------------------------------------------------------------------

void frmKonfig::showDatabasePanel(const QString& title, const QString& toolTip, const QString& shown)
{
    DisableButtons_0();
    static_cast<QGroupBox*>(pnlDatenbank)->setTitle(title);
    lblDatenbankTitel->setText(title);
    btnDatei->setToolTip(toolTip);
    lblDatenbank->setText(shown);
    pnlDatenbank->show();
    pnlDatenbank->raise();
    pnlDatenbank->setFocus();
}

void frmKonfig::btnDatenbank_Click()
{
    BackupFolderMode = false;
    showDatabasePanel(QStringLiteral("Ort der Datenbank"), QStringLiteral("Neuen Ort für Datenbank festlegen"),
                      Shell::DatabasePath);
}

void frmKonfig::btnSicherungsdateien_Click()
{
    BackupFolderMode = true;
    showDatabasePanel(QStringLiteral("Ort der Sicherungsdateien"),
                      QStringLiteral("Neuen Ort für Sicherungsdateien festlegen"),
                      ReadIniPath(kSection, QStringLiteral("DBBakRoot"), QString()));
}

void frmKonfig::btnDWeiter_Click()
{
    EnableButtons_0();
    pnlDatenbank->hide();
}

void frmKonfig::btnDatei_Click()
{
    if (BackupFolderMode)
        chooseBackupFolder();
    else
        chooseDatabaseLocation();
}

void frmKonfig::chooseBackupFolder()
{
    // the dialog starts where the stored folder lies on this machine
    QString start = localPath(ReadIniPath(kSection, QStringLiteral("DBBakRoot"), QString()));
    if (start.endsWith(QLatin1Char('\\')) || start.endsWith(QLatin1Char('/')))
        start.chop(1);
    QString folder = Admin::ChooseFolder(this, QStringLiteral("Neuer Ort für Sicherungsdateien"), start);
    if (folder.isEmpty())
        return;
    // the folder ends in a separator: the backup's file name is appended to it as it is
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += folder.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    if (!namesTaken({backupFileIn(folder)}))
        return;
    IniWrites ini;
    if (!ini.write(kSection, QStringLiteral("DBBakRoot"), folder))
        return;   // told by ini; the backups stay where they were
    lblDatenbank->setText(folder);
}

void frmKonfig::chooseDatabaseLocation()
{
    QString current = lblDatenbank->text();
    if (current.endsWith(QLatin1Char('\\')) || current.endsWith(QLatin1Char('/')))
        current.chop(1);
    const int cut = lastSeparator(current);
    if (cut < 0) {
        Prompt::message(kBadDatabaseName, Prompt::Icon::Critical);
        return;
    }
    const QString oldFolder = current.left(cut);
    const QString chosen = Admin::ChooseDatabaseFile(this, localPath(current));
    if (chosen.isEmpty())
        return;
    if (chosen.right(3).toUpper() != QLatin1String("MDB")) {
        Prompt::message(QStringLiteral("Unerlaubter Dateiname"), Prompt::Icon::Critical);
        return;
    }
    const int newCut = lastSeparator(chosen);
    if (newCut < 0) {
        Prompt::message(kBadDatabaseName, Prompt::Icon::Critical);
        return;
    }
    const QString newFolder = chosen.left(newCut);
    // the database is opened there from the next start on (the workgroup file only when it goes along)
    if (!namesTaken({chosen}))
        return;
    const QString shown = lblDatenbank->text();
    lblDatenbank->setText(chosen);

    const QString currentFile = localPath(current);
    const bool copy = Prompt::askYesNo(QStringLiteral("Soll die Datenbank dorthin mitgenommen werden?"));
    // the current file itself needs no copy: it is there already
    IniWrites ini;
    if (!copy || DatabaseFiles::sameFile(currentFile, chosen)) {
        if (!ini.write(kSection, QStringLiteral("DBName"), chosen))
            return;   // told by ini; the database stays where it is
        ini.finish();   // the settings file is free again while the box is open
        Prompt::message(QStringLiteral("Der Ort der Datenbank wurde geändert. Das Programm wird nun beendet"),
                        Prompt::Icon::Warning);
        Terminate::End(0);
    }
    // Another copy would go on writing to the old file after the copy was made, and what it
    // writes would be missing at the new place: the database is copied only when it is ours
    // alone, and stays so until the program ends.
    if (!Shell::DatabaseLock.tryExclusive() && Shell::DatabaseLock.fileOpen()) {
        Prompt::message(QStringLiteral("Fehler beim Kopieren der Datenbank, Code: ")
                            + jet::Error::fromNumber(jet::kFileInUse).description(),
                        Prompt::Icon::Warning);
        return;
    }
    // The workgroup file's name counts only where the clerk takes the file along. Where the engine
    // would not take it there, he is asked before the copy: after his "Ja" the place is refused,
    // and everything must be as it was, the file he chose too, which the copy would replace.
    // Everywhere else the question follows the copy.
    const QString workgroupTarget = workgroupFileIn(newFolder);
    const auto workgroupGoesAlong = [] {
        return Prompt::askYesNo(QStringLiteral("Soll die Arbeitsgruppendatei auch dorthin mitgenommen werden?"));
    };
    std::optional<bool> withWorkgroup;
    if (!jet::Database::takesName(workgroupTarget)) {
        withWorkgroup = workgroupGoesAlong();
        if (*withWorkgroup && !namesTaken({workgroupTarget})) {
            Shell::DatabaseLock.downgrade();
            lblDatenbank->setText(shown);
            return;
        }
    }
    // the setting follows the file only when it is there: a failed copy changes nothing; the
    // copy is for no more users than the database was
    QString notice;
    if (!CopyDatabaseFile(currentFile, chosen, {}, &notice)) {
        Shell::DatabaseLock.downgrade();
        return;
    }
    if (!ini.write(kSection, QStringLiteral("DBName"), chosen)) {
        ini.finish();
        Shell::DatabaseLock.downgrade();
        return;   // the copy is there, but the program goes on with the database it has
    }
    ini.finish();
    if (withWorkgroup ? *withWorkgroup : workgroupGoesAlong()) {
        const QString source = workgroupFileIn(localPath(oldFolder));
        const bool inPlace = DatabaseFiles::sameFile(source, workgroupTarget);
        QString workgroupNotice;
        if (inPlace || CopyDatabaseFile(source, workgroupTarget, {}, &workgroupNotice)) {
            ini.write(QStringLiteral("Options"), QStringLiteral("SystemDB"), workgroupTarget);
            ini.finish();
            Prompt::message(DatabaseFiles::WithNotice(
                                DatabaseFiles::WithNotice(
                                    QStringLiteral("Datenbank und Arbeitsgruppendate kopiert. Das Programm wird nun beendet"),
                                    notice),
                                workgroupNotice),
                            Prompt::Icon::Warning);
            Terminate::End(0);
        }
    }
    Prompt::message(DatabaseFiles::WithNotice(QStringLiteral("Datenbank kopiert. Das Programm wird nun beendet"), notice),
                    Prompt::Icon::Warning);
    Terminate::End(0);
}

// Automatic fetch ------------------------------------------------------------------------

void frmKonfig::setIntervalEnabled(bool enabled)
{
    txtAuto->setEnabled(enabled);
    SetBaseColour(txtAuto, QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button));
    lblAuto1->setEnabled(enabled);
    lblAuto2->setEnabled(enabled);
}

void frmKonfig::btnTransfer_Click()
{
    DisableButtons_0();
    pnlTransfer->show();
    pnlTransfer->raise();
    pnlTransfer->setFocus();
}

void frmKonfig::optTransfer_Click(int index)
{
    if (index < 0 || index > 2 || !optTransfer[index]->isChecked())
        return;
    if (index == kAutoInterval) {
        AutoTimeValue = ProposedInterval(ReadIniValue(kSection, QStringLiteral("AutoTime"), QStringLiteral("0")));
        txtAuto->setText(AutoTimeValue);
        setIntervalEnabled(true);
        return;
    }
    AutoTimeValue = index == kAutoAtStart ? QStringLiteral("1") : QStringLiteral("0");
    txtAuto->clear();
    setIntervalEnabled(false);
}

void frmKonfig::txtAuto_LostFocus()
{
    txtAuto->setText(txtAuto->text().trimmed());
    if (txtAuto->text().isEmpty() || CheckIntegerRange(txtAuto->text(), 2, 999))
        return;
    // a bad interval brings the user back to "Intervalle" and the field, whatever was clicked;
    // the field keeps what was typed, for the user to mend
    const QSignalBlocker keepTyped(transferGroup_);
    optTransfer[kAutoInterval]->setChecked(true);
    setIntervalEnabled(true);
    ReturnFocusToField(txtAuto);
}

void frmKonfig::btnTWeiter_Click()
{
    EnableButtons_0();
    pnlTransfer->hide();
    const int option = transferGroup_->checkedId();
    AutoTimeValue = AutoTimeToStore(option < 0 ? kAutoOff : AutoTimeOption(option), txtAuto->text());
    IniWrites ini;
    ini.write(kSection, QStringLiteral("AutoTime"), AutoTimeValue);
}

void frmKonfig::btnTAbbrechen_Click()
{
    EnableButtons_0();
    pnlTransfer->hide();
}

// Password -------------------------------------------------------------------------------

void frmKonfig::btnPassAendern_Click()
{
    txtPassNeu->setText(txtPassNeu->text().trimmed());
    txtPassValid->setText(txtPassValid->text().trimmed());
    if (!Prompt::askYesNo(QStringLiteral("Kennwort ändern Weiter?"), Prompt::Icon::Question, Prompt::kTitle, 1))
        return;
    if (txtPassNeu->text() != txtPassValid->text()) {
        Prompt::message(QStringLiteral("Die Eingabefelder für das neue Kennwort stimmen nicht überein"),
                        Prompt::Icon::Warning);
        txtPassNeu->setFocus();
        return;
    }
    const QString password = txtPassNeu->text();
    const Workgroup::Result result =
        Workgroup::changePassword(Shell::WorkgroupFilePath, Shell::LoggedInUser, Shell::UserPassword, password);
    if (!result) {
        Prompt::message(QStringLiteral("Fehler beim Ändern des Kennworts, Code: ") + result.text(),
                        Prompt::Icon::Warning);
        return;
    }
    Prompt::message(QStringLiteral("Kennwort geändert"), Prompt::Icon::Warning);
    Shell::UserPassword = password;
}
