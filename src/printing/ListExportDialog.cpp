/*
 * Writes the rows of a list window to a file, with one tick box per field deciding what goes in.
 * OpenListExport has FelderErzeugen build the boxes and restore their ticks before the dialog
 * shows. RunExport leads to CreateExportFile, which turns each ticked box into an ExportCell once
 * and then runs these cells over every row. FileContentText stores the ticks by position, in the
 * form FelderErzeugen reads back.
 */
#include "printing/ListExportDialog.h"

#include "platform/JetError.h"
#include "platform/JetRecordset.h"
#include "platform/Prompt.h"
#include "printing/export_file.h"
#include "shell/BusyCursor.h"
#include "shell/ListWindow.h"
#include "shell/ini_access.h"
#include "shell/window_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

int ExportFieldIndex(const jet::Recordset& rows, const QString& field)
{
    const int index = rows.fieldIndex(field);
    // Stops a negative index here, before FieldCell could use it to address a row's values.
    if (index < 0)
        throw jet::Error::fromNumber(jet::kItemNotFound, field);
    return index;
}

ExportCell FieldCell(const jet::Recordset& rows, const QString& field, ExportRule rule)
{
    const int index = ExportFieldIndex(rows, field);
    // The cell captures index and rule by value, so it needs neither rows nor field later. The
    // index is not checked again: the row must have the same field order as the recordset it was
    // looked up in.
    return [index, rule](const QVariant* row, QByteArray& out) { AppendExportText(rule, row[index], out); };
}

ListExportDialog::ListExportDialog(ExportDialogSetup setup, RuleOf ruleOf, ListWindow& list, QWidget* parent)
    : ExportDialog(std::move(setup), parent), list_(list), ruleOf_(ruleOf)
{
    chkHeader = new QCheckBox(QStringLiteral("Kopfzeile erzeugen"), this);
    chkHeader->setObjectName(QStringLiteral("chkHeader"));
    chkHeader->setChecked(true);
    // Index 0 lies before the row's stretch, so the box goes to the left edge.
    OptionsRow()->insertWidget(0, chkHeader);

    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("pnlFelder"));
    fields_ = new QGridLayout(area);
    fields_->setContentsMargins(0, 0, 0, 0);
    ContentArea()->addWidget(area);

    // The template is in no layout and stays hidden. It fills index 0, so that the field boxes
    // count from 1, and passes its tick on to each new box.
    auto* templateBox = new QCheckBox(this);
    templateBox->setObjectName(QStringLiteral("chkFeld0"));
    templateBox->setChecked(true);
    templateBox->hide();
    chkFeld.push_back(templateBox);
}

QStringList ListExportDialog::BoxCaptions() const
{
    QStringList captions;
    for (const ListColumn& column : list_.datDaten->columns())
        captions << column.field;
    return captions;
}

ExportCell ListExportDialog::CellOf(const QString& caption, const jet::Recordset& rows) const
{
    return FieldCell(rows, caption, ruleOf_(caption));
}

void ListExportDialog::FelderErzeugen()
{
    // Deleting a box also takes it out of the grid. The resize then drops the dangling pointers
    // but keeps the template, so the method can run again.
    for (size_t n = 1; n < chkFeld.size(); ++n)
        delete chkFeld[n];
    chkFeld.resize(1);
    // BoxCaptions is virtual and would not reach an override from this class's constructor, which
    // is why the boxes are made in a separate step.
    const QStringList captions = BoxCaptions();
    FieldCount = qint16(captions.size());
    for (int n = 1; n <= FieldCount; ++n) {
        auto* box = new QCheckBox(captions[n - 1], fields_->parentWidget());
        box->setObjectName(QStringLiteral("chkFeld%1").arg(n));
        box->setChecked(chkFeld[0]->isChecked());
        // Box 5 goes to row (5 - 1) / 3 = 1 and column (5 - 1) % 3 = 1.
        fields_->addWidget(box, BoxRow(n), BoxColumn(n));
        chkFeld.push_back(box);
    }

    // Character 0 is the separator and character n the tick of box n. With "201" and three boxes,
    // the separator becomes ";", box 1 is cleared, box 2 ticked, and box 3 keeps the template's
    // tick.
    const QString content = ReadIniValue(QStringLiteral("Quorvel"), FileContentKey(), QString());
    RestoreSeparator(content);
    // flags by position; a box without one keeps its tick, flags beyond the last box are unused
    for (int n = 1; n <= FieldCount && n < content.size(); ++n)
        chkFeld[size_t(n)]->setChecked(content[n] == u'1');
}

QString ListExportDialog::FileContentText() const
{
    // The base text is one digit for a selected separator, which puts the flag of box n at
    // position n, where FelderErzeugen looks for it.
    QString text = ExportDialog::FileContentText();
    for (int n = 1; n <= FieldCount; ++n)
        text += chkFeld[size_t(n)]->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

void ListExportDialog::RunExport(const QString& fileName, const QString& separator)
{
    CreateExportFile(fileName, chkHeader->isChecked(), FieldCount, separator);
}

// boxCount must not exceed the number of field boxes, as chkFeld is indexed with it unchecked;
// RunExport passes FieldCount.
void ListExportDialog::CreateExportFile(const QString& fileName, bool header, qint16 boxCount,
                                        const QString& separator)
{
    int count = 0;
    try {
        const jet::Recordset& rows = list_.datDaten->recordset();
        // A recordset that is not open counts as having no rows and ends in the same warning.
        count = rows.isOpen() ? rows.RecordCount() : 0;
    } catch (const jet::Error& e) {
        ReportExportResult({ExportResult::Outcome::Failed, e.description()});
        return;
    }
    if (count == 0) {
        Prompt::message(kNoExportRows, Prompt::Icon::Warning);
        return;
    }
    BusyCursor busy;
    const ExportResult result = WriteExportFile(fileName, separator, [&](ExportLines& lines) {
        const jet::Recordset& rows = list_.datDaten->recordset();
        // Runs before the first CellOf, so an override of CellOf can use what was prepared here.
        PrepareExport();
        QStringList captions;
        std::vector<ExportCell> cells;
        for (int n = 1; n <= boxCount; ++n) {
            if (!chkFeld[size_t(n)]->isChecked())
                continue;
            captions << chkFeld[size_t(n)]->text();
            // Every cell is looked up before a line is written, so a missing field throws before
            // the header goes out.
            cells.push_back(CellOf(captions.back(), rows));
        }
        if (header) {
            for (const QString& caption : captions)
                lines.field(caption);
            lines.endLine();
        }
        for (int position = 0; position < count; ++position) {
            // Rows are read by position, which is how the list's current row stays where it is.
            const QVariant* row = rows.rowAt(position);
            for (const ExportCell& cell : cells)
                lines.writeField([&](QByteArray& out) { cell(row, out); });
            lines.endLine();
        }
    });
    // Ended before the result is reported, not only when the scope closes.
    busy.done();
    ReportExportResult(result);
}

void OpenListExport(ListWindow& list, ListExportDialog& dialog)
{
    list.DisableButtons();
    dialog.setWindowTitle(Prompt::kTitle + QStringLiteral("-Export"));
    // Must run before the dialog can close: with FieldCount still 0, done would overwrite the
    // stored ticks with the separator digit alone.
    dialog.FelderErzeugen();
    CenterAndShowForm(&dialog, true);
    // The two calls from here on count on CenterAndShowForm returning only after the dialog has
    // closed.
    list.EnableButtons();
    list.FocusGrid();
}
