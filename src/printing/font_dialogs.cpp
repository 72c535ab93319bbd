/*
 * Asks the user for a font or a colour and hands the choice back, or nothing when the dialog is
 * cancelled. RunFontDialog and RunColourDialog first look for a runner set from outside and
 * otherwise show the Qt dialogs built here. The font dialog's colour button also goes through
 * RunColourDialog, so a replaced colour runner takes effect there too. FontChoiceRefusal is a
 * separate check that the dialogs do not call themselves.
 */
#include "printing/font_dialogs.h"

#include "platform/PrintDocument.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QPushButton>

namespace {

FontDialogRunner& fontSlot()
{
    // A static inside the function is built on the first call, so a runner can be set whatever the
    // order in which other static objects are initialised.
    static FontDialogRunner runner;
    return runner;
}

ColourDialogRunner& colourSlot()
{
    static ColourDialogRunner runner;
    return runner;
}

// The real font dialog: name, size, the three styles and the text colour.
std::optional<BoxFont> ShowFontDialog(const BoxFont& current, QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("dlgSchriftart"));
    dialog.setWindowTitle(QStringLiteral("Schriftart"));
    auto* form = new QFormLayout(&dialog);
    auto* name = new QFontComboBox(&dialog);
    name->setCurrentFont(QFont(print::FontTwin(current.name)));
    // Must follow setCurrentFont, which writes the twin's name into the box; this puts the stored
    // name back, so OK without a change returns it.
    name->setEditText(current.name);
    auto* size = new QDoubleSpinBox(&dialog);
    size->setRange(1, 1638);
    size->setDecimals(2);
    // The range applies to the stored size as well: a 0 is shown as 1, and OK then returns 1.
    size->setValue(current.size);
    auto* bold = new QCheckBox(QStringLiteral("Fett"), &dialog);
    bold->setChecked(current.bold);
    auto* italic = new QCheckBox(QStringLiteral("Kursiv"), &dialog);
    italic->setChecked(current.italic);
    auto* underline = new QCheckBox(QStringLiteral("Unterstrichen"), &dialog);
    underline->setChecked(current.underline);
    qint32 colour = current.colour;
    auto* colourButton = new QPushButton(QStringLiteral("Farbe ..."), &dialog);
    QObject::connect(colourButton, &QPushButton::clicked, &dialog, [&] {
        if (const auto chosen = RunColourDialog(colour, &dialog))
            colour = *chosen;
    });
    form->addRow(QStringLiteral("Schriftart:"), name);
    form->addRow(QStringLiteral("Schriftgrad:"), size);
    form->addRow(bold);
    form->addRow(italic);
    form->addRow(underline);
    form->addRow(colourButton);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    BoxFont chosen;
    chosen.name = name->currentText().trimmed().isEmpty() ? current.name : name->currentText().trimmed();
    chosen.size = size->value();
    chosen.bold = bold->isChecked();
    chosen.italic = italic->isChecked();
    chosen.underline = underline->isChecked();
    chosen.colour = colour;
    return chosen;
}

std::optional<qint32> ShowColourDialog(qint32 current, QWidget* owner)
{
    const QColor start = print::ColorFromValue(current);
    const QColor chosen = QColorDialog::getColor(start.isValid() ? start : QColor(Qt::black), owner,
                                                 QStringLiteral("Farbe"));
    if (!chosen.isValid())
        return std::nullopt;
    return ColourValue(chosen);
}

} // namespace

QString FontChoiceRefusal(const BoxFont& font)
{
    const QString name = font.name.trimmed();
    const QStringList installed = QFontDatabase::families();
    const auto known = [&](const QString& family) { return installed.contains(family, Qt::CaseInsensitive); };
    // A font passes when it or its twin is installed; an empty answer means no objection.
    if (name.isEmpty() || name.contains(QLatin1Char('#')) || !(known(name) || known(print::FontTwin(name))))
        return QStringLiteral("Die Schriftart \u201E%1\u201C ist nicht installiert und kann nicht gewählt werden.")
            .arg(font.name);
    return {};
}

qint32 ColourValue(const QColor& colour)
{
    // Red sits in the lowest byte: red 255, green 128, blue 0 gives 255 + 32768 = 33023. The
    // largest result, 16777215, fits a qint32, so a colour never comes out as -1, the value for no
    // colour.
    return qint32(colour.red() + 256 * colour.green() + 65536 * colour.blue());
}

FontDialogRunner SetFontDialogRunner(FontDialogRunner runner)
{
    // The old runner goes back to the caller, who can restore it later; setting an empty runner
    // brings the real dialog back.
    return std::exchange(fontSlot(), std::move(runner));
}

std::optional<BoxFont> RunFontDialog(const BoxFont& current, QWidget* owner)
{
    if (fontSlot())
        return fontSlot()(current, owner);
    return ShowFontDialog(current, owner);
}

ColourDialogRunner SetColourDialogRunner(ColourDialogRunner runner)
{
    return std::exchange(colourSlot(), std::move(runner));
}

std::optional<qint32> RunColourDialog(qint32 current, QWidget* owner)
{
    if (colourSlot())
        return colourSlot()(current, owner);
    return ShowColourDialog(current, owner);
}
