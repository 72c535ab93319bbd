#pragma once
#include "shell/shell_state.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

class QWidget;
class frmStart;

// A failure during the start-up, with the description shown after ", Code: ".
struct StartupFailure : std::runtime_error {
    explicit StartupFailure(const QString& description)
        : std::runtime_error(description.toStdString()) {}
};

// Runs part of the start-up and gives the description of the error it raised, if any. The end
// of the program (Terminate::ProgramTerminated) is passed on.
std::optional<QString> FailureOf(const std::function<void()>& part);

// The first row of table Daten as the start-up needs it.
struct InstallationData {
    std::optional<qint64> SysID;
    std::optional<QString> OperationMode;
};

// Which reminder buttons turn red.
struct DueFlags {
    bool StaffDeadlines = false;
    bool VehicleDeadlines = false;
    bool ServiceIntervals = false;
    bool LowStock = false;
};

// The routines the start-up and the loading of a database run, in the order they run. Each is
// given by the part of the program that owns it; one left empty is skipped. A step fails by
// throwing (any std::exception; its text becomes the description in the message).
struct StartupSteps {
    // Asks for the user and logs in; 0 on success, anything else ends the program (the login
    // has reported why).
    std::function<int()> login;
    // The name the user logged in with.
    std::function<QString()> loggedInUser;
    // Opens the database, repairing or restoring it as needed; 0 on success.
    std::function<int(const QString& path)> openDatabase;
    std::function<void()> upgradeSchema;
    // Reads the first row of table Daten; throws when there is none.
    std::function<InstallationData()> readInstallation;
    std::function<DueFlags()> checkDueDates;
    // Hands the link settings just read to the link layer.
    std::function<void(const Shell::LinkSettings&)> applyLinkSettings;
    // Loads the station table and builds the station links.
    std::function<void()> buildInterfaceList;
    // Opens all station links (connection mode 0 only), reporting progress in the status line.
    std::function<void()> openAllConnections;
    // Sets up the automatic fetch ("I" at start-up: may fetch at once).
    std::function<void(const QString& mode)> applyAutoTime;
    // The socket through which a running copy is found; empty: the one of the installation
    // whose settings file the start-up reads.
    QString instanceServerName;
};

// The steps as far as this program has them; the program's main fills in the rest.
StartupSteps DefaultStartupSteps();

// The start-up of the program, run on the main window before it is shown: INI file, font,
// placement, single-instance test, settings, login and the loading of the database. Every
// failure shows its message and ends the program through Terminate::End.
// commandLine: the arguments after the program name; programDir: the program's folder.
void RunStartup(frmStart& window, const QStringList& commandLine, const QString& programDir);

// The INI file: the whole command line when it holds more than blanks, else "Quorvel.INI" in
// the program's folder.
QString IniPathFromCommandLine(const QStringList& commandLine, const QString& programDir);

// Where the main window goes, in twips: the first two numbers of its stored placement, or,
// when nothing is stored, centred across and a quarter down. Throws StartupFailure when the
// stored value does not begin with two whole numbers.
QPoint StartWindowPosition(const QString& storedPlacement, QSize screenTwips, QSize windowTwips);

// Whole numbers as the settings hold them. Throw StartupFailure ("Typen unverträglich" for a
// text that is no number, "Überlauf" for one out of range).
short ToInt16(const QString& text);
int ToInt32(const QString& text);

// The settings of the station link, read in their documented order ("PincodeSize" among them
// goes to Shell::PincodeSize). Throws StartupFailure for a time-out or mode that is no number.
Shell::LinkSettings ReadLinkSettings();

// Three upper-case hex digits: the last three of the identity's eight; "000" without one.
QString InstallationIdFromSysId(std::optional<qint64> sysId);

// Upper-case name of a user who may use maintenance and administration.
bool IsAdministratorName(const QString& userName);
