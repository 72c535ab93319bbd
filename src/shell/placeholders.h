#pragma once
#include <QDialog>
#include <QString>

// Stands in for a window of the program that is not there yet: a small modal window that
// names it and says so.
class frmPlaceholder : public QDialog {
    Q_OBJECT
public:
    frmPlaceholder(const QString& windowName, QWidget* parent = nullptr);
    static QString TextFor(const QString& windowName);
};

// Shows the stand-in for the named window and returns when the user has closed it.
void ShowPlaceholder(QWidget* parent, const QString& windowName);
