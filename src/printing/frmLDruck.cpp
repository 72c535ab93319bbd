/*
 * Configures the shared print dialog for the tank list and shortens qualified field names for its
 * boxes.
 */
#include "printing/frmLDruck.h"

#include "shell/list_model.h"

frmLDruck::frmLDruck(ListWindow& list, QWidget* parent)
    : PrintLayoutDialog({QStringLiteral("frmLDruck"), QStringLiteral("L"), QStringLiteral("L"), 4200,
                         QStringLiteral("Lager"), false},
                        &list, parent)
{
}

QString frmLDruck::BoxCaption(const ListColumn& column) const
{
    // the whole name, case and all
    static const std::pair<const char*, const char*> captions[] = {
        {"Sorte", "SortenNr"}, {"Sorten.Bezeichnung", "Sorte"}, {"Lager.Nr", "Nr"}, {"Lager.Bezeichnung", "Bezeichnung"}};
    // One lookup, not a chain: "Sorten.Bezeichnung" becomes "Sorte" and is not looked up again to
    // become "SortenNr".
    for (const auto& [field, caption] : captions)
        if (column.field == QLatin1String(field))
            return QString::fromUtf8(caption);
    return column.field;
}
