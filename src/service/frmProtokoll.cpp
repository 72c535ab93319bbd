/*
 * Records the protocol output of a station, read from its serial port, into a text box and a log
 * file. Two switches are nested: btnStart_Click opens and closes the file and keeps LogMode, while
 * btnPause_Click tells the station to start or stop sending and keeps reading_. While reading_ is
 * set, tmrRead_Tick polls the port, cuts the bytes into lines and stamps and stores each one.
 * Switching on needs an open link, then the file, then the output; switching off goes the other
 * way round, and the handlers refuse steps out of order. During a command exchanging_ keeps the
 * timer away from the port and the window open.
 */
#include "service/frmProtokoll.h"

#include "link/link_progress.h"
#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/station_records.h"
#include "link/station_port.h"
#include "link/transport.h"
#include "platform/Calendar.h"
#include "platform/Cp1252.h"
#include "platform/FileWrites.h"
#include "platform/PlainFile.h"
#include "platform/Prompt.h"
#include "shell/exchange_guard.h"
#include "shell/ini_access.h"
#include "shell/label_progress.h"
#include "shell/window_utils.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// Brings all line ends to a single line feed for the text box. The pair has to be replaced first:
// done the other way round, "a\r\nb" would become two line breaks instead of one.
QString displayText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

// Has no Qt parent, so it is a top-level window of its own; the maintenance window is only
// remembered, to be shown again on closing.
frmProtokoll::frmProtokoll(QWidget* maintenanceWindow) : QWidget(nullptr, Qt::Window), maintenanceWindow_(maintenanceWindow)
{
    setObjectName(QStringLiteral("frmProtokoll"));
    setWindowTitle(QStringLiteral("Quorvel 3") + QStringLiteral("-Protokoll"));
    btnQuit = MakeDialogButton(this, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnFile = MakeDialogButton(this, "btnFile", QStringLiteral("&Datei"), QStringLiteral("Datei für Protokollierung auswählen"));
    btnStart = MakeDialogButton(this, "btnStart", QStringLiteral("Start"), QStringLiteral("Protokollierung starten"));
    btnPause = MakeDialogButton(this, "btnPause", QStringLiteral("Pause"), QStringLiteral("Protokollierung anhalten"));
    btnMode = MakeDialogButton(this, "btnMode", QStringLiteral("1"), QStringLiteral("Betriebsart wechseln"));
    btnVerbindung = MakeDialogButton(this, "btnVerbindung", QStringLiteral("&Verbindung"),
                                     QStringLiteral("Verbindung zum Zielsystem herstellen"));
    btnDelVerbindung = MakeDialogButton(this, "btnDelVerbindung", QStringLiteral("&X"),
                                        QStringLiteral("Verbindung zum Zielsystem  trennen"));
    btnAbbrechen = MakeDialogButton(this, "btnAbbrechen", QStringLiteral("Abbrechen"), QStringLiteral("Vorgang abbrechen"));
    btnAbbrechen->hide();
    lblFile = MakeNamedLabel(this, "lblFile");
    lblMessage = MakeNamedLabel(this, "lblMessage");
    lblMessage->setFrameShape(QFrame::Box);
    lblMessage->hide();
    txtLog = new QPlainTextEdit(this);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    txtLog->setFont(QFont(QStringLiteral("Courier New"), 9));
    tmrRead = new QTimer(this);
    tmrRead->setObjectName(QStringLiteral("tmrRead"));

    auto* pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* row = new QHBoxLayout(pnlButtons);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{btnQuit, btnFile, btnStart, btnPause, btnMode, btnVerbindung,
                                                      btnDelVerbindung, btnAbbrechen, lblFile, lblMessage})
        row->addWidget(w);
    row->addStretch();
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(pnlButtons);
    main->addWidget(txtLog, 1);

    progress_ = std::make_unique<LabelLinkProgress>(lblMessage);
    // Choosing a name touches no file, so the dialog asks nothing about overwriting; the file is
    // opened for rewriting in btnStart_Click.
    ChooseFile = [this](const QString& preset) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Dateiname für Protokollierung"), preset,
                                            QStringLiteral("Protokolldatei (*.log);;Alle Dateien (*)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    Now = [] { return Calendar::Now(); };

    connect(btnQuit, &QPushButton::clicked, this, &frmProtokoll::btnQuit_Click);
    connect(btnFile, &QPushButton::clicked, this, &frmProtokoll::btnFile_Click);
    connect(btnStart, &QPushButton::clicked, this, &frmProtokoll::btnStart_Click);
    connect(btnPause, &QPushButton::clicked, this, &frmProtokoll::btnPause_Click);
    connect(btnMode, &QPushButton::clicked, this, &frmProtokoll::btnMode_Click);
    connect(btnVerbindung, &QPushButton::clicked, this, &frmProtokoll::btnVerbindung_Click);
    connect(btnDelVerbindung, &QPushButton::clicked, this, &frmProtokoll::btnDelVerbindung_Click);
    // Only raises the flag that running link calls look at. EnsureConnection and sendOutputCommand
    // clear it before they begin, so a late click does not end the next exchange.
    connect(btnAbbrechen, &QPushButton::clicked, this, [] { Link::AbortRequested = true; });
    ExchangeGuard::KeepUsable(btnAbbrechen);
    connect(tmrRead, &QTimer::timeout, this, &frmProtokoll::tmrRead_Tick);

    // the Delete key empties the box wherever the focus is, and goes no further
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);

    ApplyGlobalFont(this);
    // The label is the one place that holds the file name: btnFile_Click changes it,
    // btnStart_Click opens it, and btnQuit_Click writes it back to the INI file. Closing by the
    // title bar leaves the INI entry as it was.
    lblFile->setText(ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("Protocolfile"), QString()));
}

