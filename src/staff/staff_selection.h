#pragma once
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The staff selection: the criteria of the selection dialog as the condition of the staff
// list's query, and the slots in which the criteria of the last applied selection are kept.
//
// The criteria stay SQL text, since the fuelling selection takes the staff list's condition
// over as it stands; a quote inside a criterion is doubled and a user column's name is put in
// brackets, so that an apostrophe or a field name with a blank selects instead of breaking
// the query.

struct StaffCriteria {
    // The text boxes in the order of their conditions: Anrede, Vorname, Name, Strasse, PLZ,
    // Ort, Code, KundenNr, Telefon1, Telefon2, Email, Grund1, Grund2, Notiz; each a LIKE
    // pattern as typed (the database's wildcards "*" and "?"). Empty: no condition.
    std::vector<std::pair<QString, QString>> texts;
    // The user columns (field name, pattern) in the order of the grid's columns.
    std::vector<std::pair<QString, QString>> userColumns;
    bool locked = false;   // only the locked staff (Sperre -1); false: no condition
    int groups = 0;        // exactly this bit set of groups; 0: no condition
    // Dates as "dd.mm.yyyy" (after the dialog's checks), compared as whole day numbers.
    QString gebDatum;
    QString termin1;
    QString termin2;
};

// The conditions, each beginning with " AND "; empty when no box is filled. With a table
// every field stands qualified by it ("Personal.Anrede"), as a query joining several tables
// needs it (the invoice run).
QString StaffSelectionConditions(const StaffCriteria& criteria, const QString& table = {});
// The staff list's query without its sort clause: " SELECT * FROM Personal WHERE " and the
// conditions, or "SELECT * FROM Personal " without any.
QString StaffSelectionSql(const StaffCriteria& criteria);

// The store of the staff selection's criteria (PFieldValues): 101 slots, 0 to 16 the text
// boxes (Anrede, Vorname, Name, GebDatum, Strasse, PLZ, Ort, Code, KundenNr, Telefon1,
// Telefon2, Email, Termin1, Termin2, Grund1, Grund2, Notiz), 17 the lock, 18 to 25 the eight
// groups ("0" or "1"), 28 to 100 the user columns 1 to 73.
constexpr int kPFieldSlots = 101;
constexpr int kPFieldLockSlot = 17;
constexpr int kPFieldFirstGroupSlot = 18;
constexpr int kPFieldUserSlotBase = 27;   // user column i (from 1) in slot 27 + i
constexpr int kPFieldMaxUserColumns = 73;

// What a check slot does to its box: -1 an empty slot leaves the box as it is, 1 a whole
// number other than 0 ticks it, 0 unticks it; so does a slot that holds no number (another
// selection may have left a text in a slot), which never stops the dialog.
int CheckSlotState(const QString& slot);
