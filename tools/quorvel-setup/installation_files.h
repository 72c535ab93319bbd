#pragma once
#include <QString>
#include <QStringList>

// The files of an installation the set-up makes in a folder, each under the name the program
// gives it there with the settings the set-up writes.
struct InstallationFiles {
    explicit InstallationFiles(const QString& folder);

    QString ini;        // the settings file
    QString database;   // DBName
    QString workgroup;  // SystemDB
    // "Datenbank sichern" of the administration: the database's base name with "_bak.mdb" in
    // the backup folder, the settings' folder until another one is chosen. Its restore and the
    // one offered at the start (DBBakName) read it back.
    QString backup;
    // The scratch database of backup, restore and repair (DBScratchName, as the demo names
    // it): the database set aside lies there, to be opened again.
    QString scratch;
    // An archive of old fuellings in the root folder, the settings' folder until another one
    // is set; every day's archive has a name of the same length.
    QString archive;

    // The database files among them: the engine opens each of them under its name.
    QStringList databases() const { return {database, workgroup, backup, scratch, archive}; }
};
