#include "print_fixture.h"
#include "invoices/document_files.h"
#include "platform/TextControl.h"
#include "support/KeptFiles.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QIODevice>
#include <QPushButton>
#include <deque>
#include <gtest/gtest.h>
#include <sys/stat.h>

using Invoices::DocumentFileMode;

namespace {

// Answers the document window's file dialogs from a queue (an empty answer is a cancel) and
// records what each was shown with. A dialog with no answer queued, or an answer left over,
// fails the test.
class ScriptedFileDialog {
public:
    ScriptedFileDialog()
    {
        Invoices::SetDocumentFileDialog([this](QWidget*, DocumentFileMode mode, const QString& initial) {
            shown.push_back({mode, initial});
            if (answers_.empty()) {
                ADD_FAILURE() << "unexpected file dialog";
                return QString();
            }
            QString a = answers_.front();
            answers_.pop_front();
            return a;
        });
    }
    ~ScriptedFileDialog()
    {
        Invoices::SetDocumentFileDialog({});
        EXPECT_TRUE(answers_.empty()) << "a file dialog never came";
    }
    ScriptedFileDialog& answer(const QString& path)
    {
        answers_.push_back(path);
        return *this;
    }
    struct Shown {
        DocumentFileMode mode;
        QString initial;
    };
    std::vector<Shown> shown;

private:
    std::deque<QString> answers_;
};

class DocumentFiles : public DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        handOver("");
        writeTemplate("Vorlage %Name%\\par ");
        writeFile(other(), rtf("Andere Vorlage\\par "));
    }
    void TearDown() override
    {
        TextControl::setFileWriter({});
        DocumentWindowFixture::TearDown();
    }
    QString other() const { return dir.path() + "/andere.rtf"; }
    QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
    }
    QString storedTemplate() { return ReadIniValue(Q, "RFilename", QString()); }
    static QString text(frmRDruck& w) { return w.edtTX->DocumentText().trimmed(); }
    static void edit(frmRDruck& w)
    {
        w.edtTX->setSelectionStart(0);
        w.edtTX->setSelectedText("Neu ");
        w.DataChanged = true;
    }
};

TEST_F(DocumentFiles, NewAsksFirstAndSavesChangesWhenWanted)
{
    using A = Prompt::Answer;
    const struct {
        const char* what;
        bool changed;
        std::vector<A> answers; // "Initialisieren Weiter?", then "Daten wurden geändert. Sichern?"
        QString saveTo;         // the save dialog's answer; empty: cancelled
        bool emptied;
    } cases[] = {
        {"not wanted", false, {A::No}, {}, false},
        {"unchanged", false, {A::Yes}, {}, true},
        {"changes dropped", true, {A::Yes, A::No}, {}, true},
        {"save cancelled", true, {A::Yes, A::Yes}, QString(), false},
        {"saved first", true, {A::Yes, A::Yes}, "gesichert.rtf", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = open();
        if (c.changed)
            edit(*w);
        const QString before = text(*w);
        ScriptedPrompt prompt;
        prompt.answer(c.answers[0], "Initialisieren Weiter?");
        if (c.answers.size() > 1)
            prompt.answer(c.answers[1], "Daten wurden geändert. Sichern?");
        const bool saveAsked = c.answers.size() > 1 && c.answers[1] == A::Yes;
        ScriptedFileDialog files;
        if (saveAsked)
            files.answer(c.saveTo.isEmpty() ? QString() : dir.path() + "/" + c.saveTo);
        w->mnuNew->trigger();
        ASSERT_FALSE(prompt.shown().empty());
        EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Question);
        if (c.emptied) {
            EXPECT_EQ(text(*w), "");
            EXPECT_EQ(w->TemplateFileName(), "");
            EXPECT_FALSE(w->DataChanged);
        } else {
            EXPECT_EQ(text(*w), before);
            EXPECT_EQ(w->TemplateFileName(), templatePath());
        }
        if (!c.saveTo.isEmpty()) {
            EXPECT_EQ(storedTemplate(), dir.path() + "/" + c.saveTo);
            EXPECT_TRUE(bytes(dir.path() + "/" + c.saveTo).contains("Neu Vorlage"));
            WriteIniValue(Q, "RFilename", templatePath());
        } else {
            EXPECT_EQ(storedTemplate(), templatePath()); // emptying the document leaves the key
        }
    }
}

