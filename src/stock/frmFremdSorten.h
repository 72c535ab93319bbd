#pragma once
#include "shell/ListPicker.h"

class QListWidget;
class QWidget;

// The grade names of fuellings made outside the own stations (table FremdSorten): the
// fuelling editors pick one here for such a fuelling, and the list is kept in the same
// window (new name, changed name, deletion without a question).
class frmFremdSorten : public ListPicker {
    Q_OBJECT
public:
    explicit frmFremdSorten(QWidget* parent = nullptr);

    QListWidget* const lstSorten = lstEntries;

protected:
    QString Caption() const override;
    QStringList LoadEntries() override;
    void AddEntry(const QString& name) override;
    void RenameEntry(const QString& old, const QString& name) override;
    void DeleteEntry(const QString& name) override;
};

// The outside grade chooser of the fuelling editors: the window shown modal in the middle of
// the screen; the picked name, or "" when none was picked.
QString PickForeignGradeName(QWidget* parent);
