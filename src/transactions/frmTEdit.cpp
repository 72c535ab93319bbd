/*
 * Runs the editor of one fuelling: it fills the boxes from the list row held in Shell, keeps
 * neighbours and figures up to date, and saves. A changed date, time, vehicle or grade leads to
 * LoadNeighbours, which keeps the fuellings before and after in neighbours_; currentFigures
 * combines them with the boxes, and the Update methods show the result. The labels are data as
 * well: the checks and BuildSave read the figures back from them. PrepareSave therefore has to run
 * before SaveEntry, as it refreshes the neighbours and works out the following fuelling's
 * deviation.
 */
#include "transactions/frmTEdit.h"

#include "link/fuel_figures.h"
#include "platform/Calendar.h"
#include "platform/Currency.h"
#include "platform/JetDatabase.h"
#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "transactions/frmStatus.h"
#include "transactions/frmTStationSelector.h"
#include "transactions/transactions_state.h"
#include "transactions/fuel_pickers.h"
#include "transactions/fuel_save.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

const QString kFirstEntry = QStringLiteral(" Erster Eintrag");
const QString kLastEntry = QStringLiteral("Letzter Eintrag");
const QString kNew = QStringLiteral("Neu");
const QString kNoReading = QStringLiteral("Keine KM-Angabe");
// Both texts are shown by showDeviation and compared again in BuildSave, so the two places must
// use the same constants.
const QString kOverflow = QStringLiteral("Überlauf");
const QString kUnderflow = QStringLiteral("Unterlauf");
const QString kStatusChooserTip = QStringLiteral("Status auswählen");
// The handed-over fields that only an editor with driver and odometer takes over.
const QStringList kDriverAndOdometerFields{QStringLiteral("Personal"), QStringLiteral("PPtr"), QStringLiteral("KM-Stand"),
                                           QStringLiteral("KM"), QStringLiteral("Verbrauch"), QStringLiteral("Schnitt")};
// A second as a fraction of a day. The neighbour bounds lie half a second beyond one second,
// so that a fuelling stored exactly one second away is never a neighbour, whatever the last
// binary digit of the stored serial says, and one two seconds away always is.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kNeighbourGap = 1.5 * kSecond;

QLabel* makeValue(QWidget* parent, const char* name)
{
    QLabel* l = MakeNamedLabel(parent, name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(70);
    return l;
}

QPushButton* makeChooser(QWidget* parent, const char* name, const QString& tip)
{
    QPushButton* b = MakeDialogButton(parent, name, QStringLiteral("<"), tip);
    b->setFixedWidth(24);
    return b;
}

// Whole numbers of the labels and boxes as VB's Val reads them: digits after an optional sign.
qint64 wholeNumber(const QString& text)
{
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(NumberFromText(text));
}

// A handed-over number formatted with a pattern; an empty value stays empty.
QString formatted(const QString& value, double factor, const QString& pattern)
{
    // With the factor 0.01 a stored quantity of 4550 appears as 45.50.
    if (TrimBlanks(value).isEmpty())
        return {};
    return FormatNumber(NumberFromText(value) * factor, pattern);
}

double currencyOf(const QString& text)
{
    // Passes the number through the Currency type, so that the price calculations start from its
    // value and not from the raw double.
    return Currency::fromDouble(NumberFromText(text)).toDouble();
}

} // namespace

frmTEdit::frmTEdit(QWidget* parent)
    : EditDialog(parent)
{
    setObjectName(QStringLiteral("frmTEdit"));
    buildWindow();
    ApplyGlobalFont(this);
}

