/*
 * Turns the entries of the report's set-up into stored values and back, and into the SQL condition
 * over the fuellings. The same builder also measures itself: it is run on entries filled to the
 * extreme, and the resulting conditions give the yardstick for judging a stored one. The rest
 * guards the preset format, whose fields are cut at reserved characters, and packs the field ticks
 * into a string of ones and zeros.
 */
#include "reports/report_selection.h"

#include "reports/report_layout.h"
#include "reports/report_query.h"
#include "reports/reports_state.h"

#include <algorithm>
#include <limits>

namespace Reports {

namespace {

const QString kTypeMismatch = QStringLiteral("Typen unverträglich");

QString ChoiceText(Choice c)
{
    return QString::number(int(c));
}

Choice ChoiceFrom(const QString& slot)
{
    // Only the exact texts "1" and "2" choose something; "0", " 1" or any other text falls through
    // to Aus.
    if (slot == QLatin1String("1"))
        return Choice::Ja;
    if (slot == QLatin1String("2"))
        return Choice::Nein;
    return Choice::Aus;
}

// A box stored as a number: ticked when it is one other than 0.
bool BoxFrom(const QString& slot)
{
    // A failed conversion unticks the box: "-1" and "1" tick it, while "0", "abc" and an empty
    // text do not.
    bool ok = false;
    const int value = slot.toInt(&ok);
    return ok && value != 0;
}

} // namespace

void SaveReportSelection(const ReportSelectionEntries& e, QStringList& values)
{
    // Must come before the writes by index below, which need a list of at least 28 values; the
    // shared criteria are handed that slot count for it.
    SaveCriteriaSlots(e, values, kReportSelectionSlots);
    values[23] = ChoiceText(e.toleranz);
    values[24] = e.staffBox ? QStringLiteral("1") : QStringLiteral("0");
    values[25] = e.vehicleBox ? QStringLiteral("1") : QStringLiteral("0");
    values[26] = e.fahrzeug;
    values[27] = ChoiceText(e.bkBezahlung);
}

void RestoreReportSelection(const QStringList& values, ReportSelectionEntries& e)
{
    RestoreCriteriaSlots(values, e);
    // A list shorter than 28 values reads as empty beyond its end, so the entries it lacks stay
    // untouched. A stored "0" is not empty and does switch a choice back to Aus, but an empty
    // Kennzeichen cannot clear one already entered.
    const auto slot = [&values](int i) { return i < values.size() ? values[i] : QString(); };
    if (!slot(23).isEmpty())
        e.toleranz = ChoiceFrom(slot(23));
    if (!slot(24).isEmpty())
        e.staffBox = BoxFrom(slot(24));
    if (!slot(25).isEmpty())
        e.vehicleBox = BoxFrom(slot(25));
    if (!slot(26).isEmpty())
        e.fahrzeug = slot(26);
    if (!slot(27).isEmpty())
        e.bkBezahlung = ChoiceFrom(slot(27));
}

SelectionSql BuildReportSelection(const ReportSelectionEntries& e, bool atmMode, int personNr, int vehicleNr)
{
    SelectionSql out;
    SqlCondition c;
    const QString blank = QStringLiteral(" ");
    bool numbersOk = true;
    // The comparison stands left of && so that it runs even after an earlier failure, and one
    // failure sticks. Menge sets the flag outright instead of combining it, so it has to remain
    // the first number compared.
    const auto compare = [&](const char* field, const ComparedEntry& entry) {
        numbersOk = c.compare(FieldTerm(QString::fromLatin1(field)), entry) && numbersOk;
    };

    // A ticked box without a highlighted row (-1) adds no term, so the report is then not narrowed
    // by vehicle; row number 0 counts as highlighted. The staff box below works the same way.
    if (e.vehicleBox && vehicleNr >= 0)
        c.add(FieldTerm(QStringLiteral("FPtr")) + QStringLiteral(" = %1 ").arg(vehicleNr));
    c.like(FieldTerm(QStringLiteral("Station")), e.station, blank);
    c.like(FieldTerm(QStringLiteral("Status")), e.status, blank);
    c.like(FieldTerm(QStringLiteral("Sorte")), e.sorte);
    // the litres typed, the hundredths stored
    numbersOk = c.compare(FieldTerm(QStringLiteral("Menge")), e.menge, 100);
    c.like(FieldTerm(QStringLiteral("Fahrzeug")), e.fahrzeug, blank);
    compare("Preis", e.preis);
    compare("Preis/L", e.preisL);
    if (e.staffBox && personNr >= 0)
        c.add(FieldTerm(QStringLiteral("PPtr")) + QStringLiteral(" = %1 ").arg(personNr));
    compare("FPtr", e.fptr);
    compare("Rabatt", e.rabatt);
    // Entries skipped in the mode ATM are not even checked as numbers, so a faulty KM-Stand fails
    // the build in the standard mode only.
    if (!atmMode) {
        compare("KM-Stand", e.kmStand);
        compare("Verbrauch", e.verbrauch);
        compare("KM", e.km);
        compare("PPtr", e.pptr);
        compare("Schnitt", e.schnitt);
        // the booking marks a deviation beyond the tolerance with ">" or "<" and leaves the
        // mark empty (or Null, for fuellings taken over) inside it
        if (e.toleranz == Choice::Ja)
            c.add(QStringLiteral("Tankdaten.[#Overflow] IN ('>','<')"));
        else if (e.toleranz == Choice::Nein)
            c.add(QStringLiteral("(Tankdaten.[#Overflow] IS NULL OR Tankdaten.[#Overflow] = '')"));
    } else if (e.bkBezahlung == Choice::Ja) {
        // In SQL a Null equals neither -1 nor 0, so a fuelling without a value here is left out by
        // both choices.
        c.add(QStringLiteral("Tankdaten.[BK-Bezahlung] = -1"));
    } else if (e.bkBezahlung == Choice::Nein) {
        c.add(QStringLiteral("Tankdaten.[BK-Bezahlung] = 0"));
    }
    for (const auto& [name, entry] : e.extraFields)
        c.like(FieldTerm(name), entry);

    // Checked only after all terms are gathered; on failure the condition is dropped whole and the
    // caller gets the message without any SQL, never a partial selection.
    if (!numbersOk) {
        out.error = kTypeMismatch;
        return out;
    }
    out.sql = c.finished();
    out.ok = true;
    return out;
}

namespace {

// The conditions the set-up writes with these entries, in both modes and with both choices of
// the tolerance and the card payment.
QStringList InEveryMode(ReportSelectionEntries e, int staffNr, int vehicleNr)
{
    e.staffBox = e.vehicleBox = true;
    QStringList conditions;
    // Aus is left out because it adds no term. One value can serve both groups, since each mode
    // reads only its own: the result is four conditions, Ja standard, Ja ATM, Nein standard, Nein
    // ATM.
    for (const Choice choice : {Choice::Ja, Choice::Nein}) {
        e.toleranz = e.bkBezahlung = choice;
        conditions << BuildReportSelection(e, false, staffNr, vehicleNr).sql
                   << BuildReportSelection(e, true, staffNr, vehicleNr).sql;
    }
    return conditions;
}

} // namespace

QStringList CostliestReportSelections(const QString& extraField)
{
    // every entry different: the database codes a value that stands twice only once
    int n = 0;
    // One counter runs through all the entries: the texts become "1*" to "4*", the decimals "5,50"
    // to "9,50", the whole numbers 10 to 14, staff 15, vehicle 16, and the extra criteria start at
    // "17*". A new entry should draw from it too, or two equal values would share one constant and
    // lower the step count.
    const auto next = [&n](const char* form) { return QString::fromLatin1(form).arg(++n); };
    ReportSelectionEntries e;
    for (QString* text : {&e.station, &e.status, &e.sorte, &e.fahrzeug})
        *text = next("%1*");
    for (ComparedEntry* decimal : {&e.menge, &e.preis, &e.preisL, &e.verbrauch, &e.schnitt})
        *decimal = {next("%1,50"), QStringLiteral(">")};
    for (ComparedEntry* whole : {&e.kmStand, &e.fptr, &e.rabatt, &e.km, &e.pptr})
        *whole = {next("%1"), QStringLiteral(">")};
    const int staffNr = ++n;
    const int vehicleNr = ++n;
    for (int k = 0; k < kExtraFieldEntries; ++k)
        e.extraFields.emplace_back(extraField, next("%1*"));
    return InEveryMode(e, staffNr, vehicleNr);
}

qsizetype LongestReportSelection(const QStringList& userFields)
{
    // Quotes are the worst case for length: a station of 255 of them takes 510 characters inside
    // its SQL literal.
    const auto quotes = [](int n) { return QString(n, QLatin1Char('\'')); };
    ReportSelectionEntries e;
    e.station = e.status = quotes(kPreviousListLength);
    e.sorte = e.fahrzeug = quotes(kCriterionTextLength);
    // a box's number at its longest; the litres come back scaled, with at most 15 digits and
    // an exponent
    const QString number = QLatin1Char('-') + QString(kCriterionTextLength - 3, QLatin1Char('1')) + QStringLiteral(",9");
    // Each number fills its box exactly: the minus sign, 27 ones and ",9" make 30 characters.
    for (ComparedEntry* entry : {&e.menge, &e.preis, &e.preisL, &e.verbrauch, &e.schnitt, &e.kmStand, &e.fptr,
                                 &e.rabatt, &e.km, &e.pptr})
        *entry = {number, QStringLiteral(">")};
    for (const QString& field : userFields.mid(0, kExtraFieldEntries))
        e.extraFields.emplace_back(field, quotes(kExtraCriterionLength));
    qsizetype longest = 0;
    for (const QString& condition : InEveryMode(e, std::numeric_limits<int>::min(), std::numeric_limits<int>::min()))
        longest = std::max(longest, condition.size());
    return longest;
}

bool HoldsSplitCharacter(const QString& text)
{
    return text.contains(QLatin1Char('$')) || text.contains(kSelectionSeparator);
}

QString ReportPresetRefusal(const QString& layoutOrder, const QString& subLayoutOrder, const QString& select,
                            const QStringList& selectionValues)
{
    // Groupings are tested first so that the message can name the offending field, and only for
    // "$", as character 254 does not divide them.
    for (const QString& grouping : {layoutOrder, subLayoutOrder})
        if (grouping.contains(QLatin1Char('$')))
            return QStringLiteral("Die Gliederung nach \"%1\" kann nicht als Vorgabe gespeichert werden: "
                                  "das Zeichen \"$\" ist in Vorgaben nicht erlaubt")
                .arg(grouping);
    // Values beyond the stored count never reach the preset, so they must not cause a refusal. The
    // condition itself may hold character 254, but not "$".
    const QStringList stored = selectionValues.mid(0, kStoredSelectionValues);
    if (select.contains(QLatin1Char('$')) || std::any_of(stored.begin(), stored.end(), HoldsSplitCharacter))
        return kSplitCharacterRefused;
    return {};
}

QString FieldSettingsText(bool groupMarker, const std::vector<bool>& shown)
{
    // With the marker on and the fields ticked, unticked, ticked, the text is "1101".
    QString text = groupMarker ? QStringLiteral("1") : QStringLiteral("0");
    for (bool on : shown)
        text += on ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

void ApplyFieldSettings(const QString& settings, bool& groupMarker, std::vector<bool>& shown)
{
    if (settings.size() < 3)
        return;
    groupMarker = settings[0] == u'1';
    // Character i belongs to field i - 1, because the marker takes place 0. Read into five fields,
    // "1101" sets the marker and the first three ticks and leaves the last two as they were.
    for (qsizetype i = 1; i < settings.size() && size_t(i) <= shown.size(); ++i)
        shown[size_t(i - 1)] = settings[i] == u'1';
}

} // namespace Reports
