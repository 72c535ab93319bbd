#include "stock/frmInhaltsmessung.h"

#include "platform/Twips.h"
#include "shell/help_topics.h"
#include "shell/window_utils.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kLeft = 120;
constexpr int kTemplateTop = 520;
constexpr int kRowHeight = 375;
}

frmInhaltsmessung::frmInhaltsmessung(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInhaltsmessung"));
    setWindowTitle(QStringLiteral("Quorvel - Inhaltsmessung"));
    setModal(true);
    btnClose = MakeDialogButton(this, "btnClose", QStringLiteral("&Schließen"), QString());
    btnHelp = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    btnClose->setGeometry(Twips::toPixels(kLeft), Twips::toPixels(60), Twips::toPixels(1200), Twips::toPixels(kRowHeight));
    btnHelp->setGeometry(Twips::toPixels(kLeft + 1300), Twips::toPixels(60), Twips::toPixels(400), Twips::toPixels(kRowHeight));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, 0); });
    LoadRow(0, kTemplateTop, QStringLiteral("Inhalt Lager 1"));
    btnReadLevel[0]->hide();
    txtLevel[0]->hide();
    btnSetValue[0]->hide();
    resize(Twips::toPixels(4600), Twips::toPixels(kTemplateTop + 1500));
}

void frmInhaltsmessung::LoadRow(int n, int top, const QString& caption)
{
    while (btnReadLevel.size() <= n) {
        btnReadLevel << nullptr;
        txtLevel << nullptr;
        btnSetValue << nullptr;
    }
    auto* read = MakeDialogButton(this, "btnReadLevel", caption, QStringLiteral("Tankinhalt auslesen"));
    read->setObjectName(QStringLiteral("btnReadLevel_%1").arg(n));
    auto* level = new QLineEdit(QStringLiteral("0.00"), this);
    level->setObjectName(QStringLiteral("txtLevel_%1").arg(n));
    level->setReadOnly(true);
    level->setAlignment(Qt::AlignRight);
    auto* take = MakeDialogButton(this, "btnSetValue", QStringLiteral("<"), QStringLiteral("Wert in Lager übernehmen"));
    take->setObjectName(QStringLiteral("btnSetValue_%1").arg(n));
    read->setGeometry(Twips::toPixels(kLeft), Twips::toPixels(top), Twips::toPixels(2000), Twips::toPixels(kRowHeight));
    level->setGeometry(Twips::toPixels(kLeft + 2100), Twips::toPixels(top), Twips::toPixels(1500), Twips::toPixels(kRowHeight));
    take->setGeometry(Twips::toPixels(kLeft + 3700), Twips::toPixels(top), Twips::toPixels(400), Twips::toPixels(kRowHeight));
    for (QWidget* w : std::initializer_list<QWidget*>{read, level, take})
        w->setProperty("topTwips", top);
    btnReadLevel[n] = read;
    txtLevel[n] = level;
    btnSetValue[n] = take;
    if (n > 0) {
        read->show();
        level->show();
        take->show();
    }
}

int frmInhaltsmessung::TopOf(const QWidget* control) { return control->property("topTwips").toInt(); }

void frmInhaltsmessung::SetHeightTwips(int twips)
{
    setProperty("heightTwips", twips);
    resize(width(), Twips::toPixels(twips));
}

int frmInhaltsmessung::HeightTwips() const { return property("heightTwips").toInt(); }