void frmTEdit::buildWindow()
{
    // the top row: the buttons now, the dummy box at its right end further down
    auto* top = new QHBoxLayout;
    // the help topic is this editor's or, for the booking editor, that one's
    const ButtonRow buttons =
        AddButtonRow(top, "btnWeiter", QStringLiteral("Änderungen"), HelpTopic([this] { return HelpContextNumber; }));
    btnWeiter = buttons.confirm;
    btnAbbrechen = buttons.cancel;
    btnHelp = buttons.help;
    // "?" has no tip here
    btnHelp->setToolTip({});
    // A narrow, frameless box in the button colour that hardly shows. It takes the focus away from
    // the choosers once a choice has been applied.
    txtDummy = new QLineEdit(this);
    txtDummy->setObjectName(QStringLiteral("txtDummy"));
    txtDummy->setFrame(false);
    txtDummy->setFixedWidth(8);
    QPalette face = txtDummy->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    txtDummy->setPalette(face);

    pnlDavor = new QGroupBox(this);
    pnlDavor->setObjectName(QStringLiteral("pnlDavor"));
    lblDavor = MakeNamedLabel(pnlDavor, "lblDavor", QStringLiteral("-"));
    lblDatumDavor = makeValue(pnlDavor, "lblDatumDavor");
    lblKMStandDavor = makeValue(pnlDavor, "lblKMStandDavor");

    txtDatum = MakeNamedBox(this, "txtDatum", 12, false);
    txtZeit = MakeNamedBox(this, "txtZeit", 12, false);
    lblFahrzeug = makeValue(this, "lblFahrzeug");
    lblFNr = makeValue(this, "lblFNr");
    lblPersonal = makeValue(this, "lblPersonal");
    lblPNr = makeValue(this, "lblPNr");
    lblStatus = makeValue(this, "lblStatus");
    lblStation = makeValue(this, "lblStation");
    lblSorte = makeValue(this, "lblSorte");
    txtPreisL = MakeNamedBox(this, "txtPreisL", 12, true);
    txtMenge = MakeNamedBox(this, "txtMenge", 30, true);
    txtKMStand = MakeNamedBox(this, "txtKMStand", 30, true);
    lblKM = makeValue(this, "lblKM");
    lblKMlbl = MakeNamedLabel(this, "lblKMlbl", QStringLiteral("KM"));
    const QString options[3] = {QStringLiteral("Normal"), QStringLiteral("Übernahme"), QStringLiteral("Nicht angeben")};
    for (int i = 0; i < 3; ++i) {
        optKM[i] = new QRadioButton(options[i], this);
        optKM[i]->setObjectName(QStringLiteral("optKM_%1").arg(i));
        // Connected at once although SelectOdometerOption uses labels that are created further
        // down. This works because no option is checked while the window is being built.
        connect(optKM[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                SelectOdometerOption(i);
        });
    }
    lblVerbrauch = makeValue(this, "lblVerbrauch");
    lblVerbrauchlbl = MakeNamedLabel(this, "lblVerbrauchlbl", QStringLiteral("Verbrauch"));
    lblSchnitt = makeValue(this, "lblSchnitt");
    lblSchnittlbl = MakeNamedLabel(this, "lblSchnittlbl", QStringLiteral("Abweichung in %"));
    lblUeberlauf = MakeNamedLabel(this, "lblÜberlauf");
    SetTextColour(lblUeberlauf, QColor(255, 0, 0));
    lblUeberlauf->hide();
    txtPreis = MakeNamedBox(this, "txtPreis", 12, true);
    txtRabatt = MakeNamedBox(this, "txtRabatt", 12, true);

    pnlDanach = new QGroupBox(this);
    pnlDanach->setObjectName(QStringLiteral("pnlDanach"));
    lblDanach = MakeNamedLabel(pnlDanach, "lblDanach", QStringLiteral("-"));
    lblDatumDanach = makeValue(pnlDanach, "lblDatumDanach");
    lblKMStandDanach = makeValue(pnlDanach, "lblKMStandDanach");
    lblMengeDanach = makeValue(pnlDanach, "lblMengeDanach");
    lblVerbrauchDanach = makeValue(pnlDanach, "lblVerbrauchDanach");
    lblKMDanach = makeValue(pnlDanach, "lblKMDanach");
    lblLast = MakeNamedLabel(this, "lblLast", QStringLiteral("Höchster KM-Stand für dieses Fahrzeug"));
    QFont bold = lblLast->font();
    bold.setBold(true);
    lblLast->setFont(bold);
    SetTextColour(lblLast, QColor(255, 128, 128));
    lblLast->hide();

    btnZeit = makeChooser(this, "btnZeit", QStringLiteral("Aktuelles Datum setzen"));
    btnFNr = makeChooser(this, "btnFNr", QStringLiteral("Fahrzeug auswählen"));
    btnPNr = makeChooser(this, "btnPNr", QStringLiteral("Personal auswählen"));
    btnStatus = makeChooser(this, "btnStatus", kStatusChooserTip);
    btnStation = makeChooser(this, "btnStation", kStatusChooserTip);
    btnSorte = makeChooser(this, "btnSorte", kStatusChooserTip);
    // Both choosers start hidden. SetTextFields and ApplyStatus show the one that fits the status,
    // and CheckChanges goes by which is shown when it places the focus.
    btnStation->hide();
    btnSorte->hide();
    btnPreis = makeChooser(this, "btnPreis", QStringLiteral("Preis aus Menge Lagerpreis und Rabatt  berechnen"));
    btnRabatt = makeChooser(this, "btnRabatt", QStringLiteral("Preis aus Preis, Rabatt  und Menge berechnen"));

    // layout: buttons, the previous fuelling, the fuelling's fields, the following fuelling
    top->addStretch();
    top->addWidget(txtDummy);

    auto* before = new QGridLayout(pnlDavor);
    before->addWidget(lblDavor, 0, 0, 1, 4);
    before->addWidget(new QLabel(QStringLiteral("Datum/Zeit"), pnlDavor), 1, 0);
    before->addWidget(lblDatumDavor, 1, 1);
    before->addWidget(new QLabel(QStringLiteral("KM-Stand"), pnlDavor), 1, 2);
    before->addWidget(lblKMStandDavor, 1, 3);

    auto* g = new QGridLayout;
    int row = 0;
    // Fills one grid row with one or two captioned fields and their choosers, then moves `row` on.
    // The rows built by hand below have to advance it themselves, with row++ in their last cell.
    auto line = [&](const QString& caption, QWidget* field, QWidget* chooser, const QString& caption2 = {},
                    QWidget* field2 = nullptr, QWidget* chooser2 = nullptr) {
        g->addWidget(new QLabel(caption, this), row, 0);
        g->addWidget(field, row, 1);
        if (chooser)
            g->addWidget(chooser, row, 2);
        if (field2) {
            g->addWidget(new QLabel(caption2, this), row, 3);
            g->addWidget(field2, row, 4);
            if (chooser2)
                g->addWidget(chooser2, row, 5);
        }
        ++row;
    };
    line(QStringLiteral("Datum"), txtDatum, nullptr, QStringLiteral("Zeit"), txtZeit, btnZeit);
    line(QStringLiteral("Fahrzeug"), lblFahrzeug, btnFNr, QStringLiteral("FNr"), lblFNr);
    line(QStringLiteral("Personal"), lblPersonal, btnPNr, QStringLiteral("PNr"), lblPNr);
    line(QStringLiteral("Status"), lblStatus, btnStatus, QStringLiteral("Station"), lblStation, btnStation);
    line(QStringLiteral("Sorte"), lblSorte, btnSorte, QStringLiteral("Preis/L"), txtPreisL);
    line(QStringLiteral("Menge"), txtMenge, nullptr, QStringLiteral("KM-Stand"), txtKMStand);
    auto* optionRow = new QHBoxLayout;
    for (QRadioButton* o : optKM)
        optionRow->addWidget(o);
    g->addLayout(optionRow, row++, 1, 1, 5);
    g->addWidget(lblKMlbl, row, 0);
    g->addWidget(lblKM, row, 1);
    g->addWidget(lblVerbrauchlbl, row, 3);
    g->addWidget(lblVerbrauch, row++, 4);
    g->addWidget(lblSchnittlbl, row, 0);
    g->addWidget(lblSchnitt, row, 1);
    g->addWidget(lblUeberlauf, row++, 3, 1, 2);
    line(QStringLiteral("Preis"), txtPreis, btnPreis, QStringLiteral("Rabatt"), txtRabatt, btnRabatt);
    // `line` has already moved on, so row - 1 is the price row; the unit stands to the right of
    // the discount's chooser.
    g->addWidget(new QLabel(QStringLiteral("C/L"), this), row - 1, 6);
    g->addWidget(lblLast, row++, 0, 1, 6);

    auto* after = new QGridLayout(pnlDanach);
    after->addWidget(lblDanach, 0, 0, 1, 4);
    after->addWidget(new QLabel(QStringLiteral("Datum/Zeit"), pnlDanach), 1, 0);
    after->addWidget(lblDatumDanach, 1, 1);
    after->addWidget(new QLabel(QStringLiteral("KM-Stand"), pnlDanach), 1, 2);
    after->addWidget(lblKMStandDanach, 1, 3);
    after->addWidget(new QLabel(QStringLiteral("Menge"), pnlDanach), 2, 0);
    after->addWidget(lblMengeDanach, 2, 1);
    after->addWidget(new QLabel(QStringLiteral("Verbrauch"), pnlDanach), 2, 2);
    after->addWidget(lblVerbrauchDanach, 2, 3);
    after->addWidget(new QLabel(QStringLiteral("KM"), pnlDanach), 3, 0);
    after->addWidget(lblKMDanach, 3, 1);

    auto* main = new QVBoxLayout(this);
    // The window is always as large as what it shows: the odometer options and the highest
    // reading hide and show whole rows, and a window that kept its size would hand their
    // space to the panels and boxes, which would grow and move while the clerk looks at them.
    main->setSizeConstraint(QLayout::SetFixedSize);
    main->addLayout(top);
    main->addWidget(pnlDavor);
    main->addLayout(g);
    main->addWidget(pnlDanach);
    main->addWidget(userFieldHost());

    connect(btnZeit, &QPushButton::clicked, this, &frmTEdit::SetCurrentTime);
    connect(btnFNr, &QPushButton::clicked, this, &frmTEdit::ChooseVehicle);
    connect(btnPNr, &QPushButton::clicked, this, &frmTEdit::ChoosePerson);
    connect(btnStatus, &QPushButton::clicked, this, &frmTEdit::ChooseStatus);
    connect(btnSorte, &QPushButton::clicked, this, &frmTEdit::ChooseForeignGrade);
    connect(btnStation, &QPushButton::clicked, this, &frmTEdit::ChooseStation);
    connect(btnPreis, &QPushButton::clicked, this, &frmTEdit::PriceFromPricePerLitre);
    connect(btnRabatt, &QPushButton::clicked, this, &frmTEdit::PriceLessDiscount);

    // A check returns false to refuse what was typed. FocusText holds the text to compare with, so
    // neighbours and figures are worked out again only when the text differs from it.
    WatchField(txtDatum, [this](QLineEdit* b) { return checkDate(b); });
    WatchField(txtZeit, [this](QLineEdit* b) { return checkTime(b); });
    WatchField(txtMenge, [this](QLineEdit* b) {
        QString out;
        // There is a third result besides valid and invalid: it leaves the text as it stands and
        // is accepted.
        const qint16 r = CheckDecimalInput(b->text(), out, 0, 100000000);
        if (r == kDecimalInvalid)
            return false;
        if (r == kDecimalValid)
            b->setText(out);
        // The quantity plays no part in the search for neighbours, so only the consumption has to
        // be worked out again, and only in an editor that shows it.
        if (DriverAndOdometer && b->text() != FocusText)
            UpdateConsumption();
        return true;
    });
    WatchField(txtKMStand, [this](QLineEdit* b) {
        // An empty reading is accepted here, because whether one is needed depends on the odometer
        // option; CheckChanges decides that.
        if (!b->text().isEmpty() && !CheckIntegerRange(b->text(), 0, 99999999))
            return false;
        if (b->text() != FocusText)
            UpdateKmDifferences();
        return true;
    });
    WatchField(txtPreis, [](QLineEdit* b) {
        QString out;
        const qint16 r = CheckDecimalInput(b->text(), out, 0, 100000000);
        if (r == kDecimalValid)
            b->setText(out);
        return r != kDecimalInvalid;
    });
    WatchField(txtPreisL, [](QLineEdit* b) {
        QString out;
        // The price per litre keeps three decimals, unlike the total price.
        const qint16 r = CheckDecimalInputFormatted(b->text(), out, 0, 100000000, QStringLiteral("0.000"));
        if (r == kDecimalValid)
            b->setText(out);
        return r != kDecimalInvalid;
    });
    WatchField(txtRabatt, [this](QLineEdit* b) {
        // The lower limit is read at the time of the check, so a limit that a derived constructor
        // sets later still applies.
        return b->text().isEmpty() || CheckIntegerRange(b->text(), DiscountMinimum, 9999);
    });
}

