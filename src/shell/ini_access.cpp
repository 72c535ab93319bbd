#include "shell/ini_access.h"

#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/shell_state.h"

#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace {

const QString kFormSection = QStringLiteral("FormParameters");

// A setting read with a buffer of maxChars (at most maxChars - 1 characters come back), its
// leading blanks removed; the default when it is missing or empty.
QString readIni(const QString& section, const QString& key, const QString& defaultValue, int maxChars)
{
    const QString value = IniFile::getString(section, key, QString(), Shell::IniFilePath, maxChars);
    if (value.isEmpty())
        return defaultValue;
    qsizetype i = 0;
    while (i < value.size() && value[i] == QLatin1Char(' '))
        ++i;
    return value.mid(i);
}

// Skips the separators at the front of the text; false when nothing but separators was left.
bool skipSeparators(QString& text, QChar separator)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == separator)
        ++i;
    text.remove(0, i);
    return !text.isEmpty();
}

// Takes the characters up to (not including) the next separator off the text.
QString takeUpTo(QString& text, QChar separator)
{
    qsizetype end = text.indexOf(separator);
    if (end < 0)
        end = text.size();
    const QString token = text.left(end);
    text.remove(0, end);
    return token;
}

// The appended separator makes "the token runs to the next separator" hold for the last
// token too; it is taken away again so that the caller's text keeps only what followed.
QString nextToken(QString& text, QChar separator, bool quoted)
{
    const bool appended = !text.endsWith(separator);
    if (appended)
        text.append(separator);
    if (!skipSeparators(text, separator))
        return {};
    QString token;
    const QChar quote = QLatin1Char('\'');
    if (quoted && text.front() == quote) {
        const qsizetype close = text.indexOf(quote, 1);
        if (close < 0) {
            // never closed: the rest of the text, without the separator added above
            token = text;
            text.clear();
            if (appended)
                token.chop(1);
        } else {
            token = text.left(close + 1);
            text.remove(0, close + 1);
        }
    } else {
        token = takeUpTo(text, separator);
    }
    if (appended && !text.isEmpty())
        text.chop(1);
    return token;
}

int toInt32OrZero(const QString& token)
{
    bool ok = false;
    const int value = token.toInt(&ok);
    return ok ? value : 0;
}

QRect screenRect(const QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

int stateOf(const QWidget* window)
{
    if (window->isMinimized())
        return kWindowStateMinimised;
    if (window->isMaximized())
        return kWindowStateMaximised;
    return kWindowStateNormal;
}

// Shows the window, modal when asked: dialogs through exec(), other windows through a
// local event loop that ends when the window is hidden, closed or destroyed.
int showWindow(QWidget* window, bool modal)
{
    if (!modal) {
        window->show();
        return 0;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window))
        return dialog->exec();

    class HideWatcher : public QObject {
    public:
        explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide || e->type() == QEvent::Close)
                loop_.quit();
            return false;
        }
    private:
        QEventLoop& loop_;
    };
    QEventLoop loop;
    HideWatcher watcher(loop);
    QPointer<QWidget> guard(window);
    window->setWindowModality(Qt::ApplicationModal);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    if (window->isVisible())
        loop.exec();
    if (guard)
        guard->removeEventFilter(&watcher);
    return 0;
}

} // namespace

QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue)
{
    // 80 characters as the settings have always been read: a longer value is cut to 79
    return readIni(section, key, defaultValue, 80);
}

QString ReadIniPath(const QString& section, const QString& key, const QString& defaultValue)
{
    return readIni(section, key, defaultValue, IniFile::kPathChars);
}

bool WriteIniValue(const QString& section, const QString& key, const QString& value, IniFile::Access access)
{
    return IniFile::writeString(section, key, value, Shell::IniFilePath, access);
}

QString NextToken(QString& text, QChar separator)
{
    if (text.isEmpty())
        return {};
    return nextToken(text, separator, false);
}

QString NextQuotedToken(QString& text, QChar separator)
{
    return nextToken(text, separator, true);
}