TEST_F(DocumentFiles, OpenShowsTheFileUnmerged)
{
    {   // cancelled: nothing changes
        auto w = open();
        edit(*w);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, "Daten wurden geändert. Sichern?");
        ScriptedFileDialog files;
        files.answer(QString());
        w->mnuOpen->trigger();
        ASSERT_EQ(files.shown.size(), 1u);
        EXPECT_EQ(files.shown[0].mode, DocumentFileMode::Open);
        EXPECT_EQ(files.shown[0].initial, templatePath());
        EXPECT_EQ(text(*w), "Neu Vorlage %Name%");
        EXPECT_EQ(w->TemplateFileName(), templatePath());
        EXPECT_TRUE(w->DataChanged);
    }
    {   // changes kept when their save was cancelled: no open dialog
        auto w = open();
        edit(*w);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Daten wurden geändert. Sichern?");
        ScriptedFileDialog files;
        files.answer(QString());
        w->mnuOpen->trigger();
        ASSERT_EQ(files.shown.size(), 1u);
        EXPECT_EQ(files.shown[0].mode, DocumentFileMode::Save);
        EXPECT_EQ(text(*w), "Neu Vorlage %Name%");
    }
    {   // a file opened while an invoice is shown: as it is, and the stored template stays
        threeInvoices();
        auto w = open();
        w->btnFirst->click();
        ASSERT_EQ(text(*w).section('\n', 0, 0), "Vorlage Ahrens");
        ScriptedFileDialog files;
        files.answer(other());
        w->mnuOpen->trigger();
        EXPECT_EQ(text(*w), "Andere Vorlage");
        EXPECT_EQ(w->TemplateFileName(), other());
        EXPECT_FALSE(w->DataChanged);
        EXPECT_FALSE(w->findChild<QPushButton*>("btnUndo")->isEnabled());
        EXPECT_EQ(storedTemplate(), templatePath());
        // moving on merges the file opened
        w->btnNext->click();
        EXPECT_EQ(text(*w), "Andere Vorlage");
        // the move merged an invoice again: saving asks first
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, "Angezeigte Rechnung als neue Vorlage speichern?");
        w->mnuSave->trigger();
        EXPECT_FALSE(w->DocumentSaved);
    }
}

TEST_F(DocumentFiles, SaveOverAnExistingFile)
{
    auto w = open();
    edit(*w);
    ScriptedFileDialog files;
    files.answer(other());
    w->mnuSave->trigger();
    EXPECT_EQ(files.shown[0].mode, DocumentFileMode::Save);
    EXPECT_EQ(files.shown[0].initial, templatePath());
    EXPECT_TRUE(w->DocumentSaved);
    EXPECT_FALSE(w->DataChanged);
    EXPECT_FALSE(w->SaveInProgress);
    EXPECT_EQ(w->TemplateFileName(), other());
    EXPECT_EQ(storedTemplate(), other());
    // what was written reads back as the document
    auto again = open();
    EXPECT_EQ(text(*again), "Neu Vorlage %Name%");

    // cancelled: neither the name nor the key change
    edit(*w);
    files.answer(QString());
    w->mnuSave->trigger();
    EXPECT_FALSE(w->DocumentSaved);
    EXPECT_TRUE(w->DataChanged);
    EXPECT_EQ(w->TemplateFileName(), other());
    EXPECT_EQ(storedTemplate(), other());
}