// ---- field checks ------------------------------------------------------------------------

bool frmTEdit::checkDate(QLineEdit* box)
{
    QString text = box->text();
    if (!text.isEmpty()) {
        // a day the month does not have would be stored as one of the next month
        if (CheckCalendarDateInput(text).isEmpty()) {
            // The text is put back on refusal too, so the box shows what the check has left in it.
            box->setText(text);
            return false;
        }
        box->setText(text);
    }
    // Called without messages, since other fields may still be empty while the user is typing.
    if (box->text() != FocusText)
        LoadNeighbours(false);
    return true;
}

// Accepts hours alone, hours and minutes, or all three parts, with any of the usual separators,
// and writes them back in full: "14" becomes "14:00:00", "7.5" becomes "07:05:00" (five minutes,
// not half an hour), and an empty box becomes midnight.
bool frmTEdit::checkTime(QLineEdit* box)
{
    QString text = box->text();
    if (text.isEmpty())
        text = QStringLiteral("00:00:00");
    // Turning every separator into a colon first leaves the splitting below with one character to
    // look for.
    for (QChar& c : text) {
        if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('/'))
            c = QLatin1Char(':');
    }
    const qsizetype first = text.indexOf(QLatin1Char(':'));
    QString hours = first < 0 ? text : text.left(first);
    QString minutes = QStringLiteral("0");
    QString seconds = QStringLiteral("0");
    if (first >= 0) {
        const QString rest = text.mid(first + 1);
        const qsizetype second = rest.indexOf(QLatin1Char(':'));
        minutes = second < 0 ? rest : rest.left(second);
        if (second >= 0)
            seconds = rest.mid(second + 1);
    }
    if (!CheckIntegerRange(hours, 0, 23) || !CheckIntegerRange(minutes, 0, 59) || !CheckIntegerRange(seconds, 0, 59))
        return false;
    box->setText(QStringLiteral("%1:%2:%3")
                     .arg(hours.toInt(), 2, 10, QLatin1Char('0'))
                     .arg(minutes.toInt(), 2, 10, QLatin1Char('0'))
                     .arg(seconds.toInt(), 2, 10, QLatin1Char('0')));
    if (box->text() != FocusText)
        LoadNeighbours(false);
    return true;
}

