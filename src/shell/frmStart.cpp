/*
 * Runs the main window: a grid of buttons opens the program's other windows, and a status panel
 * shares the place of the grid. The work is done by callbacks, Steps for loading a database and
 * Hooks for the stations, and one that is not set is skipped. OpenWindow creates a window through
 * its factory and either runs it modally or hides this window until the other one ends. Three
 * timers serve the automatic fetch, the online time limit and the reply timeout. Link settings,
 * counters and the database path are shared through Shell. Closing the window ends the program.
 */
#include "shell/frmStart.h"

#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Terminate.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/AppInfo.h"
#include "shell/frmDBSelect.h"
#include "shell/exchange_guard.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/single_instance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <limits>
#include <utility>

namespace {

// Button grid in twips: the left edges and widths of the five columns, one row height.
constexpr int kColumnWidth[5] = {1530, 1530, 1530, 1560, 1680};
// At 96 dpi a pixel is 15 twips, so a row of 360 twips comes to 24 pixels.
constexpr int kRowHeight = 360;
constexpr int kHeaderWidth = 7865;
constexpr int kHeaderHeight = 2041;

// Shared because LoadIngredients blanks the caption of this button and later puts it back, and the
// window table uses the same text.
const QString kFIntervalleCaption = QStringLiteral("Fuhrpark Intervalle");

QPixmap HeaderPicture()
{
    const QSize size(Twips::toPixels(kHeaderWidth), Twips::toPixels(kHeaderHeight));
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0x0b, 0x3d, 0x6e));
    sky.setColorAt(1.0, QColor(0x1c, 0x7a, 0x8c));
    // A new pixmap has undefined contents, so the gradient has to cover all of it before anything
    // else is drawn.
    p.fillRect(pm.rect(), sky);
    // a road running into the picture: the fleet on its way to the pump
    p.setPen(Qt::NoPen);
    // Both circles are white with a low alpha, 28 and 45 of 255, so the gradient shows through.
    // The smaller one is drawn over the larger and therefore looks brighter.
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawEllipse(QPoint(size.width() - 70, size.height() / 2), 110, 110);
    p.setBrush(QColor(255, 255, 255, 45));
    p.drawEllipse(QPoint(size.width() - 70, size.height() / 2), 62, 62);
    p.setBrush(QColor(0xf2, 0xb1, 0x34));
    p.drawRect(0, size.height() - 6, size.width(), 6);

    QFont title(QStringLiteral("Liberation Sans"));
    // Sized in pixels rather than points because the text boxes are in pixels too: the 40 pixel
    // title has to fit a box 50 pixels high whatever the screen resolution.
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 22, size.width() - 48, 50), Qt::AlignLeft | Qt::AlignVCenter,
               AppInfo::kMainCaption);
    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(QColor(0xdd, 0xec, 0xf5));
    p.drawText(QRect(26, 76, size.width() - 48, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tankdaten, Fuhrpark und Tankstellen"));
    return pm;
}

} // namespace

