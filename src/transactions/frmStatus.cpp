/*
 * Lets the user pick a status text for a fuelling and maintain the list of texts. The ListPicker
 * base brings the list, the edit panel and most buttons with their handlers; this class arranges
 * them, adds help and supplies the hooks that read and write the entries in the main database.
 * Refusal keeps the fixed texts from being changed or deleted.
 */
#include "transactions/frmStatus.h"

#include "shell/help_topics.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "transactions/status_store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 6500;
constexpr int kMaxStatusLength = 12;
const QString kSystem = QStringLiteral("System");

} // namespace

frmStatus::frmStatus(QWidget* parent) : ListPicker(parent, {}, "lstStatus", kMaxStatusLength)
{
    setObjectName(QStringLiteral("frmStatus"));

    btnHelp = MakeDialogButton(pnlButtons, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnQuit, btnSelect, btnHelp, btnNeu, btnEdit, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();

    // Key presses go to the focused list and not to this window, so they have to be caught at the
    // list.
    lstStatus->installEventFilter(this);

    auto* edit = new QHBoxLayout(pnlEdit);
    edit->addWidget(txtEdit, 1);
    edit->addWidget(btnOK);
    edit->addWidget(btnCancel);

    // the edit panel lies over the top of the list while it is shown
    auto* body = new QGridLayout;
    body->addWidget(lstStatus, 0, 0);
    body->addWidget(pnlEdit, 0, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pnlButtons);
    main->addLayout(body, 1);

    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });

    ApplyGlobalFont(this);
    CreateWindowContent();
}

bool frmStatus::IsProtected(const QString& text)
{
    // The test is a plain, case-sensitive prefix without a separator, so a text such as
    // "Systematisch" is protected too.
    return text.startsWith(kSystem) || text == QLatin1String("Fremdtankung") || text == QLatin1String("Eigentankung");
}

QString frmStatus::Caption() const { return QStringLiteral("Quorvel 3-Tankstatus"); }
QStringList frmStatus::LoadEntries() { return LoadStatusChoices(Shell::MainDatabase); }
void frmStatus::AddEntry(const QString& text) { AddStatusText(Shell::MainDatabase, text); }
void frmStatus::RenameEntry(const QString& old, const QString& text) { RenameStatusText(Shell::MainDatabase, old, text); }
void frmStatus::DeleteEntry(const QString& text) { DeleteStatusText(Shell::MainDatabase, text); }

QString frmStatus::Refusal(const QString& text, bool deleting) const
{
    // An empty text means that the entry may be changed or deleted.
    if (!IsProtected(text))
        return {};
    return deleting ? QStringLiteral("Dieser Eintrag darf nicht gelöscht werden")
                    : QStringLiteral("Dieser Eintrag darf nicht bearbeitet werden");
}

bool frmStatus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstStatus && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main key as Return and the keypad key as Enter. Returning true uses the
        // key up, so that neither the list nor a default button reacts to it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Bearbeiten();
            return true;
        }
        if (key == Qt::Key_Space) {
            Auswaehlen();
            return true;
        }
    }
    return ListPicker::eventFilter(watched, event);
}