frmProtokoll::~frmProtokoll() = default;

StationPort* frmProtokoll::port() const
{
    // CommPtr counts from 0, as InterfaceTable does, and is negative when no station is chosen;
    // Link::Comm counts from 1. So CommPtr 0 asks for Comm(1), and -1 gives null.
    return CommPtr < 0 ? nullptr : Link::Comm(CommPtr + 1);
}

// Only the serial line counts: the protocol stream is read from the station's serial port,
// so a station behind TCP never has one open here.
bool frmProtokoll::portOpen() const
{
    const StationPort* p = port();
    return p && p->isOpen();
}

// Red marks an open link. This is only what the window shows; decisions ask portOpen, since the
// port can close without a click here.
void frmProtokoll::setLinkShown(bool open)
{
    linkShownOpen_ = open;
    SetTextColour(btnVerbindung, open ? kRed : kBlack);
}

// Keeps the flag, the button colour and the timer in step, so a lasting change of reading_ belongs
// here. The timer asks for a tick every millisecond, and a tick without waiting bytes returns at
// once.
void frmProtokoll::setReading(bool on)
{
    reading_ = on;
    SetTextColour(btnPause, on ? kRed : kBlack);
    if (on) {
        tmrRead->setInterval(1);
        tmrRead->start();
    } else {
        tmrRead->stop();
    }
}

// Returns at once when the port is open, otherwise dials and reports whether that worked. Without
// a chosen station it fails without dialling, because OpenConnection is never reached with a
// negative index.
bool frmProtokoll::EnsureConnection()
{
    if (portOpen()) {
        setLinkShown(true);
        return true;
    }
    // busy from the link check on: a modem dial waits on the station as an exchange does,
    // and "Abbrechen" ends it
    Link::AbortRequested = false;
    btnAbbrechen->show();
    lblMessage->show();
    const bool opened = CommPtr >= 0 && OpenConnection(CommPtr, progress_.get());
    btnAbbrechen->hide();
    lblMessage->hide();
    setLinkShown(opened);
    return opened;
}

void frmProtokoll::btnVerbindung_Click()
{
    // a close meanwhile waits for the dial's end
    const ExchangeGuard guard(this);
    EnsureConnection();
}

void frmProtokoll::btnDelVerbindung_Click()
{
    // LogMode stays "Run" while the output is merely paused, so the file must be closed with
    // btnStart before the link may go.
    if (LogMode == QLatin1String("Run")) {
        Warn(QStringLiteral("Vor dem Trennen muss die Protokollierung beended werden"));
        return;
    }
    if (CommPtr >= 0)
        CloseConnection(CommPtr);
    setLinkShown(false);
}

// Cancelling keeps the old name. A new name chosen during a recording counts from the next start
// on, because logFile_ stays with the file it has opened.
void frmProtokoll::btnFile_Click()
{
    // the dialog starts where the stored name lies on this machine
    const QString chosen = ChooseFile ? ChooseFile(LocalFilePath(lblFile->text())) : QString();
    if (!chosen.isEmpty())
        lblFile->setText(chosen);
}

