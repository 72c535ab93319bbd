#pragma once
#include "service/StationServiceWindow.h"
#include "service/service_texts.h"

#include <array>

// The five logo lines a station in mode "ATM" prints on its receipts, and the two parts of
// its receipt number: a fixed part of six characters and the start number.
class frmLogos : public StationServiceWindow {
    Q_OBJECT
public:
    frmLogos(QWidget* maintenance, int commPtr);

    void btnRead_Click(int index);
    void btnWrite_Click(int index);
    void btnReadRecvHeader_Click();
    void btnWriteRecvHeader_Click();
    void btnReadRecvPtr_Click();
    void btnWriteRecvPtr_Click();

    // Control arrays, named txtLogo_0 .. txtLogo_4, btnRead_0 .., btnWrite_0 ..
    std::array<QLineEdit*, kLogoLines> txtLogo{};
    std::array<QPushButton*, kLogoLines> btnRead{};
    std::array<QPushButton*, kLogoLines> btnWrite{};
    QLineEdit* txtRecvHeader = nullptr;
    QPushButton* btnReadRecvHeader = nullptr;
    QPushButton* btnWriteRecvHeader = nullptr;
    QLineEdit* txtRecvPtr = nullptr;
    QPushButton* btnReadRecvPtr = nullptr;
    QPushButton* btnWriteRecvPtr = nullptr;

private:
    // Reads one line or part: letters "XA" and its digit; show takes the reply.
    void Read(const QString& letters, qint16 minLength, const std::function<void(const QString& reply)>& show);
    // Writes one line or part: letters "X9", its digit and the data.
    void Write(const QString& letters);
};
