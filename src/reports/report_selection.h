#pragma once
#include "shell/sql_text.h"
#include "transactions/fuel_selection.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The report's selection: the entries of its set-up dialog, their places among the report's
// stored selection values, the condition built from them, and the stored field choice.
namespace Reports {

// The options "Aus", " Ja" and "Nein" of the Toleranz and BK-Bezahlung groups.
enum class Choice { Aus = 0, Ja = 1, Nein = 2 };

struct ReportSelectionEntries : FuelCriteria {
    Choice toleranz = Choice::Aus;      // beyond the vehicle's tolerance (standard mode)
    Choice bkBezahlung = Choice::Aus;   // paid by card (mode ATM)
    bool staffBox = false;              // only the person last highlighted in the staff list
    bool vehicleBox = false;            // only the vehicle last highlighted in the vehicle list
    // The extra criteria: Tankdaten's user columns with their entries, in table order.
    std::vector<std::pair<QString, QString>> extraFields;
};

// The entries' places in ReportSelectionValues: the criteria in the slots the fuelling
// selection gives them (0 to 22, fuel_selection.h), 23 Toleranz ("0", "1", "2"), 24/25 the
// staff and vehicle boxes ("1"/"0"), 26 Kennzeichen, 27 BK-Bezahlung ("0", "1", "2"). The
// extra criteria have no place there: they are kept for the program run only.
inline constexpr int kReportSelectionSlots = 28;
void SaveReportSelection(const ReportSelectionEntries& entries, QStringList& values);
// Puts back every slot that is not empty; the others leave the entry as it is.
void RestoreReportSelection(const QStringList& values, ReportSelectionEntries& entries);

// The condition (without WHERE) over Tankdaten, every field as Tankdaten.[Field]: terms joined
// by " AND " and one blank after the last, empty when nothing is chosen. personNr and vehicleNr
// are the rows last highlighted in the staff and vehicle lists (-1 none). In the mode ATM the
// odometer, consumption, staff-number, deviation and tolerance criteria add nothing.
// A number entry that is no number fails the build ("Typen unverträglich").
SelectionSql BuildReportSelection(const ReportSelectionEntries& entries, bool atmMode, int personNr, int vehicleNr);

// The longest entries the set-up takes: the lists and the text boxes of its criteria, and the
// boxes of its extra criteria.
inline constexpr int kCriterionTextLength = 30;
inline constexpr int kExtraCriterionLength = 80;
// The previous version's Station and Status lists took typed text of any length, and its
// presets keep loading: a station or status the fuellings hold is a text field's value, of
// at most 255 characters, so that is the longest pattern taken for either.
inline constexpr int kPreviousListLength = 255;

// The conditions the set-up writes with every criterion set, in the standard mode with the
// tolerance either way and in the mode ATM with the card payment either way: no condition it
// writes takes more steps or LIKEs to run. Each of the 51 extra criteria stands on
// `extraField`, which the caller picks as the user column that costs the most to search (a
// number column costs a step more than a text column), or Sorte when there is none.
QStringList CostliestReportSelections(const QString& extraField);

// The length of the longest condition the set-up writes over Tankdaten with these user
// columns (the first 51 get a box each): every entry at its longest and made of quotes, which
// the condition doubles; the Station and Status lists as long as the previous version's
// presets may hold them.
qsizetype LongestReportSelection(const QStringList& userFields);

// The stored selection values and the report presets are cut at "$" and at character 254, so
// a text criterion must not hold them. The message when one does.
bool HoldsSplitCharacter(const QString& text);
inline const QString kSplitCharacterRefused =
    QStringLiteral("Die Zeichen \"$\" und \"\u00fe\" sind in der Selektion nicht erlaubt");

// Why a report preset of these groupings, condition and selection entries would not load
// again, or "" when it would. Each of its fields ends at "$", so a grouping or a condition
// that names a user column with "$" in its name would be read as two fields; the entries
// end at "$" and character 254 as well.
QString ReportPresetRefusal(const QString& layoutOrder, const QString& subLayoutOrder, const QString& select,
                            const QStringList& selectionValues);

// BFieldSettings as the set-up dialog writes it: "1" or "0" for the group marker, then one
// "1" or "0" per offered field.
QString FieldSettingsText(bool groupMarker, const std::vector<bool>& shown);
// The ticks of the set-up dialog from BFieldSettings: a value shorter than three characters
// changes nothing; otherwise the first character sets the group marker ("1" on) and each
// following one the field at its place ("1" ticked, anything else not). Fields beyond the
// value keep their tick, characters beyond the fields are ignored.
void ApplyFieldSettings(const QString& settings, bool& groupMarker, std::vector<bool>& shown);

} // namespace Reports