// ---- filling from the list's row ------------------------------------------------------------

void frmTEdit::SetTextFields()
{
    // Everything is reset first, because the row may lack some fields. -1 stands for no reference.
    // The members ending in Save keep what the row held, so that saving can tell what has changed
    // and which stock to give back.
    LagerMenge = 0;
    EintragNr = FahrzeugNr = FahrzeugNrSave = PersonalNr = PersonalNrSave = -1;
    LagerStation.clear();
    LagerSorte.clear();
    LagerStationSave.clear();
    LagerSorteSave.clear();

    const QStringList& names = Shell::RowFieldNames;
    const QStringList& values = Shell::RowFieldValues;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // The two lists are matched by index; a name without a value counts as empty.
        const QString value = i < values.size() ? values.at(i) : QString();
        const bool empty = TrimBlanks(value).isEmpty();
        // Skipped fields leave the labels blank and PersonalNr at -1.
        if (!DriverAndOdometer && kDriverAndOdometerFields.contains(name))
            continue;
        if (name == QLatin1String("Datum")) {
            // The first ten characters are the date and the rest is the time. A shorter value
            // leaves both boxes alone.
            if (value.size() >= 10) {
                txtDatum->setText(value.left(10));
                txtZeit->setText(value.mid(10).trimmed());
            }
        } else if (name == QLatin1String("Personal")) {
            lblPersonal->setText(value);
        } else if (name == QLatin1String("Fahrzeug")) {
            lblFahrzeug->setText(value);
        } else if (name == QLatin1String("PPtr")) {
            lblPNr->setText(value);
            if (!empty)
                PersonalNr = PersonalNrSave = qint32(wholeNumber(value));
        } else if (name == QLatin1String("FPtr")) {
            lblFNr->setText(value);
            if (!empty)
                FahrzeugNr = FahrzeugNrSave = qint32(wholeNumber(value));
        } else if (name == QLatin1String("Status")) {
            lblStatus->setText(value);
        } else if (name == QLatin1String("Menge")) {
            // The box shows litres, while LagerMenge keeps the stored hundredths: 4550 is shown as
            // 45.50 and would be given back to the stock as 4550.
            txtMenge->setText(formatted(value, 0.01, QStringLiteral("0.00")));
            if (!empty)
                LagerMenge = double(wholeNumber(value));
        } else if (name == QLatin1String("Station")) {
            lblStation->setText(value);
            LagerStation = LagerStationSave = value;
        } else if (name == QLatin1String("Sorte")) {
            lblSorte->setText(value);
            LagerSorte = LagerSorteSave = value;
        } else if (name == QLatin1String("KM-Stand")) {
            // The sign of the stored reading carries the odometer option: 52000 is a normal
            // reading, -52000 is shown as 52000 with option 1, and 0 or an empty value means that
            // no reading was given.
            const qint64 reading = empty ? 0 : wholeNumber(value);
            if (reading == 0) {
                // SelectOdometerOption rewrites the kilometre, consumption and deviation labels,
                // so the row's own figures stay only if their fields come after this one.
                SelectOdometerOption(2);
            } else if (reading > 0) {
                SelectOdometerOption(0);
                txtKMStand->setText(QString::number(reading));
            } else {
                SelectOdometerOption(1);
                txtKMStand->setText(QString::number(-reading));
            }
        } else if (name == QLatin1String("KM")) {
            lblKM->setText(value);
        } else if (name == QLatin1String("Verbrauch")) {
            lblVerbrauch->setText(value);
        } else if (name == QLatin1String("Schnitt")) {
            lblSchnitt->setText(value);
        } else if (name == QLatin1String("Preis")) {
            txtPreis->setText(formatted(value, 1, QStringLiteral("0.00")));
        } else if (name == QLatin1String("Preis/L")) {
            txtPreisL->setText(formatted(value, 1, QStringLiteral("0.000")));
        } else if (name == QLatin1String("Rabatt")) {
            // A discount of 0 is shown as an empty box; when saving, an empty box is read as 0
            // again.
            txtRabatt->setText(value == QLatin1String("0") ? QString() : value);
        } else if (name == QLatin1String("Nr")) {
            if (!empty)
                EintragNr = qint32(wholeNumber(value));
        }
    }
    // BuildCommonSave compares the boxes with these texts to see which amounts the user has
    // touched.
    PreisShown_ = txtPreis->text();
    PreisLShown_ = txtPreisL->text();
    RabattShown_ = txtRabatt->text();
    // Stock is booked by station and grade. Without both there is nothing to give back, and a
    // LagerMenge of 0 tells BuildCommonSave so.
    if (LagerStation.isEmpty() || LagerSorte.isEmpty())
        LagerMenge = 0;

    // Fuellings from the own stations get the station chooser, others the grade chooser; without a
    // status neither appears.
    const QString status = lblStatus->text();
    if (status.startsWith(QLatin1String("System")) || status == QLatin1String("Eigentankung"))
        btnStation->show();
    else if (!status.isEmpty())
        btnSorte->show();
}

// ---- neighbours and figures ------------------------------------------------------------------

