#include "link/frmSend.h"

#include "platform/Twips.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QPlainTextEdit>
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

void frmSend::Append(const QString& text)
{
    QString copy = text;
    AppendToMonitor(Text1, copy);
}

void frmSend::Clear()
{
    Text1->clear();
}

void frmSend::ShowBelowMainWindow()
{
    // shown first: that gives the main window its frame too, and with it its final geometry
    show();
    if (QWidget* main = parentWidget())
        move(main->x(), main->y() + main->frameGeometry().height());
}

void frmSend::ShowAt(const QPoint& topLeft)
{
    move(topLeft);
    show();
}

void frmSend::Hide()
{
    hide();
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
    AppendMonitorText(content, text);
    if (!box)
        return;
    // the document keeps paragraphs, not line-end characters
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box->setPlainText(content);
    box->moveCursor(QTextCursor::End);
}
