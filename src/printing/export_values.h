#pragma once
#include <QHash>
#include <QString>
#include <QVariant>

namespace jet { class Database; }

// The texts of the list exports: what a field of a row becomes in the export file. Numbers
// and dates go through the program's own conversions (FormatNumber and the date texts), so a
// value reads in the file as the program writes it elsewhere. A field without a value gives
// nothing, whatever its rule; the rules below are only asked for values.

// A rule of one field: the text of its (non-Null) value, appended to the file's bytes in the
// file's code page (CP1252).
using ExportRule = void (*)(const QVariant& value, QByteArray& out);

// The plain text of a value: whole numbers as digits, a fraction with the decimal comma, no
// digit grouping and no trailing zeros; a date as dd.mm.yyyy, followed by a blank and
// hh:mm:ss unless it is midnight; day zero of the date scale (30.12.1899) as its time alone,
// so an empty date reads "00:00:00". Raw bytes as hexadecimal digits. Null gives nothing.
QString ExportPlainText(const QVariant& value);
void AppendExportPlain(const QVariant& value, QByteArray& out);

// A rule applied: nothing for Null, else the rule's text.
QString ExportText(ExportRule rule, const QVariant& value);
void AppendExportText(ExportRule rule, const QVariant& value, QByteArray& out);

// The rules of the fields of each list, by the field's name as the export box shows it; a
// field without a rule of its own is written as its plain text.
ExportRule PersonalExportRule(const QString& field);
ExportRule FuhrparkExportRule(const QString& field);
ExportRule LagerExportRule(const QString& caption);
ExportRule LieferungenExportRule(const QString& field);
// The fuellings' Schnitt and SortenNr read more than their own field: DeviationExportText and
// GradeNumbers below.
ExportRule TankdatenExportRule(const QString& caption);

// The tank export shows four fields of the tank query under other names; the field read for
// a box caption ("Nr" reads "Lager.Nr", "SortenNr" reads "Sorten.Nr" ...), and the caption a
// grid column's data field gets.
QString LagerExportField(const QString& caption);
QString LagerExportCaption(const QString& dataField);

// The fuelling's deviation as exported: the mark of #Overflow (">" above, "<" below the
// vehicle's tolerance) and a blank before Schnitt as "0.00"; without a mark Schnitt alone.
QString DeviationExportText(const QVariant& schnitt, const QVariant& overflow);
void AppendDeviation(const QVariant& schnitt, const QVariant& overflow, QByteArray& out);

// The grade numbers by name for the fuelling export's "SortenNr", read once per export from
// table Sorten. Names compare without regard to case, as the database compares texts; of two
// grades with the same name the first in the table counts. A name is looked up as it is
// stored, quotes and all.
class GradeNumbers {
public:
    GradeNumbers() = default;
    explicit GradeNumbers(jet::Database& db);
    // The grade's number as text; nothing for Null or a name no grade has.
    QString numberOf(const QVariant& gradeName) const;

private:
    QHash<QString, QString> numbers_;
    mutable QString lastName_;
    mutable QString lastNumber_;
};
