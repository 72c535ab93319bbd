/*
 * Shows one staff row in a fixed-size dialog whose controls are placed in twips. The constructor
 * makes the fixed boxes, the eight group boxes and one hidden pair of label and box as a template.
 * SetTextFields then walks through the columns of the table definition, sends each by its name to
 * the matching control, and adds a locked pair at the bottom for every column that has none. The
 * window's height follows from the number of these pairs, so it is set last.
 */
#include "staff/frmPZuordnung.h"

#include "platform/JetDatabase.h"
#include "platform/JetRecordset.h"
#include "platform/Twips.h"
#include "shell/field_values.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QCheckBox>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Places in twips: left, top, width, height.
void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height));
}

constexpr int kTemplateTop = 5316;
// 60 twips below the top of its box, the same offset the box helper in the constructor gives the
// fixed labels.
constexpr int kTemplateLabelTop = 5376;
// From the top of one user field to the next: a box is 300 high, which leaves a gap of 180.
constexpr int kUserFieldStep = 480;
// Counted from the top of the last user field, not from its bottom: 300 of the 960 are the box
// itself, 660 stay free below it.
constexpr int kBottomMargin = 960;

} // namespace

frmPZuordnung::frmPZuordnung(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPZuordnung"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Only the width lasts (8190 - 120 = 8070 twips); the height is replaced at the end of the
    // constructor and again in SetTextFields.
    setFixedSize(Twips::toPixels(8190 - 120), Twips::toPixels(6195 - 400));

    btnQuit = MakeDialogButton(this, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    place(btnQuit, 52, 52, 1230, 360);
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);

    lblNrLabel = MakeNamedLabel(this, "lblNrLabel", QStringLiteral("Nr:"));
    lblNrLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(lblNrLabel, 1740, 84, 432, 252);
    lblNr = MakeNamedLabel(this, "lblNr", QStringLiteral("00000"));
    SetTextColour(lblNr, QColor(255, 128, 128));
    place(lblNr, 2280, 84, 1032, 252);

    auto box = [this](const char* name, const QString& caption, int left, int top, int width, int maxLength,
                      int labelLeft) {
        // name + 3 skips the prefix "txt", so "txtAnrede" gives the label "lblAnrede"; a name
        // passed here must start with a prefix of three letters.
        auto* label = MakeNamedLabel(this, (QByteArray("lbl") + QByteArray(name + 3)).constData(), caption);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(label, labelLeft, top + 60, 1032, 252);
        // A maxLength of 0 means no limit of its own, as for the PLZ; 32767 is what a QLineEdit
        // takes by default.
        QLineEdit* b = MakeNamedBox(this, name, maxLength > 0 ? maxLength : 32767);
        b->setReadOnly(true);
        place(b, left, top, width, 300);
        return b;
    };
    txtAnrede = box("txtAnrede", QStringLiteral("Anrede"), 1296, 516, 2055, 30, 156);
    txtVorname = box("txtVorname", QStringLiteral("Vorname"), 4608, 516, 3015, 30, 3456);
    txtName = box("txtName", QStringLiteral("Name"), 1296, 936, 3795, 30, 156);
    txtGebDatum = box("txtGebDatum", QStringLiteral("GebDatum"), 6576, 936, 1035, 12, 5436);
    txtStrasse = box("txtStrasse", QStringLiteral("Strasse"), 1296, 1356, 3255, 30, 156);
    txtPLZ = box("txtPLZ", QStringLiteral("PLZ"), 1296, 1776, 915, 0, 156);
    txtOrt = box("txtOrt", QStringLiteral("Ort"), 3456, 1776, 4155, 30, 2316);
    txtCode = box("txtCode", QStringLiteral("Code"), 1296, 2196, 2535, 16, 156);
    txtKundenNr = box("txtKundenNr", QStringLiteral("KundenNr"), 5076, 2196, 2535, 100, 3936);
    txtTelefon1 = box("txtTelefon1", QStringLiteral("Telefon 1"), 1296, 2616, 2535, 30, 156);
    txtTelefon2 = box("txtTelefon2", QStringLiteral("Telefon 2"), 5076, 2616, 2535, 30, 3936);
    txtEmail = box("txtEmail", QStringLiteral("Email"), 1296, 3036, 6315, 128, 156);
    txtTermin1 = box("txtTermin1", QStringLiteral("Termin 1"), 1296, 3456, 1035, 12, 156);
    txtGrund1 = box("txtGrund1", QStringLiteral("Grund 1"), 3576, 3456, 4035, 30, 2436);
    txtTermin2 = box("txtTermin2", QStringLiteral("Termin 2"), 1296, 3876, 1035, 12, 156);
    txtGrund2 = box("txtGrund2", QStringLiteral("Grund 2"), 3576, 3876, 4035, 30, 2436);
    txtNotiz = box("txtNotiz", QStringLiteral("Notiz"), 1296, 4296, 6315, 128, 156);

    // Stands to the right of the street, whose box ends at 1296 + 3255 = 4551 twips.
    pnlCheck = new QFrame(this);
    pnlCheck->setObjectName(QStringLiteral("pnlCheck"));
    place(pnlCheck, 5904, 1296, 1740, 408);
    chkSperre = new QCheckBox(QStringLiteral("Sperre"), pnlCheck);
    chkSperre->setObjectName(QStringLiteral("chkSperre"));
    // Locked by disabling, so it is drawn grey; the group boxes below keep their normal look and
    // refuse mouse and focus instead.
    chkSperre->setEnabled(false);
    // Relative to pnlCheck, not to the window: 684 here is 5904 + 684 = 6588 in the dialog.
    place(chkSperre, 684, 72, 1035, 255);

    auto* groupLabel = MakeNamedLabel(this, "lblGruppe", QStringLiteral("Gruppe"));
    groupLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(groupLabel, 216, 4776, 1032, 252);
    pnlGruppe = new QFrame(this);
    pnlGruppe->setObjectName(QStringLiteral("pnlGruppe"));
    place(pnlGruppe, 1296, 4776, 6312, 432);
    // Left edges inside pnlGruppe; the last box ends at 5700 + 435 = 6135 of the panel's 6312
    // twips.
    const int xs[8] = {180, 960, 1740, 2580, 3360, 4140, 4920, 5700};
    for (int k = 0; k < 8; ++k) {
        // Captions count from 1, object names and list indexes from 0: chkGruppe_0 shows "1" and
        // stands for bit 0 of the field "Gruppe".
        auto* c = new QCheckBox(QString::number(k + 1), pnlGruppe);
        c->setObjectName(QStringLiteral("chkGruppe_%1").arg(k));
        // the caption stands to the left of the box
        c->setLayoutDirection(Qt::RightToLeft);
        // shown, not changed: a click does nothing
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without the focus the space key cannot toggle the box either.
        c->setFocusPolicy(Qt::NoFocus);
        place(c, xs[k], 60, 435, 315);
        chkGruppe << c;
    }

    auto* feld = MakeNamedBox(this, "txtFeld_0", 80);
    feld->setReadOnly(true);
    place(feld, 1296, kTemplateTop, 6315, 300);
    // Stays hidden because the first user column is put on exactly this place.
    feld->hide();
    txtFeld << feld;
    auto* feldLabel = MakeNamedLabel(this, "lblFeld_0", QStringLiteral("Feld0"));
    feldLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(feldLabel, 156, kTemplateLabelTop, 1032, 252);
    feldLabel->hide();
    lblFeld << feldLabel;

    setFixedHeight(Twips::toPixels(kTemplateTop + kBottomMargin));
    ApplyGlobalFont(this);
}

