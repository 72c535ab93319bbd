#include "shell/window_utils.h"

#include <QPushButton>

#include "platform/Prompt.h"
#include "platform/Paths.h"
#include "platform/Twips.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

namespace {

// The kinds of control that carry a font of their own on the forms: buttons, check and option
// boxes, labels and picture boxes, panels, text and combo boxes, tab strips and grids.
bool takesGlobalFont(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w)
        || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QTabWidget*>(w) || qobject_cast<const QFrame*>(w);
}

} // namespace

QString GlobalFontFor(const QString& family)
{
    return family == QLatin1String("MS Sans Serif") ? Shell::GlobalFontName : family;
}

void ApplyGlobalFont(QWidget* window)
{
    // the controls are looked at before the window's font changes, so that a control that
    // merely inherits the window's font is not mistaken for one set to "MS Sans Serif"
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    QList<QWidget*> toChange;
    for (QWidget* control : controls) {
        if (control->isWindow() || !takesGlobalFont(control))
            continue;
        if (control->testAttribute(Qt::WA_SetFont) && GlobalFontFor(control->font().family()) != control->font().family())
            toChange << control;
    }
    QFont font = window->font();
    font.setFamily(Shell::GlobalFontName);
    window->setFont(font);
    for (QWidget* control : toChange) {
        QFont f = control->font();
        f.setFamily(Shell::GlobalFontName);
        control->setFont(f);
    }
}

void InstallFontSubstitutes()
{
    for (const char* windowsFont : {"Microsoft Sans Serif", "MS Sans Serif"})
        QFont::insertSubstitution(QString::fromLatin1(windowsFont), QStringLiteral("Liberation Sans"));
}

QRegion CreateRegionFromPicture(const QImage& picture)
{
    QRegion region;
    if (picture.isNull())
        return region;
    const QRgb transparent = picture.pixel(0, 0);
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        int x = 0;
        while (x < width) {
            while (x < width && picture.pixel(x, y) == transparent)
                ++x;
            if (x >= width)
                break;
            const int start = x;
            while (x < width && picture.pixel(x, y) != transparent)
                ++x;
            region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

QRegion CreateRegionFromPicture(const QLabel* pictureBox)
{
    return CreateRegionFromPicture(pictureBox->pixmap().toImage());
}

void ShapePictureBox(QLabel* pictureBox)
{
    pictureBox->setVisible(true);
    pictureBox->setFrameShape(QFrame::NoFrame);
    pictureBox->setContentsMargins(0, 0, 0, 0);
    pictureBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QRegion region = CreateRegionFromPicture(pictureBox);
    // An empty mask would mean "no mask" to Qt; a picture that is all background shows nothing,
    // so it gets a mask that lies outside the box.
    pictureBox->setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

QString FolderStatusText(const QString& path, const QFontMetrics& metrics, int lineWidth)
{
    const QString prefix = QStringLiteral("Auswahl: ");
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return QString();
    const int room = std::max(0, lineWidth - metrics.horizontalAdvance(prefix));
    return prefix + metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, room);
}

QString FileDialogStart(const QString& preset)
{
    if (!preset.isEmpty()) {
        const QFileInfo info(preset);
        if (info.isDir() || info.absoluteDir().exists())
            return preset;
    }
    return Paths::resolveIn(ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("RootDirectory"), Paths::kWindowsRoot),
                            Paths::folderOf(Shell::IniFilePath));
}

namespace {

// The columns of Qt's file system model.
enum FileColumn { kFileName, kFileSize, kFileType, kFileDate };

// A file's modification time as the program writes a date and a time.
QString FileDateText(const QDateTime& modified)
{
    const double serial = DaySerialFromDateTime(modified.toLocalTime());
    return FormatDateText(serial) + QLatin1Char(' ') + FormatTimeText(serial, false);
}

// The file dialog's model as the detail view shows it: Qt's model writes sizes and dates in
// the system's locale ("14 Dec"), whatever language the program speaks; here they are German.
class GermanFileDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid()
            || (index.column() != kFileSize && index.column() != kFileDate))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kFileDate)
            return FileDateText(files->lastModified(source));
        // a folder has no size of its own
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
    }
};

// Grows the file dialog as it is shown, laid out but not yet on the screen, until every
// column of its detail view stands in the view; the name column keeps its width.
class ColumnsInView : public QObject {
public:
    ColumnsInView(QWidget* dialog, QTreeView* details) : QObject(dialog), details_(details)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* dialog = static_cast<QWidget*>(watched);
        const QHeaderView* header = details_->header();
        int columns = 0;
        for (int column = 0; column < header->count(); ++column)
            columns += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
        // room for the vertical scroll bar of a long folder as well
        const int view = details_->width() - 2 * details_->frameWidth()
            - details_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, details_);
        if (columns > view)
            dialog->resize(dialog->width() + columns - view, dialog->height());
        return false;
    }

private:
    QTreeView* details_;
};

} // namespace

