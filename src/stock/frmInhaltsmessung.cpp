/*
 * Builds a dialog with a row per level sensor, reads a sensor on request and hands the shown
 * content to the tank list. The constructor lays out a hidden row 0, and LoadRow adds further rows
 * at a given top in twips. Both row buttons pass their work to RunInTurn, so a reading and a
 * take-over don't overlap. A reading goes from the INI entry through the station's reply to the
 * text in the row and sets the row's flag in read_; a take-over needs that flag and a TankList.
 */
#include "stock/frmInhaltsmessung.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/ListWindow.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/window_utils.h"
#include "shell/label_progress.h"
#include "stock/level_sensors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The measures are twips; sums are made in twips and go through px last, so each value is rounded
// to pixels once.
constexpr int kTemplateTop = 520;
constexpr int kRowHeight = 360;
constexpr int kReadLeft = 234;
constexpr int kLevelLeft = 3660;
constexpr int kSetLeft = 5044;
constexpr int kHelpContext = 4400;

int px(int twips) { return Twips::toPixels(twips); }
}

frmInhaltsmessung::frmInhaltsmessung(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInhaltsmessung"));
    setWindowTitle(QStringLiteral("Quorvel - Inhaltsmessung"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // With a parent that is no ListWindow the cast gives nullptr, TankList stays unset and a
    // take-over from a measured row ends in the NoTanks refusal.
    if (auto* list = qobject_cast<ListWindow*>(parent))
        TankList = list->datDaten;
    btnClose = MakeDialogButton(this, "btnClose", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnHelp = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    btnClose->setGeometry(px(kReadLeft), px(60), px(1200), px(kRowHeight));
    btnHelp->setGeometry(px(kReadLeft + 1300), px(60), px(400), px(kRowHeight));
    lblMessage = MakeNamedLabel(this, "lblMessage");
    lblMessage->setFrameShape(QFrame::Box);
    // The width makes the label end level with the take-over buttons: 234 + 1800 + 3387 = 5421 =
    // 5044 + 377 twips.
    lblMessage->setGeometry(px(kReadLeft + 1800), px(60), px(kSetLeft + 377 - kReadLeft - 1800), px(kRowHeight));
    lblMessage->hide();
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });
    LoadRow(0, kTemplateTop, QStringLiteral("Inhalt Lager 1"));
    // Hidden explicitly, or showing the dialog would show the template row with it.
    btnReadLevel[0]->hide();
    txtLevel[0]->hide();
    btnSetValue[0]->hide();
    resize(px(kSetLeft + 377 + 300), px(kTemplateTop + 1500));
}

void frmInhaltsmessung::LoadRow(int n, int top, const QString& caption)
{
    // Grows the four lists together, so that one index serves them all; with only row 0 present, n
    // = 3 leaves nullptr at 1 and 2 until those rows are loaded.
    while (btnReadLevel.size() <= n) {
        btnReadLevel << nullptr;
        txtLevel << nullptr;
        btnSetValue << nullptr;
        read_ << false;
    }
    auto* read = MakeDialogButton(this, "btnReadLevel", caption, QStringLiteral("Tankinhalt auslesen"));
    read->setObjectName(QStringLiteral("btnReadLevel_%1").arg(n));
    auto* level = new QLineEdit(QStringLiteral("0.00"), this);
    level->setObjectName(QStringLiteral("txtLevel_%1").arg(n));
    level->setReadOnly(true);
    level->setAlignment(Qt::AlignRight);
    auto* take = MakeDialogButton(this, "btnSetValue", QStringLiteral("<"), QStringLiteral("Wert in Lager übernehmen"));
    take->setObjectName(QStringLiteral("btnSetValue_%1").arg(n));
    QFont bold = take->font();
    bold.setBold(true);
    take->setFont(bold);
    read->setGeometry(px(kReadLeft), px(top), px(3042), px(kRowHeight));
    level->setGeometry(px(kLevelLeft), px(top), px(kSetLeft - kLevelLeft - 60), px(kRowHeight));
    take->setGeometry(px(kSetLeft), px(top), px(377), px(kRowHeight));
    // The top is kept in twips for TopOf, since working it back from the pixel geometry would
    // bring in the rounding.
    for (QWidget* w : std::initializer_list<QWidget*>{read, level, take})
        w->setProperty("topTwips", top);
    btnReadLevel[n] = read;
    txtLevel[n] = level;
    btnSetValue[n] = take;
    read_[n] = false;
    // The template gets no handlers. The other rows need show(), because Qt doesn't show a child
    // added to a window that is already visible.
    if (n > 0) {
        connect(read, &QPushButton::clicked, this, [this, n] { btnReadLevel_Click(n); });
        connect(take, &QPushButton::clicked, this, [this, n] { btnSetValue_Click(n); });
        read->show();
        level->show();
        take->show();
    }
}

int frmInhaltsmessung::TopOf(const QWidget* control) { return control->property("topTwips").toInt(); }

void frmInhaltsmessung::SetHeightTwips(int twips)
{
    // Until this has run, HeightTwips gives 0: the constructor's resize doesn't set the property.
    setProperty("heightTwips", twips);
    resize(width(), px(twips));
}

int frmInhaltsmessung::HeightTwips() const { return property("heightTwips").toInt(); }

void frmInhaltsmessung::RunInTurn(std::function<void()> work)
{
    // A click that arrives while next() is running enters here a second time: it only queues its
    // work and returns, and the outer loop picks it up afterwards. The work must not let an
    // exception out, or running_ would stay set and later clicks would only queue.
    waiting_.push_back(std::move(work));
    if (running_)
        return;
    running_ = true;
    while (!waiting_.empty()) {
        // Taken out before it runs, so the queue holds only what still waits.
        const std::function<void()> next = std::move(waiting_.front());
        waiting_.pop_front();
        next();
    }
    running_ = false;
}

void frmInhaltsmessung::btnReadLevel_Click(int n)
{
    RunInTurn([this, n] {
        // Row 2 reads the entry LevelSensor2; an empty one ends here, before a station is asked.
        const QString value = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("LevelSensor%1").arg(n), QString());
        if (value.isEmpty()) {
            Warn(QStringLiteral("Ungültige Sensorspezifikation in der INI-Datei"));
            return;
        }
        try {
            const LevelSensorSetting sensor = ParseLevelSensorSetting(value);
            LabelLinkProgress status(lblMessage);
            const QString answer = QuerySensor(sensor.address, sensor.stationIndex, &status);
            // a reading that did not happen is no empty tank: the row keeps what it showed
            if (answer.isEmpty())
                return;
            const SensorReading reading = DecodeSensorReply(answer);
            if (!reading.crcRight)
                Warn(QStringLiteral("Sensor Prüfsumme falsch"));
            const QString content = TankContentText(sensor, LevelFromRaw(reading.raw, sensor.density));
            // Reached only when decoding and conversion went through: an exception before this
            // leaves the text and flag of an earlier reading in place.
            txtLevel[n]->setText(content);
            read_[n] = true;
        } catch (const std::exception& e) {
            Warn(QStringLiteral("Fehler beim Auslesen der Daten, Code: ") + ErrorDescription(e));
        }
    });
}

void frmInhaltsmessung::btnSetValue_Click(int n)
{
    // The flag is tested when the work's turn comes, not at the click, so a take-over clicked
    // during the row's first reading already finds its result.
    RunInTurn([this, n] {
        // the "0.00" a row starts with was never measured
        if (!read_[n]) {
            Warn(TakeOverMessage(TakeOverRefusal::InvalidValue));
            return;
        }
        try {
            // Stands when there is no list; otherwise TakeOverLevel's answer replaces it, and an
            // empty optional means there is nothing to warn about. The read button's caption names
            // the tank.
            std::optional<TakeOverRefusal> refusal = TakeOverRefusal::NoTanks;
            if (TankList)
                refusal = TakeOverLevel(*TankList, btnReadLevel[n]->text(), txtLevel[n]->text());
            if (refusal)
                Warn(TakeOverMessage(*refusal));
        } catch (const std::exception& e) {
            Warn(QStringLiteral("Fehler beim Aktualisieren der Daten, Code: ") + ErrorDescription(e));
        }
    });
}
