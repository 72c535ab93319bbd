/*
 * Defines the report state; both lists start at full length, ready for indexing.
 */
#include "reports/reports_state.h"

#include "reports/report_layout.h"

namespace Reports {
QStringList ReportExtraFieldEntries = QStringList(kExtraFieldEntries);
QStringList ReportSelectionValues = QStringList(kSelectionValueSlots);
QString PrintPresetName;
}
