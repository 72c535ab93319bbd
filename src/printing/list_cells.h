#pragma once
#include <QString>
#include <QVariant>
#include <functional>

// Column headers and cell texts of the five list prints. A column formatter appends a column's
// entry to the table's format text (the wrap prefix, ">" when right-aligned, the width, "|")
// and its caption to the header text (caption, "|"); a cell formatter gives the text of a
// field's cell from its value. Every field a list does not know gets the plain rules: the
// field name as caption, left-aligned, the value as text.
//
// The list is named by the preview's mode: "P" staff, "F" vehicles, "L" tanks, "I" deliveries,
// "T" fuellings; any other mode gives nothing.

// Reads another field of the same record (Null: an invalid QVariant).
using RecordField = std::function<QVariant(const QString& field)>;

// The value as the program writes it by default: whole numbers as digits, decimals with the
// locale's comma, dates as dd.mm.yyyy with the time unless it is midnight, an empty date
// (day zero) as its time of day alone ("00:00:00").
QString ValueText(const QVariant& value);
// The value rounded to `decimals` places as the screen shows it (FormatNumber): a decimal
// comma, at least one whole digit, halves of the decimal value away from zero.
QString PatternText(double value, int decimals);

struct ListColumnFormat {
    QString caption;
    bool right = false;
};
ListColumnFormat ListColumnOf(const QString& mode, const QString& field);

// The column formatters (one per list, and by mode).
void FrmtPersonalHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs);
void FrmtFuhrparkHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs);
void FrmtLagerHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs);
void FrmtLieferungHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs);
void FrmtTankdatenHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs);
void ListColumnEntry(const QString& mode, const QString& field, qint32 width, QString& hdr, QString& fmt,
                     const QString& zs);

// The cell formatters: `value` is the field's value (never Null: a Null field prints an
// empty cell without asking); `record` reads the record's other fields.
QString FrmtPersonal(const QString& field, const QVariant& value);
QString FrmtFuhrpark(const QString& field, const QVariant& value);
QString FrmtLager(const QString& field, const QVariant& value, const RecordField& record);
QString FrmtLieferungen(const QString& field, const QVariant& value);
QString FrmtTankdaten(const QString& field, const QVariant& value, const RecordField& record);
QString ListCellText(const QString& mode, const QString& field, const QVariant& value, const RecordField& record);
