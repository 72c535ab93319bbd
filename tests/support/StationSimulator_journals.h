#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

struct StationTerminal;

// One entry of the terminal's TDS journal: who fuelled which vehicle when, and the entry data
// as the terminal reports it (64 characters; in mode "ATM" the data of its own layout).
struct TdsJournalEntry {
    QString staff;   // ID8
    QString vehicle; // ID8
    QDate date;
    QString data;
};

// The terminal's journals and storage.
struct JournalTerminal {
    // The TDS journal and the read position of the running read (MJR starts it, MJS steps,
    // MJ0 and MJ1 read the halves of the current entry in the standard mode; a filter of 20
    // characters is a read in mode "ATM", whose entries come with MJR and MJS themselves).
    std::vector<TdsJournalEntry> tdsEntries;
    QString endLetter = QStringLiteral("2"); // the reply once no further entry matches
    QStringList filters;                     // the filters of every MJR received
    std::vector<size_t> matches;
    size_t position = 0;
    bool atmRead = false;

    // The storage card in 512-byte sectors (a sector never written reads as zeros) and the
    // sector buffer that MTR fills, MR and MW work on and MTW writes back.
    std::map<qint64, QByteArray> sectors;
    QByteArray sectorBuffer = QByteArray(512, '\0');
    // The journal pointers: the card journal's counts its bytes from sector 4009, byte 128.
    quint32 cardPointer = 0;
    quint32 tdsPointer = 0;
    // EEPROM paragraphs (X8) by number; a paragraph never set reads as zeros.
    std::map<int, QByteArray> eeprom;
    // The card diagnostics' replies after their letter "0".
    QString diagnostics = QStringLiteral("Card OK");
    QString sense = QStringLiteral("No Sense");
    QString taskfile = QStringLiteral("0001020304050607");
    int journalClears = 0; // MJC received
    int terminalResets = 0; // U1 received

    // Puts a card journal of these bytes on the card and the pointer at its length.
    void setCardJournal(const QByteArray& bytes);
    // The bytes of the card from an absolute offset on.
    QByteArray cardBytes(qint64 offset, qint64 count) const;
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
QString answerJournals(StationTerminal& terminal, const QString& command);
