#pragma once
#include "platform/JetTypes.h"
#include "reports/report_model.h"
#include "reports/report_query.h"
#include "shell/conversions.h"
#include "support/TestDatabase.h"

#include <QStringList>

// A fresh database with fuellings written field by field, and the report grid over them.
// the INI section the report windows keep their settings in
inline const QString Q = QStringLiteral("Quorvel");

// A fresh database whose fuellings have the user columns a derived fixture names, each named
// as it stands, whatever SQL it looks like: first the number columns (DOUBLE), then the texts.
class FuellingColumnsTest : public DatabaseTest {
protected:
    explicit FuellingColumnsTest(QStringList columns, QStringList numberColumns = {})
        : columns_(std::move(columns)), numberColumns_(std::move(numberColumns))
    {
    }
    void SetUp() override
    {
        DatabaseTest::SetUp();
        for (const QString& name : numberColumns_)
            exec("ALTER TABLE Tankdaten ADD COLUMN " + jet::quoteName(name) + " DOUBLE");
        for (const QString& name : columns_)
            exec("ALTER TABLE Tankdaten ADD COLUMN " + jet::quoteName(name) + " TEXT");
    }

private:
    QStringList columns_;
    QStringList numberColumns_;
};

class ReportTest : public DatabaseTest {
protected:
    // A fuelling on day `day` of March 2024 (hours apart, so the unique date and vehicle
    // index never trips); the other fields keep the schema's defaults.
    qint64 fuelling(Fields fields)
    {
        fields.push_back({"Datum", DateSerial(2024, 3, 1) + double(++count_) / 24.0});
        return addFuelling(fields);
    }

    Reports::ReportLoadResult load(const QStringList& shown, const QString& group, const QString& sub,
                                   bool marker = false, const QString& where = {})
    {
        Reports::ReportLoadRequest request;
        request.sql = Reports::BuildReportSql({}, where, Reports::SortOrderFor(group, sub));
        request.layoutOrder = group;
        request.subLayoutOrder = sub;
        request.shownFields = shown;
        request.groupMarker = marker;
        return grid.Load(Shell::MainDatabase, request);
    }

    QStringList markers() const
    {
        QStringList m;
        for (int r = 0; r < grid.rowCount(); ++r)
            m << grid.marker(r);
        return m;
    }
    // The texts of one column, top to bottom.
    QStringList column(int c) const
    {
        QStringList t;
        for (int r = 0; r < grid.rowCount(); ++r)
            t << grid.cellText(r, c);
        return t;
    }
    int columnOf(const QString& header) const
    {
        for (int c = 1; c <= grid.nrColumn(); ++c)
            if (grid.headerText(c) == header)
                return c;
        return -1;
    }
    QStringList column(const QString& header) const { return column(columnOf(header)); }

    Reports::ReportGridModel grid;
    int count_ = 0;
};