bool frmTEdit::LoadNeighbours(bool verbose)
{
    // The display and the stored neighbours are cleared before the first check, so a search that
    // is refused or fails leaves no figures of another vehicle or time behind.
    lblDavor->show();
    lblDanach->show();
    for (QLabel* l : {lblDatumDavor, lblKMStandDavor, lblDatumDanach, lblKMStandDanach, lblMengeDanach})
        l->clear();
    lblDavor->setText(kFirstEntry);
    lblDanach->setText(kLastEntry);
    lblLast->hide();
    for (QLabel* l : {lblKM, lblKMDanach}) {
        l->clear();
        SetTextColour(l, Qt::black);
    }
    for (QLabel* l : {lblSchnitt, lblVerbrauch, lblVerbrauchDanach, lblUeberlauf})
        l->clear();
    NachfolgeNr = NachfolgeFahrzeugNr = -1;
    neighbours_ = Neighbours{};

    // With `verbose` the reason is shown, as before saving; without it the method just returns
    // false, so that half-filled fields do not bring up messages.
    auto refuse = [verbose](const QString& text) {
        if (verbose)
            Warn(text);
        return false;
    };
    // A new fuelling has no number yet, so -1 is refused only in the other modes.
    if (Mode != QLatin1String("N") && EintragNr == -1)
        return refuse(QStringLiteral("Referenz zum aktuellen Tankdateneintrag ungültig"));
    if (FahrzeugNr == -1)
        return refuse(QStringLiteral("Referenz zum aktuellen Fuhrparkeintrag ungültig"));
    if (txtDatum->text().isEmpty())
        return refuse(QStringLiteral("Datumseintrag fehlt"));
    if (lblSorte->text().isEmpty())
        return refuse(QStringLiteral("Eintrag für Sorte fehlt"));

    // The missing time is written into the box as well, so the user sees the moment that was
    // searched for.
    if (txtZeit->text().isEmpty())
        txtZeit->setText(QStringLiteral("00:00:00"));
    QString time = txtZeit->text();
    const double moment = DateFromText(txtDatum->text()) + TimeFromText(time);

    try {
        NeighbourSearch search(Shell::MainDatabase);
        // For a fuelling at 12:00:00 the bounds are 11:59:58.5 and 12:00:01.5: one at 11:59:58 can
        // be the previous neighbour, one at 11:59:59 cannot. The grade is part of the search, so a
        // changed grade calls for a new one.
        neighbours_ = search.find(FahrzeugNr, lblSorte->text(), moment - kNeighbourGap, moment + kNeighbourGap, EintragNr);
    } catch (const jet::Error& e) {
        // A database error is reported even when `verbose` is false.
        Warn(QStringLiteral("Fehler beim Suchen von Daten, Code: ") + e.description());
        return false;
    }
    if (!DriverAndOdometer) {
        // readings are unknown here: none is shown and none is measured
        for (std::optional<Neighbour>* n : {&neighbours_.previous, &neighbours_.following}) {
            if (*n)
                (*n)->odometer.reset();
        }
    }

    auto showNeighbour = [](const Neighbour& n, QLabel* state, QLabel* date, QLabel* reading) {
        // Removes the "first entry" or "last entry" text that was set above, since a neighbour has
        // been found.
        state->clear();
        if (n.datum > 0)
            date->setText(FormatDateText(n.datum) + QLatin1Char(' ') + FormatTimeText(n.datum, true));
        // The same coding as in SetTextFields: a negative reading is shown as new, 0 as not given,
        // and a positive one needs no remark.
        if (n.odometer) {
            if (*n.odometer < 0)
                state->setText(kNew);
            else if (*n.odometer == 0)
                state->setText(kNoReading);
        }
        if (const auto shown = ShownReading(n))
            reading->setText(QString::number(*shown));
    };
    if (neighbours_.previous)
        showNeighbour(*neighbours_.previous, lblDavor, lblDatumDavor, lblKMStandDavor);
    if (const auto& after = neighbours_.following) {
        // Both numbers are kept for the save: one names the fuelling whose figures change along
        // with this one, the other the vehicle that its deviation is measured against.
        NachfolgeNr = after->nr;
        NachfolgeFahrzeugNr = after->vehicle.value_or(-1);
        if (after->quantity)
            lblMengeDanach->setText(FormatNumber(after->litres(), QStringLiteral("0.00")));
        showNeighbour(*after, lblDanach, lblDatumDanach, lblKMStandDanach);
    }
    if (DriverAndOdometer) {
        UpdateKmDifferences();
        UpdateConsumption();
    }
    return true;
}

EditorFigures frmTEdit::currentFigures() const
{
    // Collects the inputs afresh on each call, so the figures always match the boxes and the
    // neighbours found last. Each call also reads the vehicle from the database when one is
    // chosen.
    EditorInputs in;
    in.reading = txtKMStand->text();
    in.odometerOption = OdometerOption();
    in.quantity = txtMenge->text();
    in.previous = neighbours_.previous;
    in.following = neighbours_.following;
    if (!lblFNr->text().isEmpty()) {
        try {
            in.vehicle = ReadVehicleNominal(Shell::MainDatabase, qint32(wholeNumber(lblFNr->text())), true);
        } catch (const jet::Error&) {
            // no deviation then: it is a hint while typing, and the save measures again
        }
    }
    return compute(in);
}

void frmTEdit::UpdateKmDifferences()
{
    const EditorFigures f = currentFigures();
    // No value gives an empty label, which CheckChanges reads as nothing to check; a negative
    // distance is shown in red and refused there.
    const auto show = [](QLabel* l, const std::optional<qint64>& km) {
        l->setText(km ? QString::number(*km) : QString());
        SetTextColour(l, km && *km < 0 ? QColor(255, 0, 0) : QColor(Qt::black));
    };
    show(lblKM, f.km);
    show(lblKMDanach, f.kmToNext);
    UpdateConsumption();
    CheckHighestKmStand();
}

void frmTEdit::CheckHighestKmStand()
{
    // Works out the figures again, so the hint follows both the typed reading and the neighbours.
    lblLast->setVisible(currentFigures().highestReading);
}

void frmTEdit::UpdateConsumption()
{
    const EditorFigures f = currentFigures();
    lblVerbrauch->setText(f.consumption);
    showDeviation(f.deviation);
    lblVerbrauchDanach->setText(f.nextConsumption);
}

void frmTEdit::UpdateDeviation(const QString& vehicleNr, const QString& consumption)
{
    try {
        // The deviation is worked out before anything is shown, so an error in reading the vehicle
        // leaves the labels as they were.
        showDeviation(DeviationOf(consumption, ReadVehicleNominal(Shell::MainDatabase, qint32(wholeNumber(vehicleNr)), true)));
    } catch (const jet::Error&) {
        // the figures shown so far stay; the deviation is a hint while typing
    }
}

void frmTEdit::showDeviation(const ConsumptionDeviation& d)
{
    lblSchnitt->setText(d.text);
    // ">" and "<" become words here, and BuildSave turns the words back into the marks. Any other
    // mark clears the label.
    lblUeberlauf->setText(d.mark == QLatin1String(">")   ? kOverflow
                          : d.mark == QLatin1String("<") ? kUnderflow
                                                         : QString());
}

