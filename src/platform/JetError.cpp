/*
 * Turns an error number into the exception the database layer throws, with a German text for the
 * user. Error::fromNumber looks the number up in standardDescription, adds the caller's detail and
 * hands both to the constructor, which also builds the text for what(). The lookup keeps no state,
 * and a number without a text yields an empty string instead of failing.
 */
#include "platform/JetError.h"

namespace jet {

// what() gets number and text in UTF-8, such as "3021: Kein aktueller Datensatz.", while
// description() stays without the number. The description is filled in last, so a percent sign
// followed by a digit in it is not taken for a place marker.
Error::Error(int number, const QString& description)
    : std::runtime_error(QStringLiteral("%1: %2").arg(number).arg(description).toStdString()),
      number_(number), description_(description)
{
}

Error Error::fromNumber(int number, const QString& detail)
{
    QString text = standardDescription(number);
    // 3024 with the detail "x" gives "Die Datei wurde nicht gefunden. x"; 3000, which has no
    // standard text, gives just "x", without a leading space.
    if (!detail.isEmpty())
        text = text.isEmpty() ? detail : text + QLatin1Char(' ') + detail;
    return Error(number, text);
}

QString standardDescription(int number)
{
    // The switch is over an int, so compilers do not warn when a new ErrorNumber has no case here.
    switch (number) {
    case kTableExists: return QStringLiteral("Die Tabelle ist bereits vorhanden.");
    case kNoCurrentRecord: return QStringLiteral("Kein aktueller Datensatz.");
    case kDuplicateKey:
        return QStringLiteral("Die Änderungen wurden nicht übernommen, weil sie in einem Index oder "
                              "Primärschlüssel doppelte Werte erzeugen würden.");
    case kFileNotFound: return QStringLiteral("Die Datei wurde nicht gefunden.");
    case kDiskFull: return QStringLiteral("Der Datenträger ist voll.");
    case kReadOnly: return QStringLiteral("Aktualisieren nicht möglich. Datenbank oder Objekt ist schreibgeschützt.");
    case kBadLogin: return QStringLiteral("Kein gültiger Kontoname oder kein gültiges Kennwort.");
    case kPathNotValid: return QStringLiteral("Der Pfad ist nicht zulässig.");
    case kDamagedFile: return QStringLiteral("Die Datenbank ist keine Datenbankdatei oder beschädigt.");
    case kFileInUse:
        return QStringLiteral("Die Datei kann nicht geöffnet werden; sie wird von einem anderen Benutzer "
                              "exklusiv verwendet oder ist gesperrt.");
    case kTooFewParameters: return QStringLiteral("Zu wenige Parameter; ein Feldname ist unbekannt.");
    case kSyntaxError: return QStringLiteral("Syntaxfehler im Abfrageausdruck.");
    case kTableNotFound: return QStringLiteral("Die Eingabetabelle oder Abfrage wurde nicht gefunden.");
    case kFieldTooSmall: return QStringLiteral("Das Feld ist zu klein für die Datenmenge, die Sie einfügen möchten.");
    case kNumericOverflow: return QStringLiteral("Numerischer Feldüberlauf.");
    case kFieldDefinedTwice: return QStringLiteral("Ein Feld kann nicht mehrmals definiert werden.");
    case kRecordLocked: return QStringLiteral("Aktualisieren nicht möglich; gesperrt.");
    case kNoEditInProgress: return QStringLiteral("Aktualisieren ohne AddNew oder Edit.");
    case kNoTransaction: return QStringLiteral("Sie haben versucht, ohne BeginTrans eine Transaktion abzuschließen.");
    case kDatabaseExists: return QStringLiteral("Die Datenbank ist bereits vorhanden.");
    case kRequiredField: return QStringLiteral("Das Feld darf keinen Nullwert enthalten.");
    case kObjectClosed: return QStringLiteral("Objekt ist ungültig oder nicht mehr festgelegt.");
    case kItemNotFound: return QStringLiteral("Element in dieser Auflistung nicht gefunden.");
    case kUnrecognizedFormat: return QStringLiteral("Nicht erkanntes Datenbankformat.");
    // Also reached by kGenericError, kSideFileNotUsed, kRightsNotGiven and kNoReadPermission:
    // their description is only what the caller supplies.
    default: return {};
    }
}

} // namespace jet