QLineEdit* frmPZuordnung::boxOf(const QString& field) const
{
    // Also holds the three dates. "Nr", "Sperre" and "Gruppe" are missing because other controls
    // show them, so SetTextFields has to test for these names itself.
    static const QHash<QString, QLineEdit* frmPZuordnung::*> boxes = {
        {QStringLiteral("Anrede"), &frmPZuordnung::txtAnrede},     {QStringLiteral("Vorname"), &frmPZuordnung::txtVorname},
        {QStringLiteral("Name"), &frmPZuordnung::txtName},         {QStringLiteral("Strasse"), &frmPZuordnung::txtStrasse},
        {QStringLiteral("PLZ"), &frmPZuordnung::txtPLZ},           {QStringLiteral("Ort"), &frmPZuordnung::txtOrt},
        {QStringLiteral("Code"), &frmPZuordnung::txtCode},         {QStringLiteral("KundenNr"), &frmPZuordnung::txtKundenNr},
        {QStringLiteral("Telefon1"), &frmPZuordnung::txtTelefon1}, {QStringLiteral("Telefon2"), &frmPZuordnung::txtTelefon2},
        {QStringLiteral("Email"), &frmPZuordnung::txtEmail},       {QStringLiteral("Grund1"), &frmPZuordnung::txtGrund1},
        {QStringLiteral("Grund2"), &frmPZuordnung::txtGrund2},     {QStringLiteral("Notiz"), &frmPZuordnung::txtNotiz},
        {QStringLiteral("GebDatum"), &frmPZuordnung::txtGebDatum}, {QStringLiteral("Termin1"), &frmPZuordnung::txtTermin1},
        {QStringLiteral("Termin2"), &frmPZuordnung::txtTermin2},
    };
    const auto it = boxes.constFind(field);
    return it == boxes.constEnd() ? nullptr : this->*(it.value());
}

