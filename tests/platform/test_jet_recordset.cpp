#include "platform/JetDatabase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class JetRecordset : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = jet::Database::create(dir.file("q.mdb"));
        db.CreateTable("Tankdaten", {{"Nr", jet::FieldType::Counter},
                                     {"Datum", jet::FieldType::Date},
                                     {"Fahrzeug", jet::FieldType::Text, 10},
                                     {"Menge", jet::FieldType::Long},
                                     {"Preis", jet::FieldType::Currency},
                                     {"#Overflow", jet::FieldType::Text}});
        db.CreateIndex("Tankdaten", {"Tankung", {"Datum", "Fahrzeug"}, true});
        for (int i = 0; i < 450; ++i)   // more than one page
            db.Execute("INSERT INTO Tankdaten (Datum, Fahrzeug, Menge) VALUES (?, ?, ?)",
                       {45000 + i, QString("F%1").arg(i % 3), i});
    }

    int errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const jet::Error& e) {
            return e.number();
        }
        return 0;
    }

    TempDir dir;
    jet::Database db;
};

} // namespace

TEST_F(JetRecordset, MovesOverAllRowsInQueryOrder)
{
    jet::Recordset rs = db.OpenRecordset("SELECT Tankdaten.* FROM Tankdaten WHERE Menge >= ? ORDER BY Menge DESC", {10});
    ASSERT_TRUE(rs.updatable());
    EXPECT_EQ(rs.RecordCount(), 440);
    EXPECT_EQ(rs.fieldNames(), QStringList({"Nr", "Datum", "Fahrzeug", "Menge", "Preis", "#Overflow"}));
    EXPECT_EQ(rs.value("menge").toInt(), 449);
    EXPECT_EQ(rs.value("Datum").toDateTime().date(), QDate(2024, 6, 6));
    EXPECT_TRUE(rs.isNull("#Overflow"));
    int n = 0, last = 1000;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext(), ++n) {
        EXPECT_LT(rs.value(3).toInt(), last);
        last = rs.value(3).toInt();
    }
    EXPECT_EQ(n, 440);
    EXPECT_EQ(errorOf([&] { rs.value("Menge"); }), jet::kNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), jet::kNoCurrentRecord);
    rs.MoveLast();
    EXPECT_EQ(rs.value("Menge").toInt(), 10);
    EXPECT_EQ(rs.AbsolutePosition(), 439);
    rs.MovePrevious();
    EXPECT_EQ(rs.value("Menge").toInt(), 11);
    rs.setAbsolutePosition(220);
    EXPECT_EQ(rs.value("Menge").toInt(), 229);
    EXPECT_EQ(errorOf([&] { rs.value("Unbekannt"); }), jet::kItemNotFound);

    jet::Recordset none = db.OpenRecordset("SELECT * FROM Tankdaten WHERE Menge < 0");
    EXPECT_TRUE(none.IsEOF());
    EXPECT_TRUE(none.IsBOF());
    EXPECT_EQ(none.RecordCount(), 0);
}