// Opens or closes the file and sends nothing to the station. LogMode changes only after the file
// was opened, so a failed start leaves everything as it was, and any LogMode other than "Run"
// counts as stopped.
void frmProtokoll::btnStart_Click()
{
    if (LogMode != QLatin1String("Run")) {
        if (!portOpen()) {
            Warn(QStringLiteral("Verbindung nicht bereit"));
            return;
        }
        if (lblFile->text().isEmpty()) {
            Warn(QStringLiteral("Kein Name für Protokolldatei angegeben"));
            return;
        }
        // the name stays as stored (a Windows path from the INI file); the file goes where it maps to
        // only a plain file of its own (PlainFile), unbuffered: a record that does not fit is
        // taken back while it is the last one
        const QString path = LocalFilePath(lblFile->text());
        if (const PlainFile::Opened opened = PlainFile::open(logFile_, path, PlainFile::Access::Rewrite); !opened.ok()) {
            Warn(QStringLiteral("Fehler beim Öffnen oder Schließen einer Datei, Code: '%1': %2").arg(path, opened.reason()));
            return;
        }
        logFileHeld_.hold(logFile_.fileName());
        setReading(false);
        LogMode = QStringLiteral("Run");
        btnStart->setText(QStringLiteral("Stop"));
        SetTextColour(btnStart, kRed);
        return;
    }
    // While lines still come in the file has to stay open, as tmrRead_Tick appends each record to
    // it.
    if (reading_) {
        Warn(QStringLiteral("Die Protokollierung ist noch aktiv, die Datei kann nicht geschlossen werden"));
        return;
    }
    logFile_.close();
    logFileHeld_.release();
    LogMode = QStringLiteral("Stop");
    btnStart->setText(QStringLiteral("Start"));
    SetTextColour(btnStart, kBlack);
}

