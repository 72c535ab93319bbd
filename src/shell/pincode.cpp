#include "shell/pincode.h"

#include "shell/shell_state.h"

QString DerivePincode(const QString& code)
{
    if (code.isEmpty())
        return QStringLiteral("---");
    // 64 bits: codes of the editor's ten digits stay far below the 32-bit range, but a longer
    // text must not overflow
    qint64 sum = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const qint64 digit = qint64(code[i].unicode()) - 48;
        const qint64 position = i + 1;
        const auto index = static_cast<size_t>(((position * digit) % 10 + 10) % 10);
        sum += kPincodeTable[index];
    }
    const QString digits = QString::number(sum);
    const qsizetype size = std::max<qsizetype>(0, Shell::PincodeSize);
    QString pin = digits.right(size);
    if (pin.startsWith(QLatin1Char('0'))) {
        // a PIN never begins with "0": its first digit is then taken from the sum of its
        // character codes, the other digits stay
        qint64 codes = 0;
        for (QChar c : pin)
            codes += c.unicode();
        const qint64 last = codes % 10;
        pin[0] = last == 0 ? QLatin1Char('1') : QChar(char16_t('0' + last));
    }
    return pin;
}