void frmPZuordnung::SetTextFields(jet::Recordset& rs)
{
    ShownFields.clear();
    // The order of the table definition is also the order of the user columns on the screen, as
    // each pair is placed when its name comes up.
    for (const QString& name : Shell::MainDatabase.tableDef(QStringLiteral("Personal")).fieldNames())
        if (!name.startsWith(QLatin1Char('#')))
            ShownFields << name;

    int n = 0;
    for (const QString& name : ShownFields) {
        const QVariant v = rs.value(name);
        const bool null = IsNull(v);
        // the names are compared exactly: a field spelled otherwise is a user column
        const bool dateField = name == QLatin1String("GebDatum") || name == QLatin1String("Termin1")
            || name == QLatin1String("Termin2");
        if (name == QLatin1String("Nr")) {
            // For a null number the label keeps the "00000" from the constructor.
            if (!null)
                lblNr->setText(HandOverText(v));
        } else if (dateField) {
            const QString text = null ? QString() : HandOverText(v);
            // The stored text "00:00:00" stands for no date and must not appear in the box. The
            // result of boxOf needs no check here, as all three date names are in its table.
            if (text != QLatin1String("00:00:00"))
                boxOf(name)->setText(text);
        } else if (QLineEdit* b = boxOf(name)) {
            if (!null)
                b->setText(HandOverText(v));
        } else if (name == QLatin1String("Sperre")) {
            // Jet stores a true yes/no value as -1; null and any other number leave the box
            // cleared.
            chkSperre->setChecked(!null && v.toLongLong() == -1);
        } else if (name == QLatin1String("Gruppe")) {
            const qint64 bits = null ? 0 : v.toLongLong();
            // Bit k stands for group k + 1: the value 5 (binary 101) ticks groups 1 and 3. Null
            // ticks none, and bits above the eighth are ignored.
            for (int k = 0; k < 8; ++k)
                chkGruppe[k]->setChecked(bits & (qint64(1) << k));
        } else {
            // Counts from 1, since number 0 belongs to the template.
            ++n;
            // The pointer from constData() is valid only until the end of this statement; kept in
            // a variable of its own it would dangle.
            auto* feld = MakeNamedBox(this, QStringLiteral("txtFeld_%1").arg(n).toUtf8().constData(), 80);
            feld->setReadOnly(true);
            // The third user column, for example, stands at 5316 + 2 * 480 = 6276 twips.
            place(feld, 1296, kTemplateTop + (n - 1) * kUserFieldStep, 6315, 300);
            if (!null)
                feld->setText(HandOverText(v));
            auto* label = MakeNamedLabel(this, QStringLiteral("lblFeld_%1").arg(n).toUtf8().constData(), name);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            place(label, 156, kTemplateLabelTop + (n - 1) * kUserFieldStep, 1032, 252);
            // ApplyGlobalFont ran in the constructor, before this pair existed; the template was
            // there and passes its font on.
            label->setFont(lblFeld[0]->font());
            feld->setFont(txtFeld[0]->font());
            // Qt does not show a child by itself when it is added to a window that is already
            // visible.
            feld->show();
            label->show();
            txtFeld << feld;
            lblFeld << label;
        }
    }
    // the client area ends below the top of the last user field (or the hidden template)
    setFixedHeight(Twips::toPixels(kTemplateTop + std::max(n - 1, 0) * kUserFieldStep + kBottomMargin));
}

void frmPZuordnung::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        btnQuit->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