// Builds the widgets, wires the buttons and the window table and fixes the size at the end. It
// loads no database and starts none of the timers; that is left to LoadIngredients,
// StartOnlineWatchdog and the activation handlers.
frmStart::frmStart(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(AppInfo::kMainCaption);
    Steps = DefaultStartupSteps();
    QFont base = font();
    base.setPointSize(9);
    setFont(base);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    imgHeader = new QLabel(this);
    imgHeader->setObjectName(QStringLiteral("imgHeader"));
    imgHeader->setPixmap(HeaderPicture());
    // The picture is stretched with the label, which may grow in width but not in height.
    imgHeader->setScaledContents(true);
    imgHeader->setFixedHeight(Twips::toPixels(kHeaderHeight));
    imgHeader->setMinimumWidth(Twips::toPixels(kHeaderWidth));
    imgHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    root->addWidget(imgHeader);

    // the database switch sits on the header, apart from the other buttons
    btnDatenbank = new QPushButton(QStringLiteral("&Datenbank"), imgHeader);
    btnDatenbank->setObjectName(QStringLiteral("btnDatenbank"));
    // The header label has no layout, so the button is placed by hand.
    btnDatenbank->setGeometry(Twips::toPixels(3250), 0, Twips::toPixels(1560), Twips::toPixels(330));
    btnDatenbank->hide();

    // button panel and status panel share one place; a fetch shows the status instead
    auto* area = new QWidget(this);
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    root->addWidget(area);

    pnlMain = new QFrame(area);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setFrameShape(Shell::OldWindowsFlag ? QFrame::Box : QFrame::NoFrame);
    auto* grid = new QGridLayout(pnlMain);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    stack->addWidget(pnlMain, 0, 0);

    // Each cell ties a member pointer to its object name and caption, so that one loop can create
    // the button and store it in the right member. The order is the order on screen: cells[2][0],
    // the first button of the third row, is btnHolen.
    struct Cell { QPushButton* frmStart::*member; const char* name; const char* caption; };
    const Cell cells[3][5] = {
        {{&frmStart::btnQuit, "btnQuit", "&Ende"},
         {&frmStart::btnBerichte, "btnBerichte", "&Berichte"},
         {&frmStart::btnLager, "btnLager", "&Lager"},
         {&frmStart::btnPersonal, "btnPersonal", "&Personal"},
         {&frmStart::btnFuhrpark, "btnFuhrpark", "&Fuhrpark"}},
        {{&frmStart::btnTankdaten, "btnTankdaten", "&Tankdaten"},
         {&frmStart::btnRechnungen, "btnRechnungen", "&Rechnungen"},
         {&frmStart::btnMeldestand, "btnMeldestand", "&Meldestand"},
         {&frmStart::btnPTermine, "btnPTermine", "Personal Termine"},
         {&frmStart::btnFTermine, "btnFTermine", "Fuhrpark Termine"}},
        {{&frmStart::btnHolen, "btnHolen", "Tankdaten &Holen"},
         {&frmStart::btnInfo, "btnInfo", "&Info"},
         {&frmStart::btnKonfig, "btnKonfig", "&Verwaltung"},
         {&frmStart::btnWartung, "btnWartung", "&Wartung"},
         {&frmStart::btnFIntervalle, "btnFIntervalle", "Fuhrpark Intervalle"}},
    };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col) {
            const Cell& c = cells[row][col];
            QPushButton* b = MakeButton(c.name, QString::fromUtf8(c.caption));
            b->setMinimumWidth(Twips::toPixels(kColumnWidth[col]));
            // Sets the member named by the cell. The connects further down use these pointers, so
            // the loop has to run before them.
            this->*c.member = b;
            grid->addWidget(b, row, col);
        }

    // takes the focus after every button action, so that no button keeps a focus frame
    txtDummy = new QLineEdit(pnlMain);
    txtDummy->setObjectName(QStringLiteral("txtDummy"));
    txtDummy->setFrame(false);
    // Shrunk to nothing instead of hidden, because a hidden widget cannot hold the focus.
    txtDummy->setGeometry(0, 0, 0, 0);
    txtDummy->lower();

    pnlMessage = new QFrame(area);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    pnlMessage->setFrameShape(QFrame::StyledPanel);
    pnlMessage->setFrameShadow(QFrame::Sunken);
    pnlMessage->setAutoFillBackground(true);
    auto* messageLayout = new QVBoxLayout(pnlMessage);
    lblMessage = new QLabel(pnlMessage);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    lblMessage->setCursor(Qt::PointingHandCursor);
    lblMessage->setToolTip(QStringLiteral("Klicken, um den Vorgang abzubrechen"));
    // A QLabel has no clicked signal; eventFilter turns a mouse release on it into
    // lblMessage_Click.
    lblMessage->installEventFilter(this);
    // a click on it asks a running station exchange to stop, so it stays usable meanwhile
    ExchangeGuard::KeepUsable(lblMessage);
    messageLayout->addWidget(lblMessage);
    // Centred in the shared cell, so that the panel keeps the fixed size from SetupControls and is
    // not stretched over the grid.
    stack->addWidget(pnlMessage, 0, 0, Qt::AlignCenter);
    pnlMessage->hide();

    ATimer = new QTimer(this);
    ATimer->setObjectName(QStringLiteral("ATimer"));
    // One tick a minute, which makes Shell::AutoFetchCountdown a number of minutes.
    ATimer->setInterval(60000);
    connect(ATimer, &QTimer::timeout, this, &frmStart::ATimer_Timer);
    TTimer = new QTimer(this);
    TTimer->setObjectName(QStringLiteral("TTimer"));
    connect(TTimer, &QTimer::timeout, this, &frmStart::TTimer_Timer);
    RTimer = new QTimer(this);
    RTimer->setObjectName(QStringLiteral("RTimer"));
    connect(RTimer, &QTimer::timeout, this, &frmStart::RTimer_Timer);

    connect(btnQuit, &QPushButton::clicked, this, &frmStart::btnQuit_Click);
    connect(btnHolen, &QPushButton::clicked, this, &frmStart::btnHolen_Click);
    connect(btnInfo, &QPushButton::clicked, this, &frmStart::btnInfo_Click);
    connect(btnKonfig, &QPushButton::clicked, this, &frmStart::btnKonfig_Click);
    connect(btnWartung, &QPushButton::clicked, this, &frmStart::btnWartung_Click);
    connect(btnDatenbank, &QPushButton::clicked, this, &frmStart::btnDatenbank_Click);
    for (QPushButton* b : {btnTankdaten, btnBerichte, btnRechnungen, btnLager, btnPersonal,
                           btnFuhrpark, btnMeldestand, btnPTermine, btnFTermine, btnFIntervalle}) {
        // The object name is also the key into windows_, so the two have to stay the same. It is
        // captured by value, as the loop variable is gone when the click comes.
        const QString name = b->objectName();
        connect(b, &QPushButton::clicked, this, [this, name] { OpenButtonWindow(name); });
    }

    using K = OpenKind;
    // The factories stay empty until SetWindowFactory fills them. List and Maintenance windows
    // take the place of the main window, Modal ones run on top of it. btnQuit and btnHolen have no
    // entry, since they open no window.
    windows_ = {
        {"btnTankdaten", {QStringLiteral("Tankdaten"), QStringLiteral("Tankdaten"), K::List, {}}},
        {"btnBerichte", {QStringLiteral("Berichte"), QStringLiteral("Bericht"), K::List, {}}},
        {"btnRechnungen", {QStringLiteral("Rechnungen"), QStringLiteral("Rechnung"), K::List, {}}},
        {"btnLager", {QStringLiteral("Lager"), QStringLiteral("Lager"), K::List, {}}},
        {"btnPersonal", {QStringLiteral("Personal"), QStringLiteral("Personal"), K::List, {}}},
        {"btnFuhrpark", {QStringLiteral("Fuhrpark"), QStringLiteral("Fuhrpark"), K::List, {}}},
        {"btnMeldestand", {QStringLiteral("Lager (Meldestand)"), QStringLiteral("Lager"), K::List, {}}},
        {"btnPTermine", {QStringLiteral("Personal Termine"), QStringLiteral("Personal"), K::List, {}}},
        {"btnFTermine", {QStringLiteral("Fuhrpark Termine"), QStringLiteral("Fuhrpark"), K::List, {}}},
        {"btnFIntervalle", {kFIntervalleCaption, QStringLiteral("Fuhrpark"), K::List, {}}},
        {"btnInfo", {QStringLiteral("Info"), QString(), K::Modal, {}}},
        {"btnKonfig", {QStringLiteral("Verwaltung"), QStringLiteral("Konfig"), K::Modal, {}}},
        {"btnWartung", {QStringLiteral("Wartung"), QStringLiteral("Wartung"), K::Maintenance, {}}},
        {"btnDatenbank", {QStringLiteral("Datenbankauswahl"), QString(), K::Modal, {}}},
    };

    // the automatic fetch counts only while this window is the program's active window
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmStart::FocusWindowChanged);
    InstallHelpContext(this, HelpContextId(objectName()));

    // Has to come last, since it measures the finished layout.
    SetupControls();
}

