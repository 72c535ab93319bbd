#pragma once
#include "printing/ExportDialog.h"
#include "printing/export_values.h"

#include <QStringList>
#include <functional>
#include <vector>

class ListWindow;
class QCheckBox;
class QGridLayout;
namespace jet { class Recordset; }

// The text of one export box in a row of the list (the row's values in field order), appended
// to the file's bytes.
using ExportCell = std::function<void(const QVariant* row, QByteArray& out)>;

// The index of a field of the rows; throws jet::Error when the rows have no such field.
int ExportFieldIndex(const jet::Recordset& rows, const QString& field);
// A field of the rows written by a rule: the field is looked up once, then read in each row.
// Throws jet::Error when the rows have no such field.
ExportCell FieldCell(const jet::Recordset& rows, const QString& field, ExportRule rule);

// The export dialog of a list window: besides the file and the separator, the header line
// ("Kopfzeile erzeugen", ticked at every opening) and one box per field of the list, three
// to a row. "&Erzeugen" writes every row the list holds, in the list's order, one line per
// row with the ticked fields in box order. The ticks are kept with the separator.
class ListExportDialog : public ExportDialog {
    Q_OBJECT
public:
    QCheckBox* chkHeader = nullptr;
    // Box 0 is the hidden template; boxes 1 to FieldCount are the fields.
    std::vector<QCheckBox*> chkFeld;
    qint16 FieldCount = 0;

    // Builds the boxes from the list's grid and restores the separator and the ticks.
    void FelderErzeugen();
    // Writes the file from the list's rows; reports how it went. The list's current row does
    // not move.
    void CreateExportFile(const QString& fileName, bool header, qint16 boxCount, const QString& separator);

    // The grid row and column of box n (1 up).
    static int BoxRow(int n) { return (n - 1) / 3; }
    static int BoxColumn(int n) { return (n - 1) % 3; }

protected:
    // The rule of a field by its box caption.
    using RuleOf = ExportRule (*)(const QString& caption);
    ListExportDialog(ExportDialogSetup setup, RuleOf ruleOf, ListWindow& list, QWidget* parent);

    // The captions of the boxes in order; by default the data field of each grid column.
    virtual QStringList BoxCaptions() const;
    // How the field of a box is written, looked up once per export; by default the field of
    // that name by its rule.
    virtual ExportCell CellOf(const QString& caption, const jet::Recordset& rows) const;
    // Once per export, after the file is opened and before its first line.
    virtual void PrepareExport() {}

    void RunExport(const QString& fileName, const QString& separator) override;
    QString FileContentText() const override;

    ListWindow& list_;

private:
    RuleOf ruleOf_;
    QGridLayout* fields_ = nullptr;
};

// Opens a list's export dialog as the list's "&Datei" does: the list's buttons disabled, the
// caption, the boxes, the dialog modal in the middle of the screen; afterwards the buttons
// enabled again and the focus in the grid.
void OpenListExport(ListWindow& list, ListExportDialog& dialog);
