/*
 * Reads and edits the names in FremdSorten with one statement per call and the names passed as
 * bound values; a row is addressed by its name alone, as no row number is handed out.
 */
#include "stock/foreign_grades.h"

QStringList LoadForeignGrades(jet::Database& db)
{
    QStringList names;
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT Sorte FROM FremdSorten"));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (!rs.value(0).isNull())
            names << rs.value(0).toString();
    }
    return names;
}

void AddForeignGrade(jet::Database& db, const QString& name)
{
    db.Execute(QStringLiteral("INSERT INTO FremdSorten (Sorte) VALUES (?)"), {name});
}

void RenameForeignGrade(jet::Database& db, const QString& oldName, const QString& newName)
{
    // With two rows "Diesel" the one with the lower rowid is renamed and the other stays; matching
    // on the name alone would change both.
    db.Execute(QStringLiteral("UPDATE FremdSorten SET Sorte = ? WHERE rowid = (SELECT rowid FROM FremdSorten "
                              "WHERE Sorte = ? COLLATE BINARY ORDER BY rowid LIMIT 1)"),
               {newName, oldName});
}

void DeleteForeignGrade(jet::Database& db, const QString& name)
{
    db.Execute(QStringLiteral("DELETE FROM FremdSorten WHERE Sorte = ? COLLATE BINARY"), {name});
}
