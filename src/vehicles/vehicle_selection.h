#pragma once
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The vehicle selection: the criteria of the editor's selection mode as the condition of the
// vehicle list's query, and the store in which the criteria of the last applied selection
// are kept.
//
// The criteria stay SQL text, since the fuelling selection takes the vehicle list's
// condition over as it stands; a quote inside a criterion is doubled and a user column's
// name is put in brackets, so that an apostrophe or a field name with a blank selects
// instead of breaking the query.

struct VehicleCriteria {
    // The text boxes as the checks left them; empty: no condition.
    QString kennzeichen, rabatt, code, kostenNr, kmStand, uLimit, oLimit, maxMenge, verbrauch, toleranz;
    QString grund1, grund2, grund3, grund4, notiz;
    // The user columns (field name, pattern) in the order of the grid's columns.
    std::vector<std::pair<QString, QString>> userColumns;
    bool locked = false;
    bool cardPayment = false;   // only in the operation mode "ATM"
    bool notAsked = false;      // "Nicht angeben": KM-Stand 1
    bool takeOver = false;      // "Übernehmen": KM-Stand below 0
    int groups = 0;             // exactly this set of groups; 0: no condition
    int slotBits = 0;              // each of these slot bits set
    bool hours = false;         // bit 64 of Sorte set
    QString termin1, termin2;   // "dd.mm.yyyy", compared as whole day numbers
    QString intervall1, intervall2;
};

// The conditions, each beginning with " AND "; empty when nothing is chosen.
QString VehicleSelectionConditions(const VehicleCriteria& criteria);
// The vehicle list's query without its sort clause: " SELECT * FROM Fuhrpark WHERE " and the
// conditions, or "SELECT * FROM Fuhrpark " without any.
QString VehicleSelectionSql(const VehicleCriteria& criteria);

// The slotBits of the vehicle selection's criteria in FFieldValues (101 slotBits, one store for the
// whole run): 0 to 19 the text boxes (Kennzeichen, Code, Sperre, KostenNr, Rabatt, KM-Stand,
// KM-ULimit, KM-OLimit, MaxMenge, Verbrauch, Toleranz, Termin1, Termin2, Grund1, Grund2,
// Intervall1, Intervall2, Grund3, Grund4, Notiz; slot 2 is the lock's state), 20 the km
// option ("1" to "3"), 21 the counter ("1" km, "2" hours), 22 to 25 the grade boxes, 26
// BK-Bezahlung, 27 to 34 the groups, 36 + k the user column k (1 to 64).
constexpr int kFFieldSlots = 101;
constexpr int kFFieldLockSlot = 2;
constexpr int kFFieldKmOptionSlot = 20;
constexpr int kFFieldCounterSlot = 21;
constexpr int kFFieldFirstGradeSlot = 22;
constexpr int kFFieldCardPaymentSlot = 26;
constexpr int kFFieldFirstGroupSlot = 27;
constexpr int kFFieldUserSlotBase = 36;
constexpr int kFFieldMaxUserColumns = 64;

// What a slot for a check box or an option says: its whole number, or -1 for an empty slot
// or one that holds no number (the invoice selection keeps its own texts in the same store),
// which then leaves the control as it is.
int ChoiceSlotValue(const QString& slot);
