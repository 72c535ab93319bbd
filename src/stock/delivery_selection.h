#pragma once
#include <QString>
#include <optional>

// The delivery selection: the boxes of the delivery dialog in its selection mode as the
// delivery list's query.
struct DeliveryCriteria {
    // LIKE patterns as typed (the database's wildcards work); empty: no condition.
    QString firma, kontakt, strasse, plz, ort, telefon1, telefon2, email, notiz;
    QString preis;   // as the price check wrote it ("1,500")
    QString menge;   // as the quantity check wrote it ("7")
    std::optional<QString> sorte;   // the chosen grade's name
    QString datum;   // "dd.mm.yyyy"
};

// " SELECT * FROM Lieferungen WHERE " and the conditions joined by " AND ", in the order of
// the boxes; empty when nothing is filled. Quotes inside a text are doubled, so that an
// apostrophe selects instead of breaking the query.
QString DeliverySelectionSql(const DeliveryCriteria& criteria);
