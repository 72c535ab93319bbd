// A list over a recordset opened in steps: the view gets the rows keyed at opening at once
// and the others as the event loop turns, and hears once that all are there.
#include "platform/JetDatabase.h"
#include "shell/list_model.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(ListModelInSteps, ShowsTheFirstRowsAtOnceAndTheRestAsTheLoopTurns)
{
    TempDir dir;
    jet::Database db = jet::Database::create(dir.file("q.mdb"));
    db.CreateTable("Tankdaten", {{"Nr", jet::FieldType::Counter}, {"Menge", jet::FieldType::Long}});
    db.BeginTrans();
    for (int i = 0; i < 450; ++i)
        db.Execute("INSERT INTO Tankdaten (Menge) VALUES (?)", {i});
    db.CommitTrans();

    ListModel model;
    model.setColumns({ListColumn{"Menge", "Menge"}});
    QSignalSpy complete(&model, &ListModel::keysComplete);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setRecordset(db.OpenRecordsetInSteps("SELECT * FROM Tankdaten ORDER BY Menge DESC", 100));
    // the rows asked for and the rest of the first page of values
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_EQ(model.data(model.index(199, 0), Qt::DisplayRole).toString(), "250");
    EXPECT_EQ(complete.count(), 0);

    for (int turn = 0; turn < 100 && complete.count() == 0; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(complete.count(), 1);
    EXPECT_EQ(model.rowCount(), 450);
    ASSERT_GE(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 200);    // the new rows follow those shown
    EXPECT_EQ(inserted.last().at(2).toInt(), 449);
    EXPECT_EQ(model.data(model.index(449, 0), Qt::DisplayRole).toString(), "0");

    // a move that keys everything at once is told to the view when it asks
    model.setRecordset(db.OpenRecordsetInSteps("SELECT * FROM Tankdaten ORDER BY Menge", 100));
    model.recordset().MoveLast();
    EXPECT_EQ(model.rowCount(), 200);   // the view has not heard yet
    model.ShowKeyedRows();
    EXPECT_EQ(model.rowCount(), 450);
    EXPECT_EQ(complete.count(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(complete.count(), 2);

    // a window that paints first: nothing more is keyed until it says so
    model.setKeyingDeferred(true);
    model.setRecordset(db.OpenRecordsetInSteps("SELECT * FROM Tankdaten ORDER BY Menge", 100));
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_EQ(complete.count(), 2);
    model.StartKeying();
    for (int turn = 0; turn < 100 && complete.count() == 2; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(complete.count(), 3);
    EXPECT_EQ(model.rowCount(), 450);
}