TEST_F(JetRecordset, AddEditDeleteWriteThroughWithBookmarks)
{
    jet::Recordset rs = db.OpenRecordset("SELECT * FROM Tankdaten t WHERE t.Fahrzeug = 'F1' ORDER BY Datum");
    const auto first = rs.bookmark();
    rs.AddNew();
    rs.setValue("Datum", QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    rs.setValue("Fahrzeug", "F1");
    rs.setValue("Menge", 4711);
    rs.setValue("Preis", 12.34567);
    rs.Update();
    EXPECT_EQ(rs.bookmark(), first);   // still on the record before AddNew
    rs.setBookmark(rs.LastModified());
    EXPECT_EQ(rs.value("Menge").toInt(), 4711);
    EXPECT_EQ(rs.value("Nr").toInt(), 451);
    EXPECT_DOUBLE_EQ(rs.value("Preis").toDouble(), 12.3457);   // currency keeps four decimals
    EXPECT_EQ(db.scalar("SELECT Nr FROM Tankdaten WHERE Datum = 45352.5").toInt(), 451);

    rs.MoveFirst();
    rs.Edit();
    rs.setValue("#Overflow", ">");
    EXPECT_EQ(rs.value("#Overflow").toString(), ">");
    rs.Update();
    EXPECT_EQ(rs.LastModified(), first);
    EXPECT_EQ(db.scalar("SELECT \"#Overflow\" FROM Tankdaten WHERE Nr = ?", {first}).toString(), ">");

    rs.Edit();
    rs.setValue("Menge", -5);
    rs.CancelUpdate();
    EXPECT_NE(rs.value("Menge").toInt(), -5);

    // a clash with the unique index leaves the row as it was
    rs.Edit();
    rs.setValue("Datum", 45004);   // the fourth fuelling is F1's at that moment
    EXPECT_EQ(errorOf([&] { rs.Update(); }), jet::kDuplicateKey);
    rs.CancelUpdate();
    rs.Edit();
    rs.setValue("Fahrzeug", "zu lang fuer zehn");
    EXPECT_EQ(errorOf([&] { rs.Update(); }), jet::kFieldTooSmall);
    rs.CancelUpdate();

    const int before = rs.RecordCount();
    rs.MoveFirst();
    rs.MoveNext();
    const QVariant third = db.scalar("SELECT Nr FROM Tankdaten WHERE Fahrzeug = 'F1' ORDER BY Datum LIMIT 1 OFFSET 2");
    rs.Delete();
    EXPECT_EQ(errorOf([&] { rs.value("Nr"); }), jet::kNoCurrentRecord);
    rs.MoveNext();
    EXPECT_EQ(rs.value("Nr"), third);
    EXPECT_EQ(rs.RecordCount(), before - 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Tankdaten").toInt(), 450);
}

TEST_F(JetRecordset, FindAndSeek)
{
    jet::Recordset rs = db.OpenRecordset("Tankdaten");   // a bare name opens the table
    EXPECT_EQ(rs.RecordCount(), 450);
    const auto menge = [](int m) { return [m](const jet::Recordset& r) { return r.value("Menge").toInt() % 100 == m; }; };
    EXPECT_TRUE(rs.FindFirst(menge(7)));
    EXPECT_EQ(rs.value("Menge").toInt(), 7);
    EXPECT_TRUE(rs.FindNext(menge(7)));
    EXPECT_EQ(rs.value("Menge").toInt(), 107);
    EXPECT_TRUE(rs.FindLast(menge(7)));
    EXPECT_EQ(rs.value("Menge").toInt(), 407);
    EXPECT_FALSE(rs.FindNext(menge(7)));
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(rs.value("Menge").toInt(), 407);   // stays where it was

    EXPECT_TRUE(rs.Seek("PrimaryKey", {300}));
    EXPECT_EQ(rs.value("Menge").toInt(), 299);
    EXPECT_TRUE(rs.Seek("Tankung", {45010, "f1"}));
    EXPECT_EQ(rs.value("Nr").toInt(), 11);
    EXPECT_FALSE(rs.Seek("Tankung", {45010, "F2"}));
    EXPECT_TRUE(rs.NoMatch());
}

TEST_F(JetRecordset, AJoinThatOnlyFiltersStaysWritable)
{
    db.Execute("CREATE TABLE Fuhrpark (Nr INTEGER PRIMARY KEY AUTOINCREMENT, Kennzeichen TEXT COLLATE NOCASE)");
    db.Execute("INSERT INTO Fuhrpark (Kennzeichen) VALUES ('F1')");
    jet::Recordset rs = db.OpenRecordset("SELECT Tankdaten.* FROM Tankdaten INNER JOIN Fuhrpark ON "
                                         "Tankdaten.Fahrzeug = Fuhrpark.Kennzeichen WHERE Fuhrpark.Nr = 1 "
                                         "AND Tankdaten.Menge < ? ORDER BY Tankdaten.Datum DESC", {10});
    ASSERT_TRUE(rs.updatable());
    EXPECT_EQ(rs.baseTable(), "Tankdaten");
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.value("Menge").toInt(), 7);
    rs.Edit();
    rs.setValue("Menge", 70);
    rs.Update();
    EXPECT_EQ(db.scalar("SELECT Menge FROM Tankdaten WHERE Nr = 8").toInt(), 70);

    // the columns of both tables: written through the first one's, the other's refused
    jet::Recordset both = db.OpenRecordset("SELECT * FROM Tankdaten INNER JOIN Fuhrpark ON Tankdaten.Fahrzeug = Fuhrpark.Kennzeichen");
    ASSERT_TRUE(both.updatable());
    EXPECT_EQ(both.baseTable(), "Tankdaten");
    both.Edit();
    EXPECT_EQ(errorOf([&] { both.setValue("Kennzeichen", "F9"); }), jet::kReadOnly);
    both.CancelUpdate();
    // a row of the first table that comes more than once cannot be written by its row id
    jet::Recordset repeated = db.OpenRecordset("SELECT * FROM Fuhrpark INNER JOIN Tankdaten ON Tankdaten.Fahrzeug = Fuhrpark.Kennzeichen");
    EXPECT_FALSE(repeated.updatable());
    EXPECT_EQ(repeated.RecordCount(), 150);
    EXPECT_EQ(errorOf([&] { repeated.Edit(); }), jet::kReadOnly);
}

// The tank list's join: the names both tables have are known by their qualified names, and
// an edit or a new row goes to the first table only.
TEST_F(JetRecordset, AJoinOfTwoTablesWritesItsFirstTable)
{
    db.CreateTable("Lager", {{"Nr", jet::FieldType::Counter}, {"Bezeichnung", jet::FieldType::Text, 30},
                             {"Sorte", jet::FieldType::Long}, {"Menge", jet::FieldType::Long}});
    db.CreateTable("Sorten", {{"Nr", jet::FieldType::Long}, {"Bezeichnung", jet::FieldType::Text, 25}});
    db.Execute("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (1, 'Diesel'), (2, 'Super')");
    db.Execute("INSERT INTO Lager (Bezeichnung, Sorte, Menge) VALUES ('Ost', 2, 10), ('West', 1, 20), ('Nord', 7, 30)");
    jet::Recordset rs = db.OpenRecordset(
        "SELECT Lager.*, Sorten.* FROM Lager INNER JOIN Sorten ON Lager.Sorte = Sorten.Nr  ORDER BY Lager.Nr ;");
    ASSERT_TRUE(rs.updatable());
    EXPECT_EQ(rs.baseTable(), "Lager");
    EXPECT_EQ(rs.fieldNames(), QStringList({"Lager.Nr", "Lager.Bezeichnung", "Sorte", "Menge", "Sorten.Nr",
                                            "Sorten.Bezeichnung"}));
    ASSERT_EQ(rs.RecordCount(), 2);   // Nord has no grade row
    EXPECT_EQ(rs.value("Lager.Bezeichnung").toString(), "Ost");
    EXPECT_EQ(rs.value("Sorten.Bezeichnung").toString(), "Super");
    EXPECT_EQ(rs.value("Sorten.Nr").toInt(), 2);
    EXPECT_EQ(rs.value("Lager.Menge").toInt(), 10);

    rs.Edit();
    rs.setValue("Lager.Bezeichnung", "Ost 1");
    rs.setValue("Sorte", 1);
    EXPECT_EQ(errorOf([&] { rs.setValue("Sorten.Bezeichnung", "x"); }), jet::kReadOnly);
    rs.Update();
    EXPECT_EQ(db.scalar("SELECT Bezeichnung FROM Lager WHERE Nr = 1").toString(), "Ost 1");
    EXPECT_EQ(db.scalar("SELECT Bezeichnung FROM Sorten WHERE Nr = 2").toString(), "Super");
    // the row is read again through the join: the new grade's name comes with it
    EXPECT_EQ(rs.value("Sorten.Bezeichnung").toString(), "Diesel");

    rs.AddNew();
    rs.setValue("Lager.Bezeichnung", "Sued");
    rs.setValue("Sorte", 2);
    rs.Update();
    rs.setBookmark(rs.LastModified());
    EXPECT_EQ(rs.value("Lager.Nr").toInt(), 4);
    EXPECT_EQ(rs.value("Sorten.Bezeichnung").toString(), "Super");
    EXPECT_EQ(rs.RecordCount(), 3);
    rs.Delete();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Lager").toInt(), 3);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Sorten").toInt(), 2);
}

