#pragma once
#include "platform/Prompt.h"

#include <QLabel>
#include <QString>

// Every failure of a station exchange is a warning box titled "Quorvel 3".
inline void LinkWarning(const QString& text)
{
    Prompt::message(text, Prompt::Icon::Warning);
}

// The progress caption of the calling window; a caller may have none.
inline void SetLinkCaption(QLabel* label, const QString& text)
{
    if (label)
        label->setText(text);
}
