#pragma once
#include "platform/JetDatabase.h"

#include <QString>
#include <QStringList>
#include <vector>

// The rules of the grade list and the grade editor that read or write the database. Every
// call throws jet::Error when a table cannot be read or written; the caller reports it.

// A grade or a tank by number and name (a Null name is empty).
struct NumberedName {
    qint32 nr = -1;
    QString name;
};
// The tanks that hold the grade (Lager.Sorte = nr), by number.
std::vector<NumberedName> NumberedTanksOfGrade(jet::Database& db, qint32 gradeNr);
// Their names alone, in the same order.
QStringList TanksOfGrade(jet::Database& db, qint32 gradeNr);
// The text of the grade list's "&Zuordnung": the heading, an empty line, then a line per tank.
QString GradeUsageText(const QStringList& tanks);

// Whether another grade already has the number, the name or the pump label. Names and labels
// compare as the database does, without regard to letter case, so that the grade's own row
// is found by a change of the letter case alone.
bool GradeNumberTaken(jet::Database& db, qint32 nr);
bool GradeNameTaken(jet::Database& db, const QString& name);
bool GradePumpLabelTaken(jet::Database& db, const QString& label);

// One grade as the editor stores it.
struct GradeEntry {
    qint32 Nr = -1;
    QString Bezeichnung;
    QString ZapfstellenBezeichnung;
};

// Writes a changed grade into the current row of `grades` (a recordset over Sorten on db)
// and, when its number is no longer nrOrg, moves every tank of the grade to the new number;
// one transaction, so that on any failure the grade and the tanks stay as they were (the
// error then reaches the caller and the row's edit is cancelled).
void SaveGradeChange(jet::Database& db, jet::Recordset& grades, const GradeEntry& entry, qint32 nrOrg);
