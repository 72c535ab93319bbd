#pragma once
#include "link/link_progress.h"
#include "platform/Prompt.h"

#include <QString>

// Every failure of a station exchange is a warning box titled "Quorvel 3".
inline void LinkWarning(const QString& text)
{
    Prompt::message(text, Prompt::Icon::Warning);
}

// The progress caption of the calling window; a caller may have none.
inline void SetLinkCaption(LinkProgress* progress, const QString& text)
{
    if (progress)
        progress->SetStatus(text);
}

// Shows or hides the calling window's caption; a caller may have none.
inline void ShowLinkCaption(LinkProgress* progress, bool visible)
{
    if (progress)
        progress->ShowStatus(visible);
}