int frmTEdit::OdometerOption() const
{
    for (int i = 0; i < 3; ++i) {
        if (optKM[i]->isChecked())
            return i;
    }
    // A new fuelling starts without a choice; BuildSave has a rule of its own for that case.
    return -1;
}

void frmTEdit::setKmStandLocked(bool locked)
{
    txtKMStand->setReadOnly(locked);
    QPalette p = txtKMStand->palette();
    // The open colour comes from the application's palette, because an earlier lock may have
    // replaced the Base colour of the box itself.
    p.setColor(QPalette::Base, locked ? palette().color(QPalette::Window) : QApplication::palette().color(QPalette::Base));
    txtKMStand->setPalette(p);
}

void frmTEdit::SelectOdometerOption(int index)
{
    // Checking a button that was not checked emits toggled, which calls this method once more. In
    // that inner call the button is already checked, so no further signal follows and the
    // recursion ends.
    optKM[index]->setChecked(true);
    // Only the normal option measures a distance, so the figures are hidden and the reading box is
    // locked for the other two. Option 1 keeps the reading that stands there, option 2 clears it.
    const bool figures = index == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{lblSchnitt, lblSchnittlbl, lblVerbrauchlbl, lblVerbrauch,
                                                      lblUeberlauf, lblKM, lblKMlbl})
        w->setVisible(figures);
    setKmStandLocked(!figures);
    if (index == 2)
        txtKMStand->clear();
    UpdateKmDifferences();
    UpdateConsumption();
}

// ---- buttons and choosers ---------------------------------------------------------------------

void frmTEdit::SetCurrentTime()
{
    // Date and time come from one reading of the clock, so they cannot fall on different sides of
    // midnight.
    const QDateTime now = Calendar::Now();
    txtDatum->setText(FormatDateText(DaySerialFromDate(now.date())));
    txtZeit->setText(now.time().toString(QStringLiteral("hh:mm:ss")));
    LoadNeighbours(false);
}

void frmTEdit::ChooseVehicle()
{
    const PickedEntry picked = PickVehicle(this);
    ApplyVehicle(picked.nr, picked.name);
}

void frmTEdit::ApplyVehicle(qint32 nr, const QString& kennzeichen)
{
    // A negative number keeps the current vehicle, so a picker's result can be passed on
    // unchecked.
    if (nr < 0)
        return;
    lblFNr->setText(QString::number(nr));
    FahrzeugNr = nr;
    lblFahrzeug->setText(kennzeichen);
    // Neighbours belong to one vehicle. The search reads FahrzeugNr, which therefore has to be set
    // before this call.
    LoadNeighbours(false);
}

void frmTEdit::ChoosePerson()
{
    const PickedEntry picked = PickPerson(this);
    ApplyPerson(picked.nr, picked.name);
}

void frmTEdit::ApplyPerson(qint32 nr, const QString& name)
{
    // As with the vehicle, a negative number changes nothing. The driver plays no part in the
    // neighbours or figures, so no new search follows.
    if (nr < 0)
        return;
    lblPNr->setText(QString::number(nr));
    lblPersonal->setText(name);
    PersonalNr = nr;
}

void frmTEdit::ChooseStatus()
{
    frmStatus chooser(this);
    CenterAndShowForm(&chooser, true);
    // The choice is read from the chooser once CenterAndShowForm has returned; an empty text keeps
    // the current status.
    ApplyStatus(chooser.Continue);
}

void frmTEdit::ApplyStatus(const QString& status)
{
    if (!status.isEmpty()) {
        lblStatus->setText(status);
        // A system status brings back the remembered station and grade. Any other status clears
        // both, so that CheckChanges asks for a grade that belongs to the new status.
        if (status.startsWith(QLatin1String("System"))) {
            btnStation->show();
            btnSorte->hide();
            lblStation->setText(LagerStation);
            lblSorte->setText(LagerSorte);
        } else {
            // "Eigentankung" is chosen through a station, everything else through a grade, so
            // exactly one of the two buttons is shown.
            const bool own = status == QLatin1String("Eigentankung");
            btnStation->setVisible(own);
            btnSorte->setVisible(!own);
            lblStation->clear();
            lblSorte->clear();
        }
    }
    txtDummy->setFocus();
}

void frmTEdit::ChooseForeignGrade()
{
    ApplyForeignGrade(PickForeignGrade(this));
}

void frmTEdit::ApplyForeignGrade(const QString& grade)
{
    if (!grade.isEmpty())
        lblSorte->setText(grade);
    // The ATM editor switches this off and leaves the focus where it is.
    if (FocusAwayAfterGrade)
        txtDummy->setFocus();
}

void frmTEdit::ChooseStation()
{
    frmTStationSelector chooser(this);
    chooser.btnQuit->setToolTip(QStringLiteral("Eintrag verwenden"));
    CenterAndShowForm(&chooser, true);
    ApplyStation(chooser.CStation, chooser.CSorte, chooser.CPreis);
}

void frmTEdit::ApplyStation(const QString& station, const QString& grade, double price)
{
    // FocusText serves here as a store for the old grade. The neighbours are searched by grade and
    // not by station, so a new station with the same grade needs no new search.
    FocusText = lblSorte->text();
    if (!station.isEmpty()) {
        LagerStation = station;
        lblStation->setText(station);
        lblSorte->setText(grade);
        txtPreisL->setText(FormatNumber(price, QStringLiteral("0.000")));
        if (lblSorte->text() != FocusText)
            LoadNeighbours(false);
    }
    txtDummy->setFocus();
}

void frmTEdit::PriceFromPricePerLitre()
{
    if (txtMenge->text().isEmpty())
        return Warn(QStringLiteral("Wert für Menge muß eingetragen sein"));
    // Text that yields no number also counts as 0 and is stopped here.
    if (currencyOf(txtMenge->text()) == 0)
        return Warn(QStringLiteral("Wert für Menge darf nicht 0 sein sein"));
    if (txtPreisL->text().isEmpty())
        return Warn(QStringLiteral("Wert für Grundpreis muß eingetragen sein"));
    const double litres = NumberFromText(txtMenge->text());
    const double discount = currencyOf(txtRabatt->text());
    // The discount is in hundredths of the currency unit per litre: at 1.459 per litre, discount 2
    // and 50 litres, the price is (1.459 - 0.02) * 50 = 71.95.
    txtPreis->setText(FormatNumber((currencyOf(txtPreisL->text()) - discount * 0.01) * litres, QStringLiteral("0.00")));
}

