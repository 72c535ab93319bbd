/*
 * Carries an export from the caller's rows to a file on disk. WriteExportFile opens a target, lets
 * the caller's function fill an ExportLines, then flushes and commits; a failure on the way
 * returns before the commit, so the target is not told to replace the old file. ExportLines
 * gathers encoded bytes in one buffer and passes them on in blocks. The outcome travels in an
 * ExportResult, which ExportResultText turns into the user's message.
 */
#include "printing/export_file.h"

#include "platform/Cp1252.h"
#include "platform/FileWrites.h"
#include "platform/JetError.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "shell/shell_state.h"

#include <QFileInfo>

namespace {

// Lines are handed to the target in blocks of about this many bytes.
constexpr qsizetype kBlock = 64 * 1024;

class SavedFileTarget : public ExportTarget {
public:
    bool open(const QString& path) override
    {
        // a file the user names: never one of the program's own files
        FileWrites::Options options;
        options.foreign = true;
        // write and commit use file_ without a test, so open must have run first; denied and
        // errorText may be asked earlier and then report no denial and no text.
        file_ = std::make_unique<FileWrites::Replacement>(path, options);
        return file_->open();
    }
    bool write(const QByteArray& bytes) override { return file_->write(bytes); }
    bool commit() override { return file_->commit().ok(); }
    bool denied() const override { return file_ && file_->result().denied(); }
    QString errorText() const override { return file_ ? file_->result().text : QString(); }

private:
    std::unique_ptr<FileWrites::Replacement> file_;
};

} // namespace

std::unique_ptr<ExportTarget> MakeSavedFileTarget() { return std::make_unique<SavedFileTarget>(); }

namespace Printing {
std::function<std::unique_ptr<ExportTarget>()> MakeExportTarget = &MakeSavedFileTarget;
}

QString SeparatorOf(const QString& entry)
{
    if (entry == u"Tab")
        return QStringLiteral("\t");
    if (entry == u"Blank")
        return QStringLiteral(" ");
    return entry;
}

ExportLines::ExportLines(ExportTarget& target, QString separator)
    : target_(target), separator_(Cp1252::encode(separator))
{
    // The size is only checked at line ends, so the last line of a block can run past kBlock; the
    // extra 4096 bytes take it without a reallocation as long as the overrun fits in them.
    buffer_.reserve(kBlock + 4096);
}

void ExportLines::field(QStringView text)
{
    Cp1252::appendEncoded(text, buffer_);
    buffer_.append(separator_);
}

void ExportLines::endLine()
{
    buffer_.append("\r\n", 2);
    ++lines_;
    // Only whole lines are handed over here. The exception carries a refused write out of the
    // caller's produce function, so the remaining rows need not be read.
    if (buffer_.size() >= kBlock && !flush())
        throw WriteFailed{};
}

bool ExportLines::flush()
{
    // The first refusal sticks: later calls write nothing and still answer false, so a block
    // missing in the middle cannot end in a commit.
    if (!failed_ && !buffer_.isEmpty() && !target_.write(buffer_))
        failed_ = true;
    buffer_.truncate(0);   // keeps its room for the next block
    return !failed_;
}

QString ExportFilePath(const QString& path)
{
    return Paths::resolveIn(path, Paths::folderOf(Shell::IniFilePath));
}

ExportResult WriteExportFile(const QString& path, const QString& separator,
                             const std::function<void(ExportLines& lines)>& produce)
{
    ExportResult result;
    const QString local = ExportFilePath(path);
    // Asked before open, so it tells of the old file and not of anything this export creates.
    const bool existed = QFileInfo::exists(local);
    const std::unique_ptr<ExportTarget> target = Printing::MakeExportTarget();
    const auto failed = [&](const QString& error) {
        result.outcome = target->denied() ? ExportResult::Outcome::Denied : ExportResult::Outcome::Failed;
        result.error = error;
        result.keptOldFile = existed;
        return result;
    };
    if (!target->open(local))
        return failed(target->errorText());
    ExportLines lines(*target, separator);
    try {
        produce(lines);
    } catch (const ExportLines::WriteFailed&) {
        return failed(target->errorText());
    } catch (const jet::Error& e) {
        return failed(e.description());
    } catch (const std::exception& e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
    if (!lines.flush() || !target->commit())
        return failed(target->errorText());
    result.outcome = ExportResult::Outcome::Written;
    result.lines = lines.lines();
    return result;
}

QString ExportResultText(const ExportResult& result)
{
    switch (result.outcome) {
    case ExportResult::Outcome::Written:
        return QStringLiteral("Datei erzeugt");
    case ExportResult::Outcome::Denied:
        return QStringLiteral("Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet");
    case ExportResult::Outcome::Failed:
        break;
    }
    QString text = QStringLiteral("Fehler beim Erstellen der Datei\rCode: ") + result.error;
    // A denied access has already returned above, so this sentence appears only with
    // Outcome::Failed.
    if (result.keptOldFile)
        text += QStringLiteral("\rDie vorhandene Datei bleibt unverändert.");
    return text;
}

void ReportExportResult(const ExportResult& result)
{
    Prompt::message(ExportResultText(result), Prompt::Icon::Warning);
}
