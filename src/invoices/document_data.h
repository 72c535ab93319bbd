#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

// The hand-over file of an invoice run, "Docdata.dat": the run window writes it when the
// user prints, the invoice document window reads it once when it opens. CP1252, every line
// ended by CR LF:
//   1  grouping flag, sums-only flag ("1"/"0"), "000000", the grouping field (may be empty)
//   2  the period's start date text, 3 its end date text (either may be empty)
//   4… one block per invoice: "A" and the Personal.Nr, then "F" and a Tankdaten.Nr per
//      fuelling ("-1" for a number that is missing)
namespace Invoices {

inline const QString kDocumentDataName = QStringLiteral("Docdata.dat");

// RootDirectory (default "c:\"), trimmed, with "\" appended, and the file name, as a local path.
QString DocumentDataPath();

struct DocumentHeader {
    bool grouping = false;
    bool sumsOnly = false;
    QString groupField;
    QString datumVon;
    QString datumBis;
};

// The file's text, built line by line.
class DocumentDataText {
public:
    explicit DocumentDataText(const DocumentHeader& header);
    void AddAddress(const QString& nrText);
    void AddFuelling(const QString& nrText);
    QByteArray bytes() const;

private:
    void line(const QString& text);
    QString text_;
};

// Writes the bytes beside the old file and puts them in its place only when all of them are
// written; where the folder takes no new file but the file itself may be written, it is
// written in place and put back as it was on a failure. A name of one of the program's own
// files is refused. Empty on success, otherwise the message to show.
QString WriteDocumentDataFile(const QString& path, const QByteArray& bytes);

// The write of WriteDocumentDataFile, replaceable by tests to make it fail (a full disk).
using DocumentFileWriter = std::function<bool(QIODevice& file, const QByteArray& data)>;
DocumentFileWriter SetDocumentFileWriter(DocumentFileWriter writer);

// What the document window takes from the file.
struct DocumentData {
    bool read = false;
    QString error;              // the message of a failed read
    bool groupingOn = false;
    bool sumsOnly = false;
    QString groupField;
    QString datumVonText;
    QString datumBisText;
    QStringList documentLines;  // every non-empty line from line 4 on
    QStringList invoiceNumbers; // one number text per "A" line
    int recCount = 0;           // the "A" lines
    qint32 actualNr = -1;       // the last number given, -1 for none
};

// An invoice number with at least eight digits; "---" for none (negative).
QString InvoiceNumberText(qint64 nr);

// Reads the file and numbers its invoices from lastNr + 1 on (lastNr negative: "---" for
// every one). A number beyond the 32-bit range is given as "---" and ends the numbering. On
// a failure what was read before stays.
DocumentData ReadDocumentData(const QString& path, qint32 lastNr);

} // namespace Invoices