void frmTEdit::PriceLessDiscount()
{
    if (txtMenge->text().isEmpty())
        return Warn(QStringLiteral("Wert für Menge muß eingetragen sein"));
    // The quantity is the divisor below, so 0 must not get past this point.
    if (currencyOf(txtMenge->text()) == 0)
        return Warn(QStringLiteral("Wert für Menge darf nicht 0 sein sein"));
    if (txtPreis->text().isEmpty())
        return Warn(QStringLiteral("Wert für Preis muß eingetragen sein"));
    const double litres = NumberFromText(txtMenge->text());
    const double discount = currencyOf(txtRabatt->text());
    const double amount = currencyOf(txtPreis->text());
    // The total is taken back to a price per litre, reduced and multiplied again: 72.95 for 50
    // litres is 1.459, less 0.02 is 1.439, giving 71.95. The result replaces the amount it was
    // worked out from, so a second click takes the discount off once more and gives 70.95.
    txtPreis->setText(FormatNumber((amount / litres - discount * 0.01) * litres, QStringLiteral("0.00")));
}

// ---- the check before saving and the saves ---------------------------------------------------

bool frmTEdit::CheckChanges()
{
    // A text beginning with "Die " is taken as a complete message; anything else is a field name
    // to be put into the standard sentence.
    auto fail = [](const QString& field, QWidget* focus) {
        Warn(field.startsWith(QLatin1String("Die ")) ? field
                                                      : QStringLiteral("Das Feld '") + field
                                                            + QStringLiteral("' muß ausgefüllt werden"));
        if (focus)
            focus->setFocus();
        return false;
    };
    // Blanks are removed first, so that they do not pass for an entry.
    for (QLineEdit* box : {txtDatum, txtZeit, txtMenge})
        box->setText(TrimBlanks(box->text()));
    if (txtDatum->text().isEmpty())
        return fail(QStringLiteral("Datum"), txtDatum);
    if (txtZeit->text().isEmpty())
        return fail(QStringLiteral("Zeit"), txtZeit);
    if (txtMenge->text().isEmpty())
        return fail(QStringLiteral("Menge"), txtMenge);
    if (lblFahrzeug->text().isEmpty())
        return fail(QStringLiteral("Fahrzeug"), btnFNr);
    if (lblFNr->text().isEmpty())
        return fail(QStringLiteral("Fahrzeug Nr"), btnFNr);
    if (lblStatus->text().isEmpty())
        return fail(QStringLiteral("Status"), btnStatus);
    if (lblSorte->text().isEmpty())
        return fail(QStringLiteral("Sorte"), !btnStation->isHidden() ? btnStation : !btnSorte->isHidden() ? btnSorte : nullptr);
    // A reading is required for the normal and the takeover option. Without a choice, or with the
    // third option, the box may be empty.
    const int option = OdometerOption();
    if ((option == 0 || option == 1) && txtKMStand->text().isEmpty())
        return fail(QStringLiteral("KM-Stand"), txtKMStand);
    // The check reads the label, so it depends on LoadNeighbours having just refreshed it. This
    // fuelling's own distance may be 0, whereas the following one's below has to be greater than
    // 0.
    if (!lblKM->text().isEmpty() && wholeNumber(lblKM->text()) < 0)
        return fail(QStringLiteral("Die Kilometeranzahl darf nicht negativ werden"), txtKMStand);
    if (!lblKMDanach->text().isEmpty() && wholeNumber(lblKMDanach->text()) <= 0)
        return fail(QStringLiteral("Die Kilometeranzahl der nachfolgenden Tankung darf nicht null oder negativ werden"),
                    txtKMStand);
    // Comes last because it reads the database and leaves its result in members that BuildSave
    // picks up.
    if (!computeFollowingDeviation()) {
        Warn(QStringLiteral("Fehler beim Rechnen des neuen Schnitts bei der Nachbartankung"));
        return false;
    }
    return true;
}

bool frmTEdit::computeFollowingDeviation()
{
    // Cleared first, so that a following fuelling without a consumption, or none at all, counts as
    // success with no deviation and no mark.
    NachfolgeSchnitt = 0;
    NachfolgeOverflow.clear();
    if (NumberFromText(lblVerbrauchDanach->text()) == 0)
        return true;
    try {
        // measured as the import measures a following fuelling
        const ConsumptionDeviation d =
            DeviationOf(lblVerbrauchDanach->text(), ReadVehicleNominal(Shell::MainDatabase, NachfolgeFahrzeugNr, false));
        NachfolgeSchnitt = d.percent;
        NachfolgeOverflow = d.mark;
        return true;
    } catch (const jet::Error&) {
        return false;
    }
}

bool frmTEdit::PrepareSave()
{
    // An entry refused when its box was left may still stand there; every box is checked
    // again, so that no fuelling is stored from a text that is no date, time or number
    // (a quantity of "4,0,0" would otherwise be stored as 0). The first refusal stops.
    for (QLineEdit* box : {txtDatum, txtZeit, txtMenge, txtKMStand, txtPreis, txtPreisL, txtRabatt}) {
        // Makes the box look unchanged, so the checks need not start a search for each box; the
        // one search that counts follows after the loop.
        FocusText = box->text();
        if (!LeaveField(box))
            return false;
    }
    if (!LoadNeighbours(true))
        return false;
    // the search may have found other neighbours than the ones the checks saw
    return CheckChanges();
}

int frmTEdit::SaveEntry()
{
    // The result is -1 for a stored fuelling and 0 otherwise. A Mode other than "N" or "E" stores
    // nothing and gives 0.
    bool saved = false;
    if (Mode == QLatin1String("N"))
        saved = EintragErzeugen();
    else if (Mode == QLatin1String("E"))
        saved = EintragBearbeiten();
    return saved ? -1 : 0;
}

bool frmTEdit::EintragErzeugen()
{
    return save(false);
}

bool frmTEdit::EintragBearbeiten()
{
    return save(true);
}