TEST_F(JetRecordset, QueriesOverSeveralTablesAreReadOnly)
{
    jet::Recordset rs = db.OpenRecordset("SELECT Fahrzeug, count(*) AS Anzahl FROM Tankdaten GROUP BY Fahrzeug ORDER BY Fahrzeug");
    EXPECT_FALSE(rs.updatable());
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.value("Anzahl").toInt(), 150);
    EXPECT_EQ(errorOf([&] { rs.Edit(); }), jet::kReadOnly);
    EXPECT_EQ(errorOf([&] { rs.AddNew(); }), jet::kReadOnly);
    jet::Recordset distinct = db.OpenRecordset("SELECT DISTINCT Fahrzeug FROM Tankdaten");
    EXPECT_FALSE(distinct.updatable());
    EXPECT_EQ(distinct.RecordCount(), 3);
}

TEST_F(JetRecordset, PagesReadLaterShowRowsDeletedMeanwhileAsNull)
{
    jet::Recordset rs = db.OpenRecordset("SELECT Nr, Menge FROM Tankdaten ORDER BY Nr");
    db.Execute("DELETE FROM Tankdaten WHERE Nr = 400");
    db.Execute("UPDATE Tankdaten SET Menge = 777 WHERE Nr = 2");
    db.Execute("UPDATE Tankdaten SET Menge = 888 WHERE Nr = 300");
    rs.setAbsolutePosition(399);
    EXPECT_TRUE(rs.isNull("Nr"));
    rs.setAbsolutePosition(299);
    EXPECT_EQ(rs.value("Menge").toInt(), 888);   // its page was read after the change
    rs.MoveFirst();
    rs.MoveNext();
    EXPECT_EQ(rs.value("Menge").toInt(), 1);     // the first page came with the query
}

TEST_F(JetRecordset, ValueAtReadsAnyRowWithoutMovingTheCurrentRecord)
{
    jet::Recordset rs = db.OpenRecordset("SELECT * FROM Tankdaten ORDER BY Datum DESC");
    rs.setAbsolutePosition(5);
    // a row on a page not read yet, and one of the first page
    EXPECT_EQ(rs.valueAt(440, rs.fieldIndex("Menge")).toInt(), 9);
    EXPECT_EQ(rs.valueAt(0, rs.fieldIndex("Menge")).toInt(), 449);
    EXPECT_EQ(rs.AbsolutePosition(), 5);
    EXPECT_EQ(rs.value("Menge").toInt(), 444);
    EXPECT_EQ(errorOf([&] { rs.valueAt(450, 0); }), jet::kNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.valueAt(0, 99); }), jet::kItemNotFound);
}