frmStart::~frmStart() = default;

QPushButton* frmStart::MakeButton(const char* name, const QString& caption)
{
    // As a child of pnlMain the button is disabled and enabled together with the panel.
    auto* b = new QPushButton(caption, pnlMain);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedHeight(Twips::toPixels(kRowHeight));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setAutoDefault(false);
    return b;
}

void frmStart::SetWindowFactory(const QString& buttonName, WindowFactory factory)
{
    auto it = windows_.find(buttonName);
    // An unknown name stops a debug build here; with assertions off the factory is dropped and
    // nothing changes.
    Q_ASSERT(it != windows_.end());
    if (it != windows_.end())
        it->second.factory = std::move(factory);
}

SingleInstance& frmStart::Instance(const QString& serverName)
{
    // One object is kept, for the name asked for last. Another name replaces it, which ends the
    // life of the old object, so callers must not hold on to an earlier reference.
    if (!instance_ || instance_->ServerName() != serverName)
        instance_ = std::make_unique<SingleInstance>(serverName);
    return *instance_;
}

// ---- Window state --------------------------------------------------------------------

void frmStart::RestoreStartWindow()
{
    // Counterpart to the hiding in HandOver: the window comes back, the buttons that OpenWindow
    // disabled work again, and the focus goes to txtDummy.
    show();
    EnableControls();
    FocusDummy();
}

