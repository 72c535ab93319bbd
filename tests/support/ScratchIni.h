#pragma once
#include "shell/shell_state.h"
#include "support/TempDir.h"

#include <QFile>

// Points the program's INI file at a scratch file for one test and restores the path after it.
class ScratchIni {
public:
    explicit ScratchIni(TempDir::For whom = TempDir::For::ThisUser) : dir_(whom), previous_(Shell::IniFilePath)
    {
        Shell::IniFilePath = dir_.file("Quorvel.INI");
    }
    ~ScratchIni() { Shell::IniFilePath = previous_; }
    ScratchIni(const ScratchIni&) = delete;
    ScratchIni& operator=(const ScratchIni&) = delete;

    QString path() const { return Shell::IniFilePath; }
    bool othersCanReach() const { return dir_.othersCanReach(); }
    void write(const QByteArray& bytes) const
    {
        QFile f(path());
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

private:
    TempDir dir_;
    QString previous_;
};