// The caption is itself the setting: btnPause_Click reads it when it starts the output. A change
// while reading has no effect until the next start.
void frmProtokoll::btnMode_Click()
{
    btnMode->setText(btnMode->text() == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1"));
}

// Sends the output command with its digit, 0 to stop and 1 or 2 to start, and returns the reply
// letter. CommPtr must be valid, as it indexes InterfaceTable. CommBusy, the cancel button and the
// message label are left on; the caller has to reset them.
int frmProtokoll::sendOutputCommand(QChar digit)
{
    const StationLink& link = Link::InterfaceTable[size_t(CommPtr)];
    Link::AbortRequested = false;
    btnAbbrechen->show();
    lblMessage->show();
    Link::CommBusy = true;
    // From here until the reply, tmrRead_Tick must not take bytes from the port, or it would
    // swallow the answer SendCommand waits for.
    exchanging_ = true;
    // The checksum covers the percent sign, the system ID, A0 and the digit; the line end is added
    // afterwards and stays outside it.
    QString frame = AppendChecksum(QLatin1Char('%') + link.SystemID + QStringLiteral("A0") + digit)
                    + QStringLiteral("\n\r");
    if (StationPort* p = port())
        p->clearInput();
    const int letter = SendCommand(CommPtr + 1, link.SystemID, frame, QStringLiteral("0?"), Link::WaitForResponse,
                                   progress_.get(), link.HalfDuplex, QString::number(link.Nr));
    exchanging_ = false;
    return letter;
}

void frmProtokoll::btnPause_Click()
{
    // The output is started or stopped only while a recording runs, and the window cannot be
    // closed while it records: a close during the exchange is refused.
    const ExchangeGuard guard(this, ExchangeGuard::Closing::Refuse);
    // Undoes what sendOutputCommand leaves switched on, so it runs on the paths that sent a
    // command; the earlier returns have nothing to undo.
    const auto cleanUp = [this] {
        Link::CommBusy = false;
        btnAbbrechen->hide();
        lblMessage->hide();
    };
    if (!reading_) {
        if (LogMode != QLatin1String("Run")) {
            Warn(QStringLiteral("Protokolldatei nicht bereit"));
            return;
        }
        if (!portOpen()) {
            Warn(QStringLiteral("Verbindung nicht bereit"));
            return;
        }
        if (!EnsureConnection())
            return;
        const QChar digit = btnMode->text() == QLatin1String("1") ? QLatin1Char('1') : QLatin1Char('2');
        const int letter = sendOutputCommand(digit);
        if (letter == '?') {
            Warn(QStringLiteral("Funktion steht im Gerät nicht zur Verfügung"));
        } else if (letter == '0') {
            // Old bytes are thrown away before the timer starts, so the recording begins with what
            // arrives from now on. With any letter other than 0 the reading stays off.
            LogBuffer.clear();
            if (StationPort* p = port())
                p->clearInput();
            setReading(true);
        }
        cleanUp();
        return;
    }
    if (!EnsureConnection())
        return;
    // what the station sent before it is told to stop is recorded before anything is discarded
    tmrRead_Tick();
    if (!reading_) { // the reading stopped on its own (a failed write)
        return;
    }
    // The timer rests during the exchange while reading_ stays set. Only letter 0 ends the
    // reading; after any other reply the station may still be sending, so the timer starts again
    // and recording goes on.
    tmrRead->stop();
    const int letter = sendOutputCommand(QLatin1Char('0'));
    if (letter == '?') {
        Warn(QStringLiteral("Funktion steht im Gerät nicht zur Verfügung"));
        tmrRead->start();
    } else if (letter == '0') {
        LogBuffer.clear();
        if (StationPort* p = port())
            p->clearInput();
        setReading(false);
    } else {
        tmrRead->start();
    }
    cleanUp();
}

// Ends the reading on this side only: no stop command goes out, and LogMode and the file stay as
// they are, so the user still has to press Stop. An empty warning means silence. The timer is
// stopped before the message appears.
void frmProtokoll::stopReading(const QString& warning)
{
    setReading(false);
    LogBuffer.clear();
    if (!warning.isEmpty())
        Warn(warning);
}

void frmProtokoll::tmrRead_Tick()
{
    if (!reading_ || exchanging_)
        return;
    StationPort* p = port();
    if (!p || !p->isOpen()) {
        // the link was closed under the reading (the watchdog): the output counts as stopped
        setLinkShown(false);
        stopReading(QString());
        return;
    }
    if (p->bytesAvailable() <= 0)
        return;
    // Bytes that do not yet make up a line give an empty list, and nothing is stored in this tick.
    const QList<QByteArray> lines = LogBuffer.take(p->readAll());
    if (lines.isEmpty())
        return;
    for (const QByteArray& line : lines) {
        // The same stamped bytes go to the file unchanged and to the text box decoded from code
        // page 1252.
        const QByteArray record = ProtocolLog::Record(ProtocolLog::Stamp(Now()), line);
        Log.append(Cp1252::decode(record));
        const FileWrites::Result written = logFile_.isOpen() ? FileWrites::append(logFile_, record) : FileWrites::Result{};
        if (!written.ok()) {
            const QString why = written.text;
            // This path leaves before the usual refresh below, so the box is filled here to show
            // the record that failed too. The remaining lines of this batch are not recorded.
            txtLog->setPlainText(displayText(Log.text));
            stopReading(QStringLiteral("Fehler beim Schreiben der Protokolldatei, Code: ") + why);
            return;
        }
    }
    txtLog->setPlainText(displayText(Log.text));
    // setPlainText puts the cursor back at the start, so it is moved to the end to keep the newest
    // record in view.
    txtLog->moveCursor(QTextCursor::End);
}

// Both have to be emptied: the box is refilled from Log with each new record, so old text left
// there would come back. The log file is not touched.
void frmProtokoll::clearLog()
{
    Log.clear();
    txtLog->clear();
}

void frmProtokoll::btnQuit_Click()
{
    {
        // The name is stored before close is called, so it is kept even if closeEvent then
        // refuses.
        IniWrites ini;
        ini.write(QStringLiteral("Quorvel"), QStringLiteral("Protocolfile"), lblFile->text());
    }
    close();
}

// Refuses silently during an exchange and with a warning while reading or while the file is open.
// An accepted close brings the maintenance window back and leaves the station link as it is.
void frmProtokoll::closeEvent(QCloseEvent* event)
{
    if (exchanging_) {
        event->ignore();
        return;
    }
    if (reading_ || LogMode == QLatin1String("Run")) {
        Warn(QStringLiteral("Vor dem Schließen des Fensters muß die Verbindung deaktiviert werden"));
        event->ignore();
        return;
    }
    if (maintenanceWindow_)
        maintenanceWindow_->show();
    event->accept();
}

bool frmProtokoll::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the window and on the children that existed when the constructor ended;
    // returning true keeps the key from the focused widget.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        clearLog();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The window deletes itself once a close is accepted, so no pointer to it is kept. CommPtr is set
// before showing, because the constructor does not take it and every link action depends on it.
void ShowProtocolWindow(QWidget* maintenanceWindow, int commPtr)
{
    auto* window = new frmProtokoll(maintenanceWindow);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->CommPtr = commPtr;
    CenterAndShowForm(window, false);
}