void frmStart::EnableControls()
{
    pnlMain->setEnabled(true);
    btnDatenbank->setEnabled(true);
    // Clears only the minimized bit and leaves the other state bits alone, so a window minimized
    // in the meantime is opened up again.
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

void frmStart::DisableControls()
{
    pnlMain->setEnabled(false);
    // This button sits on the header and not in pnlMain, so it has to be switched separately.
    btnDatenbank->setEnabled(false);
}

void frmStart::FocusDummy()
{
    txtDummy->setFocus(Qt::OtherFocusReason);
}

void frmStart::SetupControls()
{
    // The status panel stands where the buttons are; a long progress text ("Wiederversuch"
    // with the station and its step) wraps, and the panel keeps room for three lines of the
    // current font so that no line is cut off.
    const QMargins m = pnlMessage->layout()->contentsMargins();
    // The width is that of three button columns, 3 * 1530 = 4590 twips or 306 pixels at 96 dpi.
    // The height adds the margins and the frame on both sides to the text: with a line spacing of
    // 15, margins of 9 and a frame of 1 it would be 45 + 18 + 2 = 65.
    pnlMessage->setFixedSize(Twips::toPixels(3 * kColumnWidth[0]),
                             3 * lblMessage->fontMetrics().lineSpacing() + m.top() + m.bottom()
                                 + 2 * pnlMessage->frameWidth());
    // the window is as large as its buttons need and keeps that size
    layout()->activate();
    // The layout was activated just before so that the size hint already counts the new panel
    // size.
    setFixedSize(sizeHint());
}

QString frmStart::ExtractDBName(const QString& path)
{
    // only the file's own extension goes: a dot in a folder name is part of the name
    Paths::NameParts parts = Paths::splitFileName(path);
    // Keeps the window title short: a folder of 70 characters becomes its first 50, " ..." and its
    // own last character, 55 in all, while one of 49 stays whole. The file name is not shortened.
    if (parts.folder.size() >= 50)
        parts.folder = parts.folder.left(50) + QStringLiteral(" ...") + parts.folder.back();
    return parts.folder + parts.stem;
}

// Sets or removes both marks, the red colour and the underline, so that loading another database
// also clears what the previous one had due.
void frmStart::SetReminder(QPushButton* button, bool due)
{
    if (due) {
        QPalette pal = button->palette();
        pal.setColor(QPalette::Button, QColor(255, 0, 0));
        button->setPalette(pal);
    } else {
        button->setPalette(QPalette());
    }
    QFont f = button->font();
    f.setUnderline(due);
    button->setFont(f);
}

void frmStart::StartOnlineWatchdog(short timeoutSeconds)
{
    // Counting begins at zero on each call, so a further call gives the link its full time again.
    // TTimer_Timer compares the count with the limit.
    Shell::OnlineSeconds = 0;
    Shell::OnlineTimeout = timeoutSeconds;
    TTimer->setInterval(1000);
    TTimer->start();
}

// ---- Loading the system --------------------------------------------------------------

bool frmStart::LoadIngredients(const QString& path)
{
    // The selections and the mode of the previous database go first, so that they do not survive
    // even if the loading fails below.
    Shell::SelectPersonalNr = -1;
    Shell::SelectFuhrparkNr = -1;
    Shell::ActiveOperationMode.clear();

    BusyCursor normalPointer;
    // Lets waiting events such as repaints run before the loading keeps the event loop busy.
    QCoreApplication::processEvents();

    // Two kinds of failure are kept apart: a nonzero result of openDatabase only clears this flag
    // and adds no message, while a failure reported by FailureOf is shown with its text at the
    // end. Both make the method return false.
    bool opened = true;
    const std::optional<QString> failure = FailureOf([&] {
        // the database routines report their own failures
        if (Steps.openDatabase && Steps.openDatabase(path) != 0) {
            opened = false;
            return;
        }
        // The upgrade comes before the steps that read data, so that they meet the upgraded
        // schema.
        if (Steps.upgradeSchema)
            Steps.upgradeSchema();

        const InstallationData daten = Steps.readInstallation ? Steps.readInstallation() : InstallationData{};
        Shell::InstallationId = InstallationIdFromSysId(daten.SysID);
        // Only the exact text "ATM" counts. With another mode or no value at all, the mode stays
        // empty as set at the top.
        if (daten.OperationMode && *daten.OperationMode == QLatin1String("ATM"))
            Shell::ActiveOperationMode = QStringLiteral("ATM");
        // service intervals mean nothing to bank-card accounts: the button goes blank and idle
        btnFIntervalle->setText(Shell::IsAtm() ? QString()
                                                                                  : kFIntervalleCaption);

        const DueFlags due = Steps.checkDueDates ? Steps.checkDueDates() : DueFlags{};
        SetReminder(btnPTermine, due.StaffDeadlines);
        SetReminder(btnFTermine, due.VehicleDeadlines);
        SetReminder(btnFIntervalle, due.ServiceIntervals);
        SetReminder(btnMeldestand, due.LowStock);

        // The right is worked out anew on each load. Without a loggedInUser step the check gets an
        // empty name.
        const bool admin = IsAdministratorName(Steps.loggedInUser ? Steps.loggedInUser() : QString());
        btnWartung->setEnabled(admin);
        btnKonfig->setEnabled(admin);

        // The order matters from here on: the settings are stored and applied first, then the
        // interface list is built, and only then are connections opened.
        Shell::LinkSetup = ReadLinkSettings();
        if (Steps.applyLinkSettings)
            Steps.applyLinkSettings(Shell::LinkSetup);
        if (Steps.buildInterfaceList)
            Steps.buildInterfaceList();
        // Connections are opened up front only in mode 0. Mode 1 is the one whose online time
        // TTimer_Timer limits, and in mode 2, the operation without connections, btnHolen_Click
        // refuses to fetch.
        if (Shell::LinkSetup.ConnectionMode == 0 && Steps.openAllConnections)
            Steps.openAllConnections();
        if (Steps.applyAutoTime)
            Steps.applyAutoTime(QStringLiteral("I"));
    });
    if (!failure)
        return opened;
    // Called ahead of the message, because the destructor would run only after the user has closed
    // the box.
    normalPointer.done();
    Prompt::message(QStringLiteral("Fehler bei der Initialisierung, Code: ") + *failure, Prompt::Icon::Critical);
    return false;
}

// ---- Buttons -------------------------------------------------------------------------

void frmStart::btnQuit_Click()
{
    // Only this button asks. The close button in the title bar leads straight to closeEvent, which
    // ends the program without a question.
    if (Prompt::askYesNo(QStringLiteral("Programm beenden?")))
        close();
    else
        FocusDummy();
}

void frmStart::closeEvent(QCloseEvent* event)
{
    // The main window always reopens in the normal state; the open windows, the database and
    // the station links go with the program.
    event->accept();
    IniWrites ini;
    ini.add(SaveFormParameters(this, QStringLiteral("Start"), false));
    // The writing is finished explicitly before End is called, rather than left to the destructor
    // at the end of the method.
    ini.finish();
    Terminate::End(0);
}

void frmStart::btnHolen_Click()
{
    if (Shell::LinkSetup.ConnectionMode == 2) {
        Prompt::message(QStringLiteral("Im verbindungslosen Betrieb können keine Tankdaten geholt werden."),
                        Prompt::Icon::Warning);
    } else if (Hooks.fetchFuelData) {
        // The buttons stay disabled while the hook runs, so that a click handled in the meantime
        // cannot start a second fetch.
        DisableControls();
        Hooks.fetchFuelData();
        EnableControls();
    }
    FocusDummy();
}

void frmStart::btnInfo_Click()
{
    OpenWindow(windows_.at(QStringLiteral("btnInfo")));
}

void frmStart::btnKonfig_Click()
{
    if (Hooks.loadGradeAndTankNames)
        Hooks.loadGradeAndTankNames();
    // The entry is Modal, so with a window to show the call returns only after that window is
    // closed, and the step below sees what was changed in it.
    OpenWindow(windows_.at(QStringLiteral("btnKonfig")));
    // the administration window may have changed the automatic fetch; no fetch starts now
    if (Steps.applyAutoTime)
        Steps.applyAutoTime(QString());
}

void frmStart::btnWartung_Click()
{
    // Without the hook no station counts as active. The station is checked first, so if mode 2
    // applies as well, the user sees the message about the station.
    const bool active = Hooks.hasActiveStation && Hooks.hasActiveStation();
    if (!active)
        Prompt::message(QStringLiteral("Das Wartungsfenster steht nicht zur Verfügung, da keine Station aktiviert ist."),
                        Prompt::Icon::Warning);
    else if (Shell::LinkSetup.ConnectionMode == 2)
        Prompt::message(QStringLiteral("Im verbindungslosen Betrieb steht das Wartungsfenster nicht zur Verfügung."),
                        Prompt::Icon::Warning);
    else
        OpenWindow(windows_.at(QStringLiteral("btnWartung")));
}

void frmStart::btnDatenbank_Click()
{
    DisableControls();
    QString chosen;
    {
        frmDBSelect chooser(this);
        // Closing the dialog by its title bar sets nothing, so NewDB stays empty and counts as no
        // choice.
        chooser.NewDB.clear();
        // the dialog centres itself on this window when it is shown
        chooser.exec();
        chosen = chooser.NewDB;
    }
    // There is no comparison with the current path: confirming the database already in use closes
    // the links and loads it again.
    if (!chosen.isEmpty()) {
        if (Hooks.closeAllLinks)
            Hooks.closeAllLinks();
        Shell::DatabasePath = chosen;
        // a database that cannot be loaded ends the program before the choice is remembered
        if (!LoadIngredients(Shell::DatabasePath))
            Terminate::End(1);
        IniWrites ini;
        ini.write(QStringLiteral("Quorvel"), QStringLiteral("DBName"), Shell::DatabasePath);
        setWindowTitle(AppInfo::kMainCaption + QStringLiteral("   [") + ExtractDBName(Shell::DatabasePath)
                       + QStringLiteral("]"));
    }
    EnableControls();
    FocusDummy();
}

void frmStart::OpenButtonWindow(const QString& buttonName)
{
    QPushButton* button = findChild<QPushButton*>(buttonName);
    // In ATM mode the button has no caption but is still enabled, so its click is caught here and
    // comes to nothing.
    if (button == btnFIntervalle && Shell::IsAtm()) {
        FocusDummy();
        return;
    }
    // These are the four buttons that SetReminder can mark; the others have no red to take off.
    if (button == btnMeldestand || button == btnPTermine || button == btnFTermine || button == btnFIntervalle)
        ReminderClicked(button);
    OpenWindow(windows_.at(buttonName));
}

void frmStart::ReminderClicked(QPushButton* button)
{
    // the red goes at once; the underline stays as a hint until the next start
    button->setPalette(QPalette());
}

void frmStart::OpenWindow(WindowEntry& entry)
{
    // every button has its window once the program is wired; a bare window (tests) opens none
    if (!entry.factory) {
        FocusDummy();
        return;
    }
    // Disabled before the factory runs, so that a click during the creation cannot open a second
    // window. Later exits enable the buttons again: directly for a null or modal window, through
    // RestoreStartWindow for one that was handed over.
    DisableControls();
    if (entry.kind == OpenKind::List)
        Shell::WheelHookActive = false;
    QWidget* window = entry.factory(*this);
    if (!window) {
        EnableControls();
        FocusDummy();
        return;
    }
    if (entry.kind == OpenKind::Modal) {
        // The factory gives up ownership with the raw pointer. A modal window is owned here and
        // deleted on return, while one that is handed over deletes itself on closing.
        std::unique_ptr<QWidget> owned(window);
        ShowAt(*window, entry.placementKey, true);
        EnableControls();
        FocusDummy();
        return;
    }
    // HandOver has to come before ShowAt: its watch hides the main window on the Show event, which
    // it would miss if the window were already visible.
    HandOver(window, entry.kind == OpenKind::Maintenance);
    ShowAt(*window, entry.placementKey, false);
    window->raise();
    window->activateWindow();
}

void frmStart::ShowAt(QWidget& window, const QString& key, bool modal)
{
    // An empty key means that the window has no saved position, so it is centred instead.
    if (!key.isEmpty())
        ShowFormAtSavedPosition(&window, key, modal);
    else
        CenterAndShowForm(&window, modal);
}

namespace {
// Watches a window opened from the main window: while it is open the main window is hidden,
// and when it closes (or goes away) the main window comes back with its buttons enabled.
// A window may hide itself while it is open (the tank list behind its deliveries, the
// maintenance window behind a service window): that is no closing. Closing deletes the
// window, and this watch with it, so only the end of the window hands back.
class HandOverWatch : public QObject {
public:
    HandOverWatch(QWidget* window, std::function<void()> hideStart, std::function<void()> restoreStart)
        : QObject(window), hideStart_(std::move(hideStart)), restoreStart_(std::move(restoreStart))
    {
        window->installEventFilter(this);
    }
    // Runs while the watched window is being destroyed and deletes its children, so the callback
    // must not touch that window any more.
    ~HandOverWatch() override { restoreStart_(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Reacts to each Show, so a window that hid itself for a while hides the main window again
        // when it returns.
        if (event->type() == QEvent::Show)
            hideStart_();
        // The watch only listens; false lets the event go on to the window.
        return false;
    }

private:
    std::function<void()> hideStart_;
    std::function<void()> restoreStart_;
};
} // namespace

void frmStart::HandOver(QWidget* window, bool restorePanel)
{
    // By default closing only hides a widget. Without this attribute the window and its watch
    // would live on, and the main window would not come back.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The opened window can outlive this one, for instance at the end of the program. The pointer
    // then turns null and both callbacks do nothing.
    QPointer<frmStart> self(this);
    new HandOverWatch(
        window, [self] { if (self) self->hide(); },
        [self, restorePanel] {
            if (!self)
                return;
            self->RestoreStartWindow();
            // Set only for the Maintenance kind, where the button panel is made visible again as
            // well.
            if (restorePanel)
                self->pnlMain->show();
        });
}

// ---- Timers and the status line ------------------------------------------------------

void frmStart::ATimer_Timer()
{
    // Counts first and tests afterwards: a countdown of 3 comes due on the third tick.
    --Shell::AutoFetchCountdown;
    if (Shell::AutoFetchCountdown != 0)
        return;
    QApplication::beep();
    // Reset before the fetch, so that ticks arriving while the fetch runs already count towards
    // the next one. In mode 2 the beep and the reset still happen, only the fetch is left out.
    Shell::AutoFetchCountdown = Shell::AutoFetchInterval;
    if (Shell::LinkSetup.ConnectionMode != 2 && Hooks.fetchFuelData)
        Hooks.fetchFuelData();
}

void frmStart::TTimer_Timer()
{
    // the count stops at its limit rather than wrapping round to a negative time
    if (Shell::OnlineSeconds < std::numeric_limits<short>::max())
        ++Shell::OnlineSeconds;
    // The limit has to be passed, not just reached: with 60 seconds the link is closed on tick 61.
    // A limit of 32767 is never passed, because the count stops there. Outside mode 1 the time is
    // counted without consequence.
    if (Shell::OnlineSeconds <= Shell::OnlineTimeout || Shell::LinkSetup.ConnectionMode != 1)
        return;
    if (Hooks.closeWatchedLink)
        Hooks.closeWatchedLink();
    pnlMessage->hide();
    pnlMain->show();
    // Stopped before the message, because the box runs its own event loop, in which the next tick
    // would close the link again and open a second box.
    TTimer->stop();
    Prompt::message(QStringLiteral("Zeitüberschreitung, Verbindung wurde beendet"), Prompt::Icon::Warning);
}

void frmStart::RTimer_Timer()
{
    // A QTimer repeats by default. Stopping it makes each start count once, and doing so before
    // the hook lets the hook start it again.
    RTimer->stop();
    if (Hooks.onReplyTimeout)
        Hooks.onReplyTimeout();
}

void frmStart::lblMessage_Click()
{
    if (Hooks.onAbortRequested)
        Hooks.onAbortRequested();
    lblMessage->setText(QStringLiteral("Abbrechen..."));
    // Paints the new text at once, since the exchange may still be running further up the call
    // stack and not return to the event loop soon.
    QCoreApplication::processEvents();
}

bool frmStart::eventFilter(QObject* watched, QEvent* event)
{
    // The release of any mouse button counts, and true keeps the event from the label itself.
    if (watched == lblMessage && event->type() == QEvent::MouseButtonRelease) {
        lblMessage_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmStart::Form_Activate()
{
    // With an interval of 0 the automatic fetch is off and the timer stays still. Starting a
    // running timer begins its minute again.
    if (Shell::AutoFetchInterval > 0)
        ATimer->start();
}

void frmStart::Form_Deactivate()
{
    // Only the ticks stop. The countdown keeps its value and goes on from there when the window is
    // active again, beginning with a full minute.
    ATimer->stop();
}

void frmStart::FocusWindowChanged(QWindow* window)
{
    // no window of the program active: another program has the focus, which changes nothing
    if (!window)
        return;
    // Dialogs and the other windows of the program have a QWindow of their own, so the countdown
    // pauses while one of them has the focus.
    if (window == windowHandle())
        Form_Activate();
    else
        Form_Deactivate();
}