bool frmTEdit::save(bool changed)
{
    // The quantity box takes up to 100000000 litres, but a fuelling holds its quantity in
    // hundredths of a litre as a 32-bit number: a larger one would be stored as a wrong one.
    if (std::abs(NumberFromText(txtMenge->text()) * 100) > double(std::numeric_limits<qint32>::max())) {
        Warn((changed ? QStringLiteral("Fehler beim Bearbeiten eines Eintrags, Code: ")
                      : QStringLiteral("Fehler beim Erzeugen eines Eintrags, Code: "))
             + QStringLiteral("Überlauf"));
        return false;
    }
    FuellingSave s;
    {
        // The inner block ends this busy cursor before StoreFuelling starts one of its own.
        BusyCursor busy;
        // The call is virtual, so the ATM editor puts its own, shorter record together here.
        s = BuildSave(changed);
    }
    return StoreFuelling(s, changed);
}

// Gathers what both editors store: moment, grade, station, status, quantity, vehicle, prices and
// stock bookings. Driver, odometer and consumption are left to BuildSave.
FuellingSave frmTEdit::BuildCommonSave(bool changed)
{
    FuellingSave s;
    s.editNr = changed ? EintragNr : -1;
    FuellingEntry& e = s.entry;
    QString time = txtZeit->text();
    // The moment is a day number plus a fraction of a day, so 06:00:00 adds 0.25.
    e.datum = DateFromText(txtDatum->text()) + TimeFromText(time);
    e.sorte = lblSorte->text();
    e.station = lblStation->text();
    e.status = lblStatus->text();
    e.menge = QuantityHundredths(NumberFromText(txtMenge->text()));
    e.fptr = qint32(wholeNumber(lblFNr->text()));
    e.fahrzeug = lblFahrzeug->text();
    e.preis = NumberFromText(txtPreis->text());
    e.preisL = NumberFromText(txtPreisL->text());
    e.rabatt = qint32(wholeNumber(txtRabatt->text()));
    if (changed) {
        // the fetch stores the amount in ten-thousandths, the box shows hundredths
        if (txtPreis->text() == PreisShown_)
            e.preis.reset();
        if (txtPreisL->text() == PreisLShown_)
            e.preisL.reset();
        if (txtRabatt->text() == RabattShown_)
            e.rabatt.reset();
        // The first member tells whether the vehicle counts as changed: for an edit only when
        // another one was chosen, for a new fuelling as soon as there is one.
        s.vehicle = {FahrzeugNr != FahrzeugNrSave, FahrzeugNr, true};
        // The old quantity goes back to the station and grade the row came with, not to those
        // shown now. Changing 45.50 to 50.00 litres gives back 4550 and takes 5000, even if the
        // station has changed as well.
        if (LagerMenge != 0)
            s.giveBack = StockBooking{LagerStationSave, LagerSorteSave, qint32(std::llround(LagerMenge))};
    } else {
        s.vehicle = {FahrzeugNr >= 0, FahrzeugNr, false};
    }
    // Set by the latest LoadNeighbours; -1 when there is no following fuelling.
    s.following.nr = NachfolgeNr;
    s.take = StockBooking{lblStation->text(), lblSorte->text(), e.menge};
    return s;
}

// Adds driver, odometer and figures to the common part. The figures come from the labels, so what
// is stored is what the user saw, with the rounding of the display.
FuellingSave frmTEdit::BuildSave(bool changed)
{
    FuellingSave s = BuildCommonSave(changed);
    FuellingEntry& e = s.entry;
    e.pptr = qint32(wholeNumber(lblPNr->text()));
    e.personal = lblPersonal->text();
    e.km = qint32(wholeNumber(lblKM->text()));
    e.verbrauch = NumberFromText(lblVerbrauch->text());
    e.schnitt = NumberFromText(lblSchnitt->text());
    // The button's index is cast straight to the enum, so the order of the options in buildWindow
    // has to match its values.
    e.odometerKind = static_cast<OdometerKind>(OdometerOption());
    if (!txtKMStand->text().isEmpty())
        e.odometer = qint32(wholeNumber(txtKMStand->text()));
    // A new fuelling starts with no option chosen and the reading box open, and its
    // kilometres are counted from what is typed there: that reading is a normal one and is
    // stored with them, not lost.
    if (e.odometerKind == OdometerKind::NotChosen && e.odometer)
        e.odometerKind = OdometerKind::Normal;
    // Turns the words that showDeviation displayed back into the marks that are stored.
    if (lblUeberlauf->text() == kOverflow)
        e.overflow = QStringLiteral(">");
    else if (lblUeberlauf->text() == kUnderflow)
        e.overflow = QStringLiteral("<");
    s.person = changed ? MirrorSource{PersonalNr != PersonalNrSave, PersonalNr, true}
                       : MirrorSource{PersonalNr >= 0, PersonalNr, false};
    // An empty label means that no figure was worked out for the following fuelling, so nothing is
    // assigned for it.
    if (!lblVerbrauchDanach->text().isEmpty())
        s.following.verbrauch = NumberFromText(lblVerbrauchDanach->text());
    if (!lblKMDanach->text().isEmpty())
        s.following.km = qint32(wholeNumber(lblKMDanach->text()));
    // Both values were left by computeFollowingDeviation, which runs at the end of CheckChanges.
    s.following.schnitt = NachfolgeSchnitt;
    s.following.overflow = NachfolgeOverflow;
    return s;
}

bool frmTEdit::StoreFuelling(const FuellingSave& save, bool changed)
{
    BusyCursor busy;
    const SaveOutcome outcome = SaveFuelling(Shell::MainDatabase, save);
    // The busy cursor ends before any message appears, so the user does not face a message box
    // with a waiting cursor.
    busy.done();
    if (!outcome.ok) {
        Warn((changed ? QStringLiteral("Fehler beim Bearbeiten eines Eintrags, Code: ")
                      : QStringLiteral("Fehler beim Erzeugen eines Eintrags, Code: "))
             + outcome.error);
        return false;
    }
    // Calling an empty std::function would throw, hence the test. The list is brought up to date
    // before the warnings, which do not turn a stored fuelling into a failed one.
    if (ShowSavedRow)
        ShowSavedRow(outcome.nr);
    for (const QString& w : outcome.warnings)
        Warn(w);
    return true;
}

int ShowFuelEditor(QWidget* parent, const QString& mode, std::function<void(qint32 nr)> showSavedRow)
{
    return RunFuelEditor<frmTEdit>(parent, mode, std::move(showSavedRow));
}
