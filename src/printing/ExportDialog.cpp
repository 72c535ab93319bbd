/*
 * Builds the window that the export dialogs share and carries its settings between the controls
 * and the INI file. The constructor loads the file name but leaves the separator at its first
 * entry, until a derived dialog passes the stored content to RestoreSeparator. A click on
 * btnErzeugen checks the input and hands it to the derived RunExport. Closing leads to done, which
 * writes the name and the content back.
 */
#include "printing/ExportDialog.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "printing/export_file.h"
#include "shell/conversions.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/window_utils.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kQuorvel = QStringLiteral("Quorvel");
}

std::optional<QString> ChooseExportFile(QWidget* owner, const QString& preset)
{
    QFileDialog dlgFile(owner);
    dlgFile.setObjectName(QStringLiteral("dlgFile"));
    dlgFile.setAcceptMode(QFileDialog::AcceptSave);
    dlgFile.setFileMode(QFileDialog::AnyFile);
    dlgFile.setDefaultSuffix(QStringLiteral("csv"));
    dlgFile.setNameFilters({QStringLiteral("CSV-Dateien (*.csv)"), QStringLiteral("Alle Dateien (*)")});
    // in the folder the export would write the named file to, else in the data folder like
    // the program's other file dialogs, never in the folder the program was started from
    const QString target = preset.isEmpty() ? QString() : ExportFilePath(preset);
    // An empty target passes an empty folder, which leaves the choice of the start folder to
    // FileDialogStart.
    dlgFile.setDirectory(FileDialogStart(target.isEmpty() ? QString() : QFileInfo(target).absolutePath()));
    if (!target.isEmpty())
        dlgFile.selectFile(QFileInfo(target).fileName());
    PrepareFileDialog(dlgFile);
    // Accepted with an empty selection counts as cancelled, so constFirst below has an element to
    // return.
    if (dlgFile.exec() != QDialog::Accepted || dlgFile.selectedFiles().isEmpty())
        return std::nullopt;
    return dlgFile.selectedFiles().constFirst();
}

