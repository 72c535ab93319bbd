#include "shell/panel_box.h"

#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

bool CheckPanelNumberBox(QLineEdit* box, const QString& fill, double maximum, bool& checking)
{
    QString text = TrimBlanks(box->text());
    if (text.isEmpty())
        text = fill;
    box->setText(text);
    checking = true;
    const bool ok = CheckIntegerRange(text, 0, maximum);
    checking = false;
    if (ok)
        SetBaseColour(box, QApplication::palette().color(QPalette::Base));
    else if (box->isVisible())
        box->setFocus();
    return ok;
}
