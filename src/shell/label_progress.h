#pragma once
#include "shell/progress_report.h"

#include <QLabel>
#include <QPointer>

// A window's status label as a station exchange reports into it: the progress text goes into
// the label, which is shown for the exchange and hidden afterwards.
class LabelLinkProgress : public LinkProgress {
public:
    explicit LabelLinkProgress(QLabel* label) : label_(label) {}
    void SetStatus(const QString& text) override
    {
        if (label_)
            label_->setText(text);
    }
    void ShowStatus(bool visible) override
    {
        if (label_)
            label_->setVisible(visible);
    }

private:
    QPointer<QLabel> label_;
};
