// The lists and the fuel report go to paper through the preview's print button and one print
// engine; a print that no queue took is told there, never passed over in silence.
#include "print_fixture.h"
#include "support/PdfPages.h"
#include "support/ScriptedPrompt.h"

#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class PrintQueue : public PrintFixture {};

TEST_F(PrintQueue, APrintNoQueueTookIsToldInThePreview)
{
    addFuellings(70);
    const struct {
        FakePrinters::Entry printer;
        const char* message; // empty: printed without a word
        int pages;           // drawn into the printer's file; -1: no file at all
    } cases[] = {
        {{"Abweisend", true, dir.file("abweisend.pdf"), false, true},
         "Fehler beim Drucken, Code: Der Drucker nimmt derzeit keine Druckaufträge an", -1},
        {{"Verwerfend", true, dir.file("verwerfend.pdf"), true, false},
         "Fehler beim Drucken, Code: Der Drucker hat den Druckauftrag nicht angenommen "
         "(die Warteschlange nimmt keine Aufträge an)",
         2},
        // deleted while the print dialog was open: the system's words are "No such file or directory"
        {{"Gelöscht", true, dir.file("geloescht.pdf"), true, false, 0x0500, true},
         "Fehler beim Drucken, Code: Der Drucker hat den Druckauftrag nicht angenommen "
         "(die Druckerwarteschlange gibt es nicht mehr)",
         2},
        {{"PDF", true, dir.file("druck.pdf")}, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer.name.toStdString());
        const auto queue = FakePrinters::install({c.printer}, c.printer.name);
        Printing::PrintSettings.PrinterName.clear();
        frmPDVorschau w;
        w.rs = &openRows();
        w.Mode = "T";
        w.Form_Activate();
        w.btnOK_Click();
        ASSERT_EQ(w.document().PageCount(), 2);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?");
        if (*c.message)
            prompt.ok(c.message);
        w.btnDrucken_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(prompt.shown().size(), *c.message ? 2u : 1u);
        EXPECT_EQ(PdfPageCount(c.printer.pdfFile), c.pages);
    }
}

} // namespace
