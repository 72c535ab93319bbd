#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// The export file of the lists and of the report: lines of fields in code page 1252, each
// field followed by the separator (the last one too), each line ended by CR LF, nothing
// quoted or escaped. The file is written beside the old one and takes its place only when it
// is complete, so an export that fails half-way (a full disk, a failing read of the rows)
// leaves the old file as it was.

// Where the bytes of an export go. The program's own target is a file written beside the old
// one and renamed over it when whole (FileWrites::Replacement); tests put in a target that fails.
class ExportTarget {
public:
    virtual ~ExportTarget() = default;
    // Opens the file to be written; false when it cannot be.
    virtual bool open(const QString& path) = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    // Puts the written file in place of the old one; false when that fails.
    virtual bool commit() = 0;
    // After a failure: whether the system denied access to the file (held by another
    // program, write-protected), and its text of the error.
    virtual bool denied() const = 0;
    virtual QString errorText() const = 0;
};

// The target a file is saved to on disk.
std::unique_ptr<ExportTarget> MakeSavedFileTarget();

namespace Printing {
// Makes the target of each export; the default saves to disk.
extern std::function<std::unique_ptr<ExportTarget>()> MakeExportTarget;
}

// The separator of a list entry: "Tab" the tab character, "Blank" one blank, any other
// entry its own text.
QString SeparatorOf(const QString& entry);

// Builds the lines of an export in code page 1252 and hands them to the target in blocks.
class ExportLines {
public:
    ExportLines(ExportTarget& target, QString separator);
    // A field's text followed by the separator.
    void field(QStringView text);
    // A field that `write` appends to the line's bytes itself, in the file's code page,
    // followed by the separator.
    template <class Write>
    void writeField(Write&& write)
    {
        write(buffer_);
        buffer_.append(separator_);
    }
    // Ends the line with CR LF. A block the target refuses ends the export: WriteFailed.
    void endLine();
    struct WriteFailed {};
    // Hands what is left to the target; false when a write failed.
    bool flush();
    bool failed() const { return failed_; }
    int lines() const { return lines_; }

private:
    ExportTarget& target_;
    QByteArray separator_;   // encoded once
    QByteArray buffer_;
    bool failed_ = false;
    int lines_ = 0;
};

// How an export ended.
struct ExportResult {
    enum class Outcome { Written, Denied, Failed };
    Outcome outcome = Outcome::Failed;
    QString error;     // the system's text of the failure
    int lines = 0;     // lines written (on success)
    bool keptOldFile = false;   // a failure left an existing file of that name as it was
};

// The file an export named `path` (as typed) is written to: a stored Windows path maps as every
// stored path does, a relative name lies in the installation's folder.
QString ExportFilePath(const QString& path);

// Writes an export file: `path` as typed (a stored Windows path maps as every stored path
// does), the lines made by `produce`. A jet::Error or other exception thrown by produce
// ends the export as a failure; nothing of it reaches the file.
ExportResult WriteExportFile(const QString& path, const QString& separator,
                             const std::function<void(ExportLines& lines)>& produce);

// The message of the end of an export ("Datei erzeugt", or what went wrong), each in a
// warning box titled "Quorvel 3".
QString ExportResultText(const ExportResult& result);
void ReportExportResult(const ExportResult& result);

// The message of an export of no rows; no file is created or changed then.
inline const QString kNoExportRows = QStringLiteral("Keine Daten vorhanden");
