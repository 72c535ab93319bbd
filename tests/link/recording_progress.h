#pragma once
#include "link/link_progress.h"

#include <QStringList>

// A status line for tests: keeps the caption the link last reported, every caption in
// order, and whether it is shown.
class RecordingProgress : public LinkProgress {
public:
    void SetStatus(const QString& text) override
    {
        text_ = text;
        captions.append(text);
    }
    void ShowStatus(bool visible) override { visible_ = visible; }

    QString text() const { return text_; }
    bool isVisible() const { return visible_; }

    QStringList captions;

private:
    QString text_;
    bool visible_ = false;
};
