#include "platform/JetDatabase.h"
#include "support/TempDir.h"

#include <array>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <map>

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

    // The numbers of a recordset's rows from its current row to its end.
    static std::vector<qint64> numbersFrom(jet::Recordset& rs)
    {
        std::vector<qint64> numbers;
        for (; !rs.IsEOF(); rs.MoveNext())
            numbers.push_back(rs.value("Nr").toLongLong());
        return numbers;
    }
    // The numbers of a query's rows, read whole at opening.
    std::vector<qint64> numbersOf(const QString& sql)
    {
        jet::Recordset whole = db.OpenRecordset(sql);
        return numbersFrom(whole);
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

// Every row read by page, whether its page is read by one range of row ids (rows in or near
// key order) or by a list of them (rows far apart), and whether rows at the ends of a page were
// deleted meanwhile: the values of its own row, a repeated text shared from the row before.
TEST_F(JetRecordset, PagesReadByRangeOrByListHoldTheirOwnRows)
{
    struct Case {
        const char* sql;
        std::vector<int> deleted;   // Nr deleted after the keys were read
    };
    const Case cases[] = {
        {"SELECT * FROM Tankdaten ORDER BY Nr", {201, 400, 2000}},
        {"SELECT * FROM Tankdaten ORDER BY Nr DESC", {1, 250}},
        {"SELECT * FROM Tankdaten WHERE Nr % 7 = 0 ORDER BY Nr", {7, 1799}},   // far apart: a list
        {"SELECT * FROM Tankdaten ORDER BY Fahrzeug, Menge", {3, 449}},
    };
    for (const Case& c : cases) {
        db.Execute("DELETE FROM Tankdaten");
        db.BeginTrans();
        // the rows read later reuse the room of rows read before: a field's type changes from
        // row to row (whole number, fraction, Null; date, Null)
        const auto menge = [](int i) { return i % 11 == 0 ? QVariant() : i % 2 ? QVariant(i + 0.25) : QVariant(i); };
        const auto datum = [](int i) { return i % 13 == 0 ? QVariant() : QVariant(45000 + i + (i % 2 ? 0.5 : 0)); };
        for (int i = 0; i < 2000; ++i)
            db.Execute("INSERT INTO Tankdaten (Nr, Datum, Fahrzeug, Menge) VALUES (?, ?, ?, ?)",
                       {i + 1, datum(i), i == 4 ? QVariant(QString("")) : i == 5 ? QVariant() : QVariant(QString(i > 300 ? "Ä" : "F%1").arg(i % 3)), menge(i)});
        db.CommitTrans();
        std::vector<qint64> whole;   // the rows' order, read apart
        for (jet::Recordset all = db.OpenRecordset(c.sql); !all.IsEOF(); all.MoveNext())
            whole.push_back(all.bookmark());
        std::map<qint64, std::array<QVariant, 3>> truth;   // Nr: Menge, Fahrzeug, Datum as stored
        for (jet::Recordset all = db.OpenRecordset("SELECT Nr, Menge, Fahrzeug, Datum FROM Tankdaten"); !all.IsEOF(); all.MoveNext())
            truth[all.value(0).toLongLong()] = {all.value(1), all.value(2), all.value(3)};
        int expectedNull = 0;
        for (int d : c.deleted) {
            const auto it = std::find(whole.begin(), whole.end(), d);
            expectedNull += it != whole.end() && it - whole.begin() >= 200 ? 1 : 0;
        }
        ASSERT_GT(expectedNull, 0) << c.sql;

        jet::Recordset rs = db.OpenRecordset(c.sql);   // reads its first page with the query
        const int count = rs.RecordCount();
        ASSERT_EQ(count, int(whole.size()));
        for (int d : c.deleted)
            db.Execute("DELETE FROM Tankdaten WHERE Nr = ?", {d});
        const int nr = rs.fieldIndex("Nr"), mengeAt = rs.fieldIndex("Menge"), fahrzeug = rs.fieldIndex("Fahrzeug"),
                  datumAt = rs.fieldIndex("Datum");
        int nullRows = 0;
        for (int at = 200; at < count; ++at) {
            const QVariant* row = rs.rowAt(at);
            if (row[nr].isNull()) {
                ++nullRows;
                EXPECT_NE(std::find(c.deleted.begin(), c.deleted.end(), int(whole[size_t(at)])), c.deleted.end()) << at;
                continue;
            }
            EXPECT_EQ(row[nr].toLongLong(), whole[size_t(at)]) << c.sql << " " << at;
            const std::array<QVariant, 3>& stored = truth.at(row[nr].toLongLong());
            for (const auto& [field, value] : {std::pair{mengeAt, stored[0]}, {fahrzeug, stored[1]}, {datumAt, stored[2]}}) {
                EXPECT_EQ(row[field], value) << c.sql << " " << at << " field " << field;
                EXPECT_EQ(row[field].typeId(), value.typeId()) << c.sql << " " << at << " field " << field;
                EXPECT_EQ(row[field].isNull(), value.isNull()) << c.sql << " " << at << " field " << field;
            }
        }
        EXPECT_EQ(nullRows, expectedNull) << c.sql;
    }
}

// Rows read before a delete keep their values at their new places, on the page of the
// deleted row and on a later page.
TEST_F(JetRecordset, ADeleteMovesTheRowsReadAfterItUpOnePlace)
{
    jet::Recordset rs = db.OpenRecordset("SELECT * FROM Tankdaten ORDER BY Menge");
    const int menge = rs.fieldIndex("Menge");
    EXPECT_EQ(rs.valueAt(250, menge).toInt(), 250);   // reads the second page
    rs.setAbsolutePosition(100);
    rs.Delete();
    // what is shown now comes from the pages read before
    db.Execute("UPDATE Tankdaten SET Menge = -1");
    EXPECT_EQ(rs.valueAt(99, menge).toInt(), 99);
    EXPECT_EQ(rs.valueAt(100, menge).toInt(), 101);
    EXPECT_EQ(rs.valueAt(199, menge).toInt(), 200);
    EXPECT_EQ(rs.valueAt(249, menge).toInt(), 250);
    EXPECT_EQ(rs.valueAt(420, menge).toInt(), -1);   // a page not read before
    EXPECT_EQ(rs.RecordCount(), 449);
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

// A recordset opened in steps: the same rows in the same order as one opened whole, keyed
// as far as each call needs.
TEST_F(JetRecordset, InStepsKeysAsFarAsEachCallNeeds)
{
    const QString sql = "SELECT Tankdaten.* FROM Tankdaten WHERE Menge >= 10 ORDER BY Fahrzeug DESC, Datum";
    std::vector<qint64> whole;
    jet::Recordset all = db.OpenRecordset(sql);
    for (; !all.IsEOF(); all.MoveNext())
        whole.push_back(all.bookmark());
    ASSERT_EQ(whole.size(), 440u);

    jet::Recordset rs = db.OpenRecordsetInSteps(sql, 100);
    EXPECT_TRUE(rs.updatable());
    // the first rows asked for, and the first page of values that comes with the query
    EXPECT_EQ(rs.KeyedCount(), 200);
    EXPECT_FALSE(rs.KeysComplete());
    EXPECT_EQ(rs.valueAt(250, 0).toLongLong(), whole[250]);   // keys as far as the row
    EXPECT_EQ(rs.KeyedCount(), 400);                          // ... and its page
    EXPECT_FALSE(rs.KeyMore(30));
    EXPECT_EQ(rs.KeyedCount(), 430);
    std::vector<qint64> stepped;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
        stepped.push_back(rs.bookmark());
    EXPECT_EQ(stepped, whole);
    EXPECT_TRUE(rs.KeysComplete());

    // each of these keys the whole query first
    const std::vector<std::pair<const char*, std::function<void(jet::Recordset&)>>> wholeCalls{
        {"RecordCount", [](jet::Recordset& r) { EXPECT_EQ(r.RecordCount(), 440); }},
        {"MoveLast", [&](jet::Recordset& r) { r.MoveLast(); EXPECT_EQ(r.bookmark(), whole.back()); }},
        {"setBookmark", [&](jet::Recordset& r) { r.setBookmark(whole[439]); EXPECT_EQ(r.AbsolutePosition(), 439); }},
        {"FindLast", [&](jet::Recordset& r) {
             EXPECT_TRUE(r.FindLast([](const jet::Recordset&) { return true; }));
             EXPECT_EQ(r.bookmark(), whole[439]);
         }},
    };
    for (const auto& [name, call] : wholeCalls) {
        SCOPED_TRACE(name);
        jet::Recordset r = db.OpenRecordsetInSteps(sql, 50);
        ASSERT_FALSE(r.KeysComplete());
        call(r);
        EXPECT_TRUE(r.KeysComplete());
        EXPECT_EQ(r.KeyedCount(), 440);
    }

    // a query that has no row and one without an order of its own are keyed whole at once
    jet::Recordset none = db.OpenRecordsetInSteps("SELECT * FROM Tankdaten WHERE Menge < 0 ORDER BY Nr", 10);
    EXPECT_TRUE(none.IsEOF());
    EXPECT_TRUE(none.IsBOF());
    EXPECT_TRUE(none.KeysComplete());
    jet::Recordset unordered = db.OpenRecordsetInSteps("SELECT * FROM Tankdaten", 10);
    EXPECT_TRUE(unordered.KeysComplete());
    EXPECT_EQ(unordered.KeyedCount(), 450);
}

// Ordered by the row id with a condition an index answers: the row ids are sorted at opening,
// in the order SQLite would have given, whichever way the index runs.
TEST_F(JetRecordset, InStepsARowIdOrderOverAnIndexedRangeIsKeyedAtOnce)
{
    db.Execute("UPDATE Tankdaten SET Datum = 46000 - Nr");   // the index runs against the row ids
    for (const QString sql : {"SELECT Tankdaten.* FROM Tankdaten WHERE Datum >= 45600 AND Datum < 45900 "
                              "ORDER BY Tankdaten.Nr, Tankdaten.Datum",
                              "SELECT * FROM Tankdaten WHERE Datum >= 45600 AND Datum < 45900 ORDER BY Nr DESC, Datum DESC",
                              "SELECT * FROM Tankdaten WHERE Datum >= 45600 AND Datum < 45900 AND Menge > 200 ORDER BY [Nr] ASC"}) {
        SCOPED_TRACE(sql.toStdString());
        std::vector<qint64> whole;
        jet::Recordset all = db.OpenRecordset(sql);
        for (; !all.IsEOF(); all.MoveNext())
            whole.push_back(all.bookmark());
        ASSERT_GT(whole.size(), 50u);
        ASSERT_NE(whole.front(), whole.back());

        jet::Recordset rs = db.OpenRecordsetInSteps(sql, 10);
        EXPECT_TRUE(rs.KeysComplete());
        EXPECT_EQ(rs.KeyedCount(), int(whole.size()));
        EXPECT_TRUE(rs.updatable());
        std::vector<qint64> keyed;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            keyed.push_back(rs.bookmark());
        EXPECT_EQ(keyed, whole);
        rs.MoveFirst();
        EXPECT_EQ(rs.value("Nr").toLongLong(), whole.front());
    }
    // a first term that is not the row id keeps the query's own order, keyed in steps
    jet::Recordset byDate = db.OpenRecordsetInSteps(
        "SELECT * FROM Tankdaten WHERE Datum >= 45600 AND Datum < 45900 ORDER BY Menge, Nr", 10);
    EXPECT_FALSE(byDate.KeysComplete());
}

// A write on the database, through the recordset or beside it, first keys the recordsets
// still being keyed: they hold the rows of the moment they were opened.
TEST_F(JetRecordset, InStepsAWriteKeysTheRestFirst)
{
    const QString sql = "SELECT * FROM Tankdaten ORDER BY Datum";
    struct Write {
        const char* name;
        int added;   // rows the write adds to the recordset
        std::function<void(jet::Recordset&)> run;
    };
    const std::vector<Write> writes{
        {"Execute", 0, [this](jet::Recordset&) { db.Execute("DELETE FROM Tankdaten WHERE Menge >= 300"); }},
        {"Rollback", 0, [this](jet::Recordset&) {
             db.BeginTrans();
             db.Execute("DELETE FROM Tankdaten WHERE Menge >= 100");
             db.Rollback();
         }},
        {"AddNew", 1, [](jet::Recordset& r) {
             r.AddNew();
             r.setValue("Datum", 50000);
             r.setValue("Fahrzeug", "F9");
             r.Update();
         }},
        {"Delete", -1, [](jet::Recordset& r) { r.Delete(); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        const int before = db.scalar("SELECT count(*) FROM Tankdaten").toInt();
        jet::Recordset rs = db.OpenRecordsetInSteps(sql, 20);
        ASSERT_FALSE(rs.KeysComplete());
        w.run(rs);
        EXPECT_TRUE(rs.KeysComplete());
        EXPECT_EQ(rs.KeyedCount(), before + w.added);
    }
    // 300 rows are left (Menge 1 to 299 and the one added last); a recordset opened before
    // a delete holds the deleted rows, and shows those of pages not read yet as Null
    jet::Recordset rs = db.OpenRecordsetInSteps(sql, 20);
    db.Execute("DELETE FROM Tankdaten WHERE Menge > 250");
    EXPECT_EQ(rs.RecordCount(), 300);
    EXPECT_TRUE(rs.valueAt(260, rs.fieldIndex("Menge")).isNull());
    EXPECT_EQ(rs.valueAt(210, rs.fieldIndex("Menge")).toInt(), 211);
    EXPECT_EQ(rs.valueAt(0, rs.fieldIndex("Menge")).toInt(), 1);   // the first page came with the query
}

// A list of many thousands of rows, in the order of an index, sorted by row id and keyed in
// steps: every row at its place, deletes anywhere in it, bookmarks of rows after a delete.
TEST_F(JetRecordset, AListOfThousandsOfRowsKeepsItsOrderThroughDeletes)
{
    db.BeginTrans();
    for (int i = 450; i < 12000; ++i)
        db.Execute("INSERT INTO Tankdaten (Datum, Fahrzeug, Menge) VALUES (?, ?, ?)", {45000 + i, QString("F%1").arg(i % 7), i});
    db.CommitTrans();
    // the dates run against the row ids, so the date index hands them over backwards
    db.Execute("UPDATE Tankdaten SET Datum = 100000 - Nr");
    const QStringList queries{
        "SELECT * FROM Tankdaten WHERE Datum >= 88100 AND Datum < 99000 ORDER BY Nr",          // sorted row ids
        "SELECT * FROM Tankdaten WHERE Datum >= 88100 AND Datum < 99000 ORDER BY Nr DESC",
        "SELECT * FROM Tankdaten WHERE Datum >= 88100 AND Datum < 99000 ORDER BY Fahrzeug, Datum",   // keyed in steps
        "SELECT * FROM Tankdaten ORDER BY Nr"};
    for (const QString& sql : queries) {
        SCOPED_TRACE(sql.toStdString());
        std::vector<qint64> expected = numbersOf(sql);
        ASSERT_GT(expected.size(), 10000u);

        jet::Recordset rs = db.OpenRecordsetInSteps(sql, 10);
        const int nr = rs.fieldIndex("Nr");
        ASSERT_EQ(rs.RecordCount(), int(expected.size()));
        for (size_t i = 0; i < expected.size(); i += 97)
            ASSERT_EQ(rs.valueAt(int(i), nr).toLongLong(), expected[i]) << "at " << i;
        EXPECT_EQ(rs.valueAt(int(expected.size()) - 1, nr).toLongLong(), expected.back());

        // deletes in the first rows, in the middle and at the end
        for (const int place : {0, 5000, int(expected.size()) / 2, -1}) {
            const size_t at = place < 0 ? expected.size() - 1 : size_t(place);
            rs.setAbsolutePosition(int(at));
            ASSERT_EQ(rs.value("Nr").toLongLong(), expected[at]);
            rs.Delete();
            expected.erase(expected.begin() + qsizetype(at));
        }
        EXPECT_EQ(rs.RecordCount(), int(expected.size()));
        // a bookmark after the deleted rows finds its row one or more places further up
        const qint64 late = expected[expected.size() - 10];
        rs.setBookmark(late);
        EXPECT_EQ(rs.AbsolutePosition(), int(expected.size()) - 10);
        EXPECT_EQ(rs.value("Nr").toLongLong(), late);
        rs.MoveFirst();
        EXPECT_EQ(numbersFrom(rs), expected);
    }
}

// The rows of a date range by number, where the range holds no row or a single one.
TEST_F(JetRecordset, ARowIdOrderOverAnEmptyOrOneRowRange)
{
    db.Execute("UPDATE Tankdaten SET Datum = 46000 - Nr");
    jet::Recordset none = db.OpenRecordsetInSteps("SELECT * FROM Tankdaten WHERE Datum >= 47000 AND Datum < 48000 ORDER BY Nr", 10);
    EXPECT_TRUE(none.KeysComplete());
    EXPECT_EQ(none.RecordCount(), 0);
    EXPECT_TRUE(none.IsEOF());
    EXPECT_TRUE(none.IsBOF());
    EXPECT_EQ(errorOf([&] { none.valueAt(0, 0); }), jet::kNoCurrentRecord);

    // Datum 45990 is row 10 alone
    jet::Recordset one = db.OpenRecordsetInSteps("SELECT * FROM Tankdaten WHERE Datum >= 45990 AND Datum < 45991 ORDER BY Nr DESC", 10);
    ASSERT_EQ(one.RecordCount(), 1);
    EXPECT_EQ(one.value("Nr").toInt(), 10);
    EXPECT_EQ(one.bookmark(), 10);
    one.Delete();
    EXPECT_EQ(one.RecordCount(), 0);
    EXPECT_TRUE(one.IsEOF());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Tankdaten WHERE Nr = 10").toInt(), 0);
    // a row added afterwards follows the empty list
    one.AddNew();
    one.setValue("Datum", 45990.5);
    one.setValue("Fahrzeug", "NEU");
    one.Update();
    EXPECT_EQ(one.RecordCount(), 1);
    one.MoveFirst();
    EXPECT_EQ(one.value("Fahrzeug").toString(), "NEU");
}

// A date range listed by number through the number block index: the first rows come after one
// block of numbers, and the whole list is the one a plain query gives.
TEST_F(JetRecordset, ARangeByNumberIsReadBlockByBlockOfNumbers)
{
    db.CreateNumberBlockIndex("Tankdaten", "Datum");
    db.CreateNumberBlockIndex("Tankdaten", "Datum");   // already there: nothing happens
    db.BeginTrans();
    // numbers over five blocks, dates scattered against them
    for (int k = 0; k < 3000; ++k)
        db.Execute("INSERT INTO Tankdaten (Nr, Datum, Fahrzeug, Menge) VALUES (?, ?, ?, ?)",
                   {1000 + k * 97, 50000 + (k * 7919) % 3001, QString("F%1").arg(k % 5), k});
    db.CommitTrans();
    for (const jet::IndexDef& ix : db.tableDef("Tankdaten").indexes)
        EXPECT_FALSE(ix.fields.contains(QString())) << ix.name.toStdString();

    const QStringList queries{
        "SELECT * FROM Tankdaten WHERE Datum >= 50500 AND Datum < 52500 ORDER BY Nr",
        "SELECT * FROM Tankdaten WHERE Datum >= 50500 AND Datum < 52500 ORDER BY Tankdaten.Nr DESC",
        "SELECT * FROM Tankdaten WHERE Datum BETWEEN 45010 AND 50100 ORDER BY Nr",   // the first block and the next
        "SELECT * FROM Tankdaten WHERE Fahrzeug = 'F1' ORDER BY Nr"};               // no range: read as before
    for (const QString& sql : queries) {
        SCOPED_TRACE(sql.toStdString());
        std::vector<qint64> expected = numbersOf(sql);
        ASSERT_GT(expected.size(), 100u);

        jet::Recordset rs = db.OpenRecordsetInSteps(sql, 10);
        if (!sql.contains("Fahrzeug")) {
            EXPECT_FALSE(rs.KeysComplete());
            EXPECT_LT(rs.KeyedCount(), int(expected.size()) / 2);
        }
        EXPECT_EQ(rs.value("Nr").toLongLong(), expected.front());
        EXPECT_EQ(numbersFrom(rs), expected);
        EXPECT_TRUE(rs.KeysComplete());

        // a delete in the middle, then a bookmark behind it
        jet::Recordset edited = db.OpenRecordsetInSteps(sql, 10);
        edited.setAbsolutePosition(int(expected.size()) / 2);
        ASSERT_EQ(edited.value("Nr").toLongLong(), expected[expected.size() / 2]);
        edited.Delete();
        expected.erase(expected.begin() + qsizetype(expected.size() / 2));
        edited.setBookmark(expected.back());
        EXPECT_EQ(edited.AbsolutePosition(), int(expected.size()) - 1);
        EXPECT_EQ(edited.RecordCount(), int(expected.size()));
    }

    jet::Database plain = jet::Database::create(dir.file("ohne.mdb"));
    plain.CreateTable("Status", {{"Status", jet::FieldType::Text, 12}});
    EXPECT_EQ(errorOf([&] { plain.CreateNumberBlockIndex("Status", "Status"); }), jet::kGenericError);
}

// Numbers at the limits of their type, on either side of zero and of a block's edge, in both
// directions.
TEST_F(JetRecordset, NumberBlocksReachTheLimitsOfTheCounter)
{
    db.CreateNumberBlockIndex("Tankdaten", "Datum");
    constexpr qint64 lowest = std::numeric_limits<qint64>::min(), highest = std::numeric_limits<qint64>::max();
    const std::vector<qint64> numbers{lowest, lowest + 1, -65537, -65536, -1, 0, 65535, 65536, highest - 1, highest};
    for (const qint64 nr : numbers)
        db.Execute("INSERT INTO Tankdaten (Nr, Datum, Fahrzeug) VALUES (?, ?, ?)", {nr, 60000.5, QString::number(nr)});
    for (const bool descending : {false, true}) {
        const QString sql = QString("SELECT Nr FROM Tankdaten WHERE Datum >= 60000 AND Datum < 60001 ORDER BY Nr%1")
                                .arg(descending ? " DESC" : "");
        jet::Recordset rs = db.OpenRecordsetInSteps(sql, 1);
        std::vector<qint64> expected = numbers;
        if (descending)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(numbersFrom(rs), expected);
    }
}

// A list keyed in steps reads one state of the database to its end: a fuelling another copy
// of the program books meanwhile shows when the list is opened again.
TEST_F(JetRecordset, ARangeByNumberReadsOneStateOfTheDatabase)
{
    db.CreateNumberBlockIndex("Tankdaten", "Datum");
    db.BeginTrans();   // more rows in the first block than the first pages read
    for (int nr = 1000; nr < 4000; ++nr)
        db.Execute("INSERT INTO Tankdaten (Nr, Datum, Fahrzeug) VALUES (?, 45100.5, ?)", {nr, QString::number(nr)});
    db.CommitTrans();
    for (const int nr : {70000, 140000})
        db.Execute("INSERT INTO Tankdaten (Nr, Datum, Fahrzeug) VALUES (?, 45100.5, ?)", {nr, QString::number(nr)});
    const QString sql = "SELECT * FROM Tankdaten WHERE Datum >= 45100 AND Datum < 45200 ORDER BY Nr";
    jet::Recordset rs = db.OpenRecordsetInSteps(sql, 1);
    ASSERT_FALSE(rs.KeysComplete());

    jet::Database other = jet::Database::open(dir.file("q.mdb"));
    other.Execute("INSERT INTO Tankdaten (Nr, Datum, Fahrzeug) VALUES (200000, 45150.5, 'I')");
    const std::vector<qint64> read = numbersFrom(rs);
    std::vector<qint64> before;
    for (int nr = 101; nr <= 200; ++nr)
        before.push_back(nr);
    for (int nr = 1000; nr < 4000; ++nr)
        before.push_back(nr);
    before.push_back(70000);
    before.push_back(140000);
    EXPECT_EQ(read, before);

    std::vector<qint64> after = before;
    after.push_back(200000);
    jet::Recordset again = db.OpenRecordsetInSteps(sql, 1);
    EXPECT_EQ(numbersFrom(again), after);
}
