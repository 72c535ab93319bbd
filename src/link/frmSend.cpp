#include "link/frmSend.h"

#include "platform/Twips.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

frmSend::frmSend(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSend"));
    setWindowTitle(QStringLiteral("Quorvel 3") + QStringLiteral("-Datenübertragung"));
    setWindowIcon(QApplication::windowIcon());
    resize(Twips::toPixels(7650), Twips::toPixels(1935));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    QFont font(QStringLiteral("Fixedsys"), 9);
    font.setStyleHint(QFont::TypeWriter);
    Text1->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Text1);
    // the monitor box keeps its fixed-pitch font; only the window takes the program's font
    ApplyGlobalFont(this);
}

namespace Link {
frmSend& Monitor()
{
    static QPointer<frmSend> window;
    if (!window)
        window = new frmSend();
    return *window;
}
}

QString MonitorText(const QPlainTextEdit* box)
{
    QString text = box->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void AppendToMonitor(QPlainTextEdit* box, QString& text)
{
    QString content = box ? MonitorText(box) : QString();
    if (content.size() >= 16384)
        content.remove(0, 4096);

    bool replaceLast = false;
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) != QChar(8)) {
            ++i;
            continue;
        }
        if (i == 0) {
            replaceLast = true;
            text.remove(0, 1);
        } else {
            text.remove(i - 1, 2);
            --i;
        }
    }
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char('\r'), QLatin1String("\r\n"));

    if (replaceLast && !content.isEmpty())
        content.chop(content.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    content += text;
    if (!box)
        return;
    // the document keeps paragraphs, not line-end characters
    QString shown = content;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box->setPlainText(shown);
    box->moveCursor(QTextCursor::End);
}
