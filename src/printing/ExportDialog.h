#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What an export dialog names for itself.
struct ExportDialogSetup {
    QString windowName;   // objectName ("frmPDatei")
    QString iniLetter;    // its keys in section "Quorvel": <letter>ExportFile, <letter>FileContent
    int helpContext = 0;
};

// The common shape of the export dialogs (the five lists and the report): the file's name
// with "&Datei" for a save-file dialog, the separator, "&Erzeugen" and "&Schließen". The
// name and the separator are kept in the INI file when the dialog closes, however it is
// closed; the members add what they write and how.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ~ExportDialog() override;

    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnDatei = nullptr;
    QLineEdit* txtDatei = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* lstTrennzeichen = nullptr;
    QPushButton* btnErzeugen = nullptr;

    // The save-file dialog of "&Datei", given the name in the box: the chosen name, or
    // nothing when the user cancelled. Tests put in their own.
    std::function<std::optional<QString>(const QString& preset)> ChooseFile;

    void btnDatei_Click();
    // The checks, then the export; the dialog stays open.
    void btnErzeugen_Click();

    QString ExportFileKey() const;
    QString FileContentKey() const;
    // The separator from the first character of a stored content ("0" Tab, "1" Blank,
    // "2" ";"); anything else leaves the list as it is.
    void RestoreSeparator(const QString& content);

    // Every way of closing ends here: the settings are written.
    void done(int result) override;

protected:
    ExportDialog(ExportDialogSetup setup, QWidget* parent);

    // The row of the separator, where a member puts options to its left.
    QHBoxLayout* OptionsRow() const { return optionsRow_; }
    // Between the options and "&Erzeugen", where a member puts its field boxes.
    QVBoxLayout* ContentArea() const { return contentArea_; }

    // Writes the file (name as typed, separator as a character) and says how it went.
    virtual void RunExport(const QString& fileName, const QString& separator) = 0;
    // The value kept under the file-content key: the separator's index, and what a member
    // adds to it.
    virtual QString FileContentText() const;

    ExportDialogSetup setup_;

private:
    QHBoxLayout* optionsRow_ = nullptr;
    QVBoxLayout* contentArea_ = nullptr;
};

// The file dialog of the exports: a save dialog with the default suffix ".csv", the CSV files
// and all files to choose from; it asks before an existing file is chosen.
std::optional<QString> ChooseExportFile(QWidget* owner, const QString& preset);
