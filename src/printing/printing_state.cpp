/*
 * Defines the one program-wide copy of the print hand-over.
 */
#include "printing/printing_state.h"

namespace Printing {

PrintSettingsRecord PrintSettings;
QStringList RowFieldNames;
std::vector<qint32> PrintColumnWidths;

} // namespace Printing
