#pragma once
#include "build_paths.h"
#include "platform/Cp1252.h"
#include "platform/JetTypes.h"
#include "printing/ListExportDialog.h"
#include "printing/export_file.h"
#include "shell/ListWindow.h"
#include "shell/shell_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

// A program database in a scratch folder, with what the export tests need around it: a file's
// bytes, a golden file, a day serial, and an export run to its message.
class ExportFixture : public DatabaseTest {
protected:
    void TearDown() override
    {
        Printing::MakeExportTarget = &MakeSavedFileTarget;
        DatabaseTest::TearDown();
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }
    static QByteArray golden(const QString& name)
    {
        return bytesOf(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/printing/golden/") + name);
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static double at(int day, int month, int year, int hour = 0, int minute = 0, int second = 0)
    {
        return jet::toSerial(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC));
    }

    // "&Erzeugen" into `path` with the separator entry `separator`; the message that follows
    // must contain `expected`.
    static void create(ExportDialog& dialog, const QString& path, const QString& separator, const QString& expected)
    {
        dialog.txtDatei->setText(path);
        dialog.lstTrennzeichen->setCurrentText(separator);
        ScriptedPrompt prompt;
        prompt.ok(expected);
        dialog.btnErzeugen->click();
    }
    // The captions of the ticked boxes.
    static QStringList ticked(const ListExportDialog& dialog)
    {
        QStringList out;
        for (int n = 1; n <= dialog.FieldCount; ++n)
            if (dialog.chkFeld[size_t(n)]->isChecked())
                out << dialog.chkFeld[size_t(n)]->text();
        return out;
    }
};

// An export target on disk that refuses the n-th block written (a full disk), or denies
// access at opening (a file another program holds).
class FailingTarget : public ExportTarget {
public:
    FailingTarget(int failingWrite, bool deniedAtOpen) : failingWrite_(failingWrite), deniedAtOpen_(deniedAtOpen) {}
    bool open(const QString& path) override { return !deniedAtOpen_ && real_->open(path); }
    bool write(const QByteArray& bytes) override
    {
        if (++writes_ == failingWrite_)
            return false;
        return real_->write(bytes);
    }
    bool commit() override { return real_->commit(); }
    bool denied() const override { return deniedAtOpen_; }
    QString errorText() const override
    {
        return deniedAtOpen_ ? QStringLiteral("Permission denied") : QStringLiteral("No space left on device");
    }

private:
    std::unique_ptr<ExportTarget> real_ = MakeSavedFileTarget();
    int failingWrite_;
    bool deniedAtOpen_;
    int writes_ = 0;
};
