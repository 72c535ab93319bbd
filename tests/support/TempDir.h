#pragma once
#include <QString>
#include <QTemporaryDir>

// A scratch folder for one test, removed with it.
class TempDir {
public:
    TempDir() { dir_.setAutoRemove(true); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    bool valid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};