WindowPlacement PlacementFromText(const QString& stored)
{
    QString rest = stored;
    const QChar blank = QLatin1Char(' ');
    WindowPlacement p;
    p.left = toInt32OrZero(NextToken(rest, blank));
    p.top = toInt32OrZero(NextToken(rest, blank));
    p.width = toInt32OrZero(NextToken(rest, blank));
    p.height = toInt32OrZero(NextToken(rest, blank));
    p.windowState = toInt32OrZero(NextToken(rest, blank));
    if (p.width == 0)
        p.width = 1000;
    if (p.height == 0)
        p.height = 1000;
    // a window is never reopened minimised: the user would not find it
    if (p.windowState == kWindowStateMinimised)
        p.windowState = kWindowStateNormal;
    return p;
}

QString PlacementText(const WindowPlacement& current, bool keepState, const QString& stored)
{
    const QString state = keepState ? QString::number(current.windowState) : QStringLiteral("0");
    QString bounds;
    if (current.windowState != kWindowStateNormal && !stored.isEmpty()) {
        QString rest = stored;
        for (int i = 0; i < 4; ++i)
            bounds += NextToken(rest, QLatin1Char(' ')) + QLatin1Char(' ');
    } else {
        for (int v : {current.left, current.top, current.width, current.height})
            bounds += QString::number(v) + QLatin1Char(' ');
    }
    return bounds + state;
}

WindowPlacement CurrentPlacement(const QWidget* window)
{
    WindowPlacement p;
    p.left = Twips::fromPixels(window->x());
    p.top = Twips::fromPixels(window->y());
    p.width = Twips::fromPixels(window->width());
    p.height = Twips::fromPixels(window->height());
    p.windowState = stateOf(window);
    return p;
}

void ApplyPlacement(QWidget* window, const WindowPlacement& placement)
{
    window->move(Twips::toPixels(placement.left), Twips::toPixels(placement.top));
    window->resize(Twips::toPixels(placement.width), Twips::toPixels(placement.height));
    Qt::WindowStates state = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (placement.windowState == kWindowStateMinimised)
        state |= Qt::WindowMinimized;
    else if (placement.windowState == kWindowStateMaximised)
        state |= Qt::WindowMaximized;
    window->setWindowState(state);
}

void CenterForm(QWidget* window)
{
    // A window not shown yet has not been laid out: until then it has a placeholder size,
    // and it opens with the size its layout asks for (or the one it was given). Lay it out
    // first, so that it is that size that is centred.
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect screen = screenRect(window);
    const QSize size = window->frameGeometry().size();
    window->move(screen.x() + (screen.width() - size.width()) / 2,
                 screen.y() + (screen.height() - size.height()) / 2);
}

void PlaceFormAtSavedPosition(QWidget* window, const QString& windowKey)
{
    const QString stored = ReadIniValue(kFormSection, windowKey, QString());
    if (stored.isEmpty())
        CenterForm(window);
    else
        ApplyPlacement(window, PlacementFromText(stored));
}

int CenterAndShowForm(QWidget* window, bool modal)
{
    CenterForm(window);
    return showWindow(window, modal);
}

int ShowFormAtSavedPosition(QWidget* window, const QString& windowKey, bool modal)
{
    PlaceFormAtSavedPosition(window, windowKey);
    return showWindow(window, modal);
}

bool SaveFormParameters(const QWidget* window, const QString& windowKey, bool keepState)
{
    const QString stored = ReadIniValue(kFormSection, windowKey, QString());
    return WriteIniValue(kFormSection, windowKey, PlacementText(CurrentPlacement(window), keepState, stored));
}

QString SettingsNotSavedText(const std::optional<IniFile::WriteFailure>& failure)
{
    if (!failure)
        return kSettingsNotSaved;
    if (failure->heldElsewhere)
        return kSettingsHeldElsewhere;
    const QString about = failure->folder.isEmpty() ? QString() : QStringLiteral(": ") + failure->folder;
    return kSettingsNotSaved + QLatin1Char('\r') + failure->reason + about;
}

IniWrites::IniWrites()
    : action_([this](bool waiting) {
          if (waiting)
              busy_.emplace();
          else
              busy_.reset();
      })
{
}

bool IniWrites::write(const QString& section, const QString& key, const QString& value, IniFile::Access access)
{
    return add(WriteIniValue(section, key, value, access));
}

bool IniWrites::add(bool written)
{
    ok_ = ok_ && written;
    return written;
}

bool IniWrites::finish()
{
    action_.release();
    const bool written = ok();
    if (!written && !told_) {
        told_ = true;
        Prompt::message(SettingsNotSavedText(action_.failure()), Prompt::Icon::Warning);
    }
    return written;
}
