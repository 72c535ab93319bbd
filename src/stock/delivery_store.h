#pragma once
#include "platform/Currency.h"
#include "platform/JetDatabase.h"
#include "stock/grade_store.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The deliveries of table Lieferungen: what the delivery list queries, and the save of one
// delivery with the booking of its tank (stock, value and mixed purchase price).

namespace Stock {
// The delivery list's query without its sort clause, and the sort clause; the list's query is
// the one followed directly by the other. The selection replaces the first, sorting the
// second; the statistics per grade read the first.
extern QString DeliveryListSql;
extern QString DeliveryListSortOrder;
}

inline const QString kDeliveryListSql = QStringLiteral("SELECT * FROM Lieferungen ");
inline const QString kDeliveryListOrder = QStringLiteral(" ORDER BY Datum, Firma ");

// Every grade, by number.
std::vector<NumberedName> DeliveryGrades(jet::Database& db);
// True when the tank exists and stores the grade.
bool TankHoldsGrade(jet::Database& db, qint32 tank, qint32 grade);

// A tank's stock (hundredths of a litre) in whole litres, halves to the even litre.
qint64 StockLitres(qint64 hundredths);
// The mixed purchase price of a tank worth `value` after the delivery: value / litres,
// rounded at the fourth decimal (halves away from zero); 0 when the litres are 0 or fewer.
Currency MixedPrice(Currency value, qint64 litres);

// The boxes of the delivery dialog after its checks; an empty text is an empty box.
struct DeliveryEntry {
    QString firma, kontakt, strasse, plz, ort, telefon1, telefon2, email, notiz;
    QString preis;   // "1,500"
    QString menge;   // whole litres, "7"
    QString datum;   // "dd.mm.yyyy"
    // The date box still shows the day of the edited row: the row keeps its stored date,
    // with the time of day that a database written elsewhere may give it, and a copy takes
    // that date over. A date typed anew is stored as a whole day.
    bool datumAsStored = false;
    std::optional<QString> sorte;   // the chosen grade's name
};

// The text fields of a delivery with the entry's texts, in the order of the dialog's boxes
// (Firma to Notiz).
std::vector<std::pair<QString, QString>> DeliveryTexts(const DeliveryEntry& e);

// How a save writes the row: a new row (empty boxes left unwritten), the edited current row
// or a copy of it (empty boxes written as Null).
enum class DeliveryWrite { New, Edit, Copy };

// What the save of a delivery books on its tank.
struct DeliveryBooking {
    bool addStock = false;    // "Menge dem Lager hinzufügen"
    bool mixPrice = false;    // "Mischpreis bilden"
    qint32 tank = -1;
};

struct DeliverySaveResult {
    bool tankChanged = false;   // the tank list has to show the new stock or prices
};

// Saves a delivery through the list's recordset and books the tank: the stock grows by the
// quantity, and with the mixed price the tank's value by quantity x price and its purchase
// price becomes value / litres. Every save books again: an edited or copied delivery adds
// its whole quantity once more. The tank and the row are written in one transaction, so a
// failure stores neither (and throws); `rowWritten` is set once the recordset holds the row,
// which only a failed commit can leave behind.
DeliverySaveResult SaveDelivery(jet::Database& db, jet::Recordset& rs, const DeliveryEntry& entry, DeliveryWrite how,
                                const DeliveryBooking& booking, bool& rowWritten);