ExportDialog::ExportDialog(ExportDialogSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      setup_(std::move(setup))
{
    // The parameter setup was moved from in the initializer list, so everything from here on must
    // read setup_.
    setObjectName(setup_.windowName);
    setModal(true);

    btnClose = MakeDialogButton(this, "btnClose", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnHelp = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    QFont bold = btnHelp->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    btnHelp->setFont(bold);
    // 360 twips / 15 = 24 pixels.
    btnHelp->setFixedWidth(Twips::toPixels(360));
    btnDatei = MakeDialogButton(this, "btnDatei", QStringLiteral("&Datei"), QStringLiteral("Dateinamen wählen"));
    txtDatei = new QLineEdit(this);
    txtDatei->setObjectName(QStringLiteral("txtDatei"));
    Label2 = MakeNamedLabel(this, "Label2", QStringLiteral("Trennzeichen"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lstTrennzeichen = new QComboBox(this);
    lstTrennzeichen->setObjectName(QStringLiteral("lstTrennzeichen"));
    lstTrennzeichen->setToolTip(QStringLiteral("Trennzeichen für Felddaten"));
    // The position in this list is what the INI file stores, and the text is what SeparatorOf
    // receives. Reordering the entries would change the meaning of stored settings.
    lstTrennzeichen->addItems({QStringLiteral("Tab"), QStringLiteral("Blank"), QStringLiteral(";")});
    btnErzeugen = MakeDialogButton(this, "btnErzeugen", QStringLiteral("&Erzeugen"), QStringLiteral("Datei erzeugen"));
    btnErzeugen->setMinimumWidth(Twips::toPixels(1500));

    auto* outer = new QVBoxLayout(this);
    // Ties the window to the size its layout asks for: it grows when a derived dialog adds boxes,
    // and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    top->addWidget(btnClose);
    top->addWidget(btnHelp);
    top->addStretch(1);
    outer->addLayout(top);
    auto* file = new QHBoxLayout;
    file->addWidget(btnDatei);
    file->addWidget(txtDatei, 1);
    outer->addLayout(file);
    optionsRow_ = new QHBoxLayout;
    // This stretch keeps the separator at the right edge; a widget inserted at index 0 lands to
    // the left of it.
    optionsRow_->addStretch(1);
    optionsRow_->addWidget(Label2);
    optionsRow_->addWidget(lstTrennzeichen);
    outer->addLayout(optionsRow_);
    contentArea_ = new QVBoxLayout;
    outer->addLayout(contentArea_);
    auto* create = new QHBoxLayout;
    create->addStretch(1);
    create->addWidget(btnErzeugen);
    create->addStretch(1);
    outer->addLayout(create);
    setMinimumWidth(Twips::toPixels(5475));

    // Only a default: btnDatei_Click calls whatever the member holds at the time of the click, so
    // it can be replaced after construction.
    ChooseFile = [this](const QString& preset) { return ChooseExportFile(this, preset); };
    // QDialog turns close() into reject(), which calls done(), so this button saves the settings
    // as well.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, setup_.helpContext); });
    connect(btnDatei, &QPushButton::clicked, this, &ExportDialog::btnDatei_Click);
    connect(btnErzeugen, &QPushButton::clicked, this, &ExportDialog::btnErzeugen_Click);

    // the load step
    ApplyGlobalFont(this);
    // The stored separator is not read here, because it shares its value with what a derived
    // dialog appends; that dialog reads it once its own controls exist.
    lstTrennzeichen->setCurrentIndex(0);
    txtDatei->setText(ReadIniPath(kQuorvel, ExportFileKey(), QString()));
}

ExportDialog::~ExportDialog() = default;

// The letter "P" gives the keys "PExportFile" and "PFileContent". Two dialogs with the same letter
// would overwrite each other's settings.
QString ExportDialog::ExportFileKey() const { return setup_.iniLetter + QStringLiteral("ExportFile"); }
QString ExportDialog::FileContentKey() const { return setup_.iniLetter + QStringLiteral("FileContent"); }

// Only the first character counts: "1011" selects entry 1, Blank. Empty content yields the null
// character, which lies below '0' and so changes nothing; so does the '-' of a stored "-1".
void ExportDialog::RestoreSeparator(const QString& content)
{
    const QChar first = content.isEmpty() ? QChar() : content.front();
    if (first >= u'0' && first <= u'2')
        lstTrennzeichen->setCurrentIndex(first.unicode() - u'0');
}

void ExportDialog::btnDatei_Click()
{
    // Calling an empty std::function would throw, so a cleared ChooseFile makes the button do
    // nothing.
    if (!ChooseFile)
        return;
    // Cancelling gives nullopt and leaves the typed name in place.
    if (const std::optional<QString> chosen = ChooseFile(txtDatei->text()))
        txtDatei->setText(*chosen);
}

void ExportDialog::btnErzeugen_Click()
{
    if (txtDatei->text().isEmpty()) {
        Prompt::message(QStringLiteral("Kein Dateiname für die Exportdatei angegeben"), Prompt::Icon::Warning);
        return;
    }
    // The index is -1 when the box has no current entry.
    if (lstTrennzeichen->currentIndex() < 0) {
        Prompt::message(QStringLiteral("Kein Trennzeichen angegeben"), Prompt::Icon::Warning);
        return;
    }
    RunExport(txtDatei->text(), SeparatorOf(lstTrennzeichen->currentText()));
}

// An override must append to this text, not put anything before it, since RestoreSeparator reads
// the index from the first character.
QString ExportDialog::FileContentText() const { return QString::number(lstTrennzeichen->currentIndex()); }

// Saves on cancelling too, whatever result says. The controls still exist here, and the virtual
// FileContentText still reaches the derived dialog, which it would not from this class's
// destructor.
void ExportDialog::done(int result)
{
    {
        // The inner block ends the life of ini before QDialog::done closes the dialog.
        IniWrites ini;
        ini.write(kQuorvel, ExportFileKey(), TrimBlanks(txtDatei->text()));
        ini.write(kQuorvel, FileContentKey(), FileContentText());
    }
    QDialog::done(result);
}
