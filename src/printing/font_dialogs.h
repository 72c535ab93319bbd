#pragma once
#include "printing/print_layout.h"

#include <functional>
#include <optional>

class QColor;
class QWidget;

// The font and colour dialogs of the print dialogs, each behind a seam, so that tests answer
// them instead of a person. nullopt: cancelled, and nothing changes.

// The font dialog: starts from the box's font and text colour; the choice carries name,
// size, bold, italic, underline and colour (a strike-through offered by the dialog is not
// taken over).
using FontDialogRunner = std::function<std::optional<BoxFont>(const BoxFont& current, QWidget* owner)>;
// Replaces the dialog (tests); an empty runner restores the real one. Returns the previous.
FontDialogRunner SetFontDialogRunner(FontDialogRunner runner);
std::optional<BoxFont> RunFontDialog(const BoxFont& current, QWidget* owner);

// Why a font chosen in the font dialog cannot be taken (a German message), empty when it
// can: only an installed font (or the installed twin of a Windows font) can be chosen, and
// its name must not hold the "#" that ends a token of the stored settings.
QString FontChoiceRefusal(const BoxFont& font);

// The colour dialog, started from the given colour.
using ColourDialogRunner = std::function<std::optional<qint32>(qint32 current, QWidget* owner)>;
ColourDialogRunner SetColourDialogRunner(ColourDialogRunner runner);
std::optional<qint32> RunColourDialog(qint32 current, QWidget* owner);

// A colour as a 32-bit colour value (red + 256 x green + 65536 x blue).
qint32 ColourValue(const QColor& colour);
