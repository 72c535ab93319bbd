/*
 * Reads and changes the texts of table Status, passing each text as a parameter so that quotes in
 * it need no care.
 */
#include "transactions/status_store.h"

namespace {
const QString kSystem = QStringLiteral("System");
}

QStringList LoadStatusChoices(jet::Database& db)
{
    // The short names are read first because the loop below inserts them in mid-list. With
    // stations Nord and Ost, the row "System" yields "System", "SystemNord" and "SystemOst".
    QStringList shortNames;
    jet::Recordset stations = db.OpenRecordset(QStringLiteral("SELECT KurzBezeichnung FROM Stationen ORDER BY Nr"));
    for (; !stations.IsEOF(); stations.MoveNext()) {
        const QVariant v = stations.value(0);
        if (!v.isNull())
            shortNames << v.toString();
    }
    QStringList choices;
    jet::Recordset texts = db.OpenRecordset(QStringLiteral("SELECT Status FROM Status"));
    for (; !texts.IsEOF(); texts.MoveNext()) {
        const QVariant v = texts.value(0);
        if (v.isNull())
            continue;
        const QString text = v.toString();
        choices << text;
        if (text == kSystem) {
            for (const QString& s : shortNames)
                choices << kSystem + s;
        }
    }
    return choices;
}

void AddStatusText(jet::Database& db, const QString& text)
{
    db.Execute(QStringLiteral("INSERT INTO Status (Status) VALUES (?)"), {text});
}

void RenameStatusText(jet::Database& db, const QString& oldText, const QString& newText)
{
    // The sub-query picks the lowest rowid, so duplicates of the text stay. When nothing matches
    // it yields Null and no row changes.
    db.Execute(QStringLiteral("UPDATE Status SET Status = ? WHERE rowid = "
                              "(SELECT rowid FROM Status WHERE Status = ? COLLATE BINARY ORDER BY rowid LIMIT 1)"),
               {newText, oldText});
}

void DeleteStatusText(jet::Database& db, const QString& text)
{
    // COLLATE BINARY makes case count whatever collation the column has.
    db.Execute(QStringLiteral("DELETE FROM Status WHERE Status = ? COLLATE BINARY"), {text});
}