void PrepareFileDialog(QFileDialog& dialog)
{
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return;   // the desktop's own dialog
    dialog.setProxyModel(new GermanFileDetails(&dialog));
    // Qt sizes the columns for English texts ("mp3Folder", "10/29/81 02:02PM"): the type
    // column cut "Verzeichnis" short. Each gets room for its caption and for the widest text
    // it shows here: a large size, a folder's or a file of the dialog's kind's type, a date.
    QStringList types;
    if (const QAbstractFileIconProvider* icons = dialog.iconProvider())
        types << icons->type(QFileInfo(dialog.directory().absolutePath()));
    if (!dialog.defaultSuffix().isEmpty())
        types << QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + dialog.defaultSuffix(), QMimeDatabase::MatchExtension).comment();
    const QFontMetrics metrics = details->fontMetrics();
    const auto widest = [&](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, metrics.horizontalAdvance(text));
        return width;
    };
    const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1)
        + metrics.averageCharWidth();
    const std::pair<int, int> room[] = {
        {kFileSize, widest({QLocale().formattedDataSize(Q_INT64_C(999) << 30)})},
        {kFileType, widest(types)},
        {kFileDate, widest({FileDateText(QDateTime(QDate(2028, 12, 28), QTime(20, 28)))})},
    };
    QHeaderView* header = details->header();
    for (const auto& [column, text] : room)
        header->resizeSection(column, std::max({header->sectionSize(column), header->sectionSizeHint(column), text + margins}));
    new ColumnsInView(&dialog, details);
}

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    // Qt's own dialog on every desktop: it can carry the status line that names the folder
    // under the cursor, and it behaves the same wherever the program runs
    QFileDialog dialog(owner, title, FileDialogStart(startFolder));
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    PrepareFileDialog(dialog);
    auto* status = new QLabel(&dialog);
    status->setObjectName(QStringLiteral("lblStatus"));
    status->setMinimumWidth(1);
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(&dialog, &QFileDialog::currentChanged, status, [status](const QString& path) {
        status->setText(FolderStatusText(path, status->fontMetrics(), status->contentsRect().width()));
    });
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    return QFileInfo(chosen).isDir() ? QDir::toNativeSeparators(chosen) : QString();
}

bool IsRunningInIde()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed() != "0";
    }
    return false;
}

QPushButton* MakeDialogButton(QWidget* parent, const char* name, const QString& caption, const QString& toolTip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    b->setAutoDefault(false);
    return b;
}

QLabel* MakeNamedLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromUtf8(name));
    return l;
}

QLabel* MakeRightLabel(QWidget* parent, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit* MakeNamedBox(QWidget* parent, const char* name, int maxLength, bool alignRight)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setMaxLength(maxLength);
    if (alignRight)
        b->setAlignment(Qt::AlignRight);
    return b;
}

namespace {

// Keeps a box as wide as its field asks at the box's present font: the window's font is set
// after the box is made, and may change again.
class FieldWidth : public QObject {
public:
    explicit FieldWidth(QLineEdit* box) : QObject(box)
    {
        box->installEventFilter(this);
        apply(box);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            apply(static_cast<QLineEdit*>(watched));
        return false;
    }

private:
    static void apply(QLineEdit* box)
    {
        // Qt makes a box as wide as 17 "x" at its font, which ordinary text of as many
        // characters fills; a field of more characters gets that measure of each one more
        constexpr int kQtsCharacters = 17;
        const int more = std::min(box->maxLength(), kUsualFieldCharacters) - kQtsCharacters;
        if (more > 0)
            box->setMinimumWidth(box->sizeHint().width() + more * box->fontMetrics().horizontalAdvance(QLatin1Char('x')));
    }
};

} // namespace

void FitBoxToItsField(QLineEdit* box)
{
    new FieldWidth(box);
}

void SetBaseColour(QWidget* box, const QColor& colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

void SetTextColour(QWidget* control, const QColor& colour)
{
    // labels draw with WindowText, buttons with ButtonText: set both, so one call fits either
    QPalette p = control->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, colour);
        p.setColor(group, QPalette::ButtonText, colour);
    }
    control->setPalette(p);
}

QLabel* MakePanelLabel(QWidget* panel, const QString& text, int right, int top)
{
    auto* label = new QLabel(text, panel);
    label->adjustSize();
    label->move(Twips::toPixels(right) - label->width(), Twips::toPixels(top));
    return label;
}

void KeepCaptionsClear(std::initializer_list<PanelCaption> captions)
{
    constexpr int kGap = 4;
    int overlap = 0;
    for (const PanelCaption& c : captions)
        overlap = std::max(overlap, c.before->geometry().right() + kGap - c.label->x());
    if (overlap <= 0)
        return;
    for (const PanelCaption& c : captions) {
        c.label->move(c.label->x() + overlap, c.label->y());
        c.list->setGeometry(c.list->geometry().adjusted(overlap, 0, 0, 0));
    }
}

void Warn(const QString& text)
{
    Prompt::message(text, Prompt::Icon::Warning);
}

void FocusIfPossible(QWidget* control)
{
    if (control->isVisible() && control->isEnabled())
        control->setFocus();
}
