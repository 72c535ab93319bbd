/*
 * Reads grades from Sorten and the tanks in Lager that refer to them by number through
 * Lager.Sorte, and stores changed grades. The queries keep nothing between calls. SaveGradeChange
 * is the one function that writes, and it keeps both tables in step inside a transaction.
 */
#include "stock/grade_store.h"

std::vector<NumberedName> NumberedTanksOfGrade(jet::Database& db, qint32 gradeNr)
{
    std::vector<NumberedName> tanks;
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT Nr, Bezeichnung FROM Lager WHERE Sorte = ? ORDER BY Nr;"),
                                         {gradeNr});
    for (; !rs.IsEOF(); rs.MoveNext())
        tanks.push_back({rs.value(0).toInt(), rs.value(1).toString()});
    return tanks;
}

QStringList TanksOfGrade(jet::Database& db, qint32 gradeNr)
{
    QStringList names;
    for (const NumberedName& tank : NumberedTanksOfGrade(db, gradeNr))
        names << tank.name;
    return names;
}

QString GradeUsageText(const QStringList& tanks)
{
    QString text = QStringLiteral("Diese Sorte wird verwendet von:\r\n\r\n");
    for (const QString& name : tanks)
        text += QStringLiteral("   ") + name + QStringLiteral("\r\n");
    return text;
}

namespace {
bool AnyGrade(jet::Database& db, const QString& condition, const QVariant& value)
{
    // The row being edited is not left out, so asking for a grade's own unchanged number gives
    // true.
    return !db.OpenRecordset(QStringLiteral("SELECT * FROM Sorten WHERE ") + condition, {value}).IsEOF();
}
} // namespace

bool GradeNumberTaken(jet::Database& db, qint32 nr) { return AnyGrade(db, QStringLiteral("Nr = ?;"), nr); }

bool GradeNameTaken(jet::Database& db, const QString& name)
{
    return AnyGrade(db, QStringLiteral("Bezeichnung = ?;"), name);
}

bool GradePumpLabelTaken(jet::Database& db, const QString& label)
{
    return AnyGrade(db, QStringLiteral("ZapfstellenBezeichnung = ?;"), label);
}

// From nrOrg 3 to Nr 7, the tanks with Sorte 3 get 7 first, then the current row of grades does;
// if Update throws, the rollback gives the tanks their 3 again. Whether 7 is free has to be
// settled before the call, with GradeNumberTaken.
void SaveGradeChange(jet::Database& db, jet::Recordset& grades, const GradeEntry& entry, qint32 nrOrg)
{
    db.BeginTrans();
    try {
        // the tanks first: a grade row that cannot be stored takes their new number back
        if (entry.Nr != nrOrg)
            db.Execute(QStringLiteral("UPDATE Lager SET Sorte = ? WHERE Sorte = ?;"), {entry.Nr, nrOrg});
        grades.Edit();
        grades.setValue(QStringLiteral("Nr"), entry.Nr);
        grades.setValue(QStringLiteral("Bezeichnung"), entry.Bezeichnung);
        grades.setValue(QStringLiteral("ZapfstellenBezeichnung"), entry.ZapfstellenBezeichnung);
        grades.Update();
        db.CommitTrans();
    } catch (...) {
        // The pending edit is dropped before the rollback; a recordset that is already closed is
        // not asked for its edit mode.
        if (grades.isOpen() && grades.editMode() != jet::Recordset::EditMode::None)
            grades.CancelUpdate();
        if (db.inTransaction())
            db.Rollback();
        throw;
    }
}