// A write that fails keeps the old template byte for byte, and the names pointing at it;
// "&Neu" then stops.
TEST_F(DocumentFiles, AFailedSaveKeepsTheOldTemplate)
{
    const QByteArray old = bytes(templatePath());
    auto w = open();
    edit(*w);
    int writes = 0;
    TextControl::setFileWriter([&](QIODevice& file, const QByteArray& data) {
        ++writes;
        file.write(data.left(10)); // the disk fills after ten bytes
        return false;
    });
    ScriptedFileDialog files;
    files.answer(templatePath());
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Speichern des Dokuments, Code: ");
    w->mnuSave->trigger();
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    EXPECT_EQ(bytes(templatePath()), old);
    EXPECT_FALSE(w->DocumentSaved);
    EXPECT_FALSE(w->SaveInProgress);
    EXPECT_TRUE(w->DataChanged);
    EXPECT_EQ(w->TemplateFileName(), templatePath());
    EXPECT_EQ(storedTemplate(), templatePath());

    // saving to another name that fails does not move the names either
    files.answer(other());
    prompt.ok("Fehler beim Speichern des Dokuments, Code: ");
    w->mnuSave->trigger();
    EXPECT_EQ(w->TemplateFileName(), templatePath());
    EXPECT_EQ(storedTemplate(), templatePath());

    prompt.answer(Prompt::Answer::Yes, "Initialisieren Weiter?")
        .answer(Prompt::Answer::Yes, "Daten wurden geändert. Sichern?")
        .ok("Fehler beim Speichern des Dokuments, Code: ");
    files.answer(templatePath());
    w->mnuNew->trigger();
    EXPECT_EQ(text(*w), "Neu Vorlage %Name%");
    EXPECT_EQ(bytes(templatePath()), old);
}

// A merged invoice is saved as the template only when the user says so.
TEST_F(DocumentFiles, SavingAMergedInvoiceAsksFirst)
{
    threeInvoices();
    auto w = open();
    w->btnFirst->click();
    ScriptedFileDialog files;
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, "Angezeigte Rechnung als neue Vorlage speichern?");
        w->mnuSave->trigger();
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Question);
        EXPECT_EQ(prompt.shown()[0].buttons, Prompt::Buttons::YesNo);
    }
    EXPECT_TRUE(files.shown.empty());
    EXPECT_FALSE(w->DocumentSaved);
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Angezeigte Rechnung als neue Vorlage speichern?");
        files.answer(other());
        w->mnuSave->trigger();
    }
    EXPECT_TRUE(w->DocumentSaved);
    EXPECT_TRUE(bytes(other()).contains("Vorlage Ahrens"));
    EXPECT_EQ(storedTemplate(), other());
    // after "&Neu" there is no invoice shown: no question
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Initialisieren Weiter?");
        w->mnuNew->trigger();
    }
    files.answer(templatePath());
    w->mnuSave->trigger();
    EXPECT_TRUE(w->DocumentSaved);
}

} // namespace

// The template every clerk's invoice run takes: saved anew, it is as open as the database,
// whatever the creation mask of the clerk who saves it; saved over a file, it keeps that
// file's look.
TEST_F(DocumentFiles, ASavedTemplateIsForEveryClerkOfTheDatabase)
{
    setLook(dbPath, 0660);
    auto w = open();
    ScriptedFileDialog files;
    const QString fresh = dir.path() + "/neu.rtf";
    setLook(other(), 0640);
    for (const QString& path : {fresh, other()}) {
        edit(*w);
        files.answer(path);
        const mode_t before = ::umask(022);
        w->mnuSave->trigger();
        ::umask(before);
        EXPECT_TRUE(w->DocumentSaved);
    }
    EXPECT_EQ(LookText(fresh).toStdString(), LookText(dbPath).toStdString());
    EXPECT_TRUE(LookText(other()).startsWith("0640 ")) << LookText(other()).toStdString();
}
