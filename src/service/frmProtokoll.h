#pragma once
#include "platform/FileWrites.h"
#include "service/protocol_log.h"

#include <QFile>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class LinkProgress;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class StationPort;

// The station's live protocol output: after "A0" and a mode digit the station sends free
// text, which the window shows line by line with a time stamp and records into the protocol
// file. The station is fixed when the window opens; the window opens and closes its link
// itself.
class frmProtokoll : public QWidget {
    Q_OBJECT
public:
    explicit frmProtokoll(QWidget* maintenanceWindow = nullptr);
    ~frmProtokoll() override;

    // "" before the first recording of this opening, "Run" while the file is open, "Stop" after.
    QString LogMode;
    ProtocolLog::LineCutter LogBuffer;
    ProtocolLog::LogBox Log;
    int CommPtr = -1;

    // The file dialog: the preset path in, the chosen path out, "" for cancel. A seam for tests.
    std::function<QString(const QString& preset)> ChooseFile;
    // The clock of the time stamps (tests set it).
    std::function<QDateTime()> Now;

    bool EnsureConnection();
    void btnVerbindung_Click();
    void btnDelVerbindung_Click();
    void btnFile_Click();
    void btnStart_Click();
    void btnMode_Click();
    void btnPause_Click();
    void btnQuit_Click();
    // Takes in what the station sent and records every complete line.
    void tmrRead_Tick();

    bool OutputRunning() const { return reading_; }
    bool LinkShownOpen() const { return linkShownOpen_; }

    QPushButton* btnQuit;
    QPushButton* btnFile;
    QPushButton* btnStart;
    QPushButton* btnPause;
    QPushButton* btnMode;
    QPushButton* btnVerbindung;
    QPushButton* btnDelVerbindung;
    QPushButton* btnAbbrechen;
    QLabel* lblFile;
    QLabel* lblMessage;
    QPlainTextEdit* txtLog;
    QTimer* tmrRead;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StationPort* port() const;
    bool portOpen() const;
    void setLinkShown(bool open);
    void setReading(bool on);
    // Sends A0 with the digit (0 stops); the letter's code, 0 after a reported failure.
    int sendOutputCommand(QChar digit);
    void stopReading(const QString& warning);
    void clearLog();

    QPointer<QWidget> maintenanceWindow_;
    std::unique_ptr<LinkProgress> progress_;
    FileWrites::TargetFile logFile_;
    // the open protocol file is one of the program's own files: no export goes over it
    FileWrites::OwnFileHold logFileHeld_;
    bool reading_ = false;
    bool linkShownOpen_ = false;
    bool exchanging_ = false;
};

// Opens the protocol window modeless and centred for the station of InterfaceTable entry
// commPtr; the maintenance window is hidden by the caller and shown again when it closes.
void ShowProtocolWindow(QWidget* maintenanceWindow, int commPtr);
