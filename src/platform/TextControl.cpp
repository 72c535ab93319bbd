/*
 * Edits one RTF or plain text document in a Qt text editor and prints it page by page, with the
 * page measured in twips. document_ is what is edited; adoptDocument hands a new one to the
 * editor, and setPage fits the root frame's margins and the wrap width to the page. Selections are
 * read and set through cursor() and applyCursor(), so that a batch or bulk edit can put its own
 * cursor in place of the editor's. Printing draws from a separate copy, paged(), which is dropped
 * when the document or its page changes.
 */
#include "platform/TextControl.h"

#include "platform/Cp1252.h"
#include "platform/FileWrites.h"
#include "platform/Prompt.h"
#include "platform/ThemeIcon.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QScrollBar>
#include <QBoxLayout>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QUrl>
#include <QtMath>
#include <limits>

namespace {

constexpr double kUnit = Rtf::kTwipsPerUnit;

// Empty: the file's own checked write.
TextControl::FileWriter& fileWriter()
{
    // One writer for all controls of the process, made at the first call.
    static TextControl::FileWriter writer;
    return writer;
}

// Windows colour values hold red in the low byte.
int colorValue(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }
// Takes the value apart again byte by byte: 16711680 is 65536 * 255 and gives pure blue, 255 gives
// pure red. Bits above the third byte are masked away.
QColor fromColorValue(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// The rulers measure the page as the editing view shows it: their zero lies at the page's left
// and top edges and moves with the view's scrolling; the text column between the margins is
// white, the margins are shaded and every centimetre has its tick (every fifth a longer one).
// They are a guide only.
class Ruler : public QWidget {
public:
    Ruler(TextControl* control, Qt::Orientation orientation, QWidget* parent)
        : QWidget(parent), control_(control), orientation_(orientation)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(24);
        else
            setFixedWidth(24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Nothing is kept between paints: page, zoom and scroll position are asked of the control
        // each time. So whoever changes one of them must call update() on the rulers, as
        // applyLayoutWidth, setZoomPercent and the scroll bar connections do.
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const bool h = orientation_ == Qt::Horizontal;
        const int length = h ? control_->PageWidth() : control_->PageHeight();
        const int from = h ? control_->MarginLeft() : control_->MarginTop();
        const int to = length - (h ? control_->MarginRight() : control_->MarginBottom());
        // Screen pixels per twip at the current zoom; a twip position times this, plus origin, is
        // a place on the ruler.
        const double scale = control_->ZoomPercent() / 100.0 / kUnit;
        // pageOrigin counts from the control's corner, and the ruler is a child of the control, so
        // taking off its own position gives the page corner in ruler coordinates. It turns
        // negative once the page is scrolled.
        const QPointF corner = control_->pageOrigin() - QPointF(pos());
        const double origin = h ? corner.x() : corner.y();
        auto band = [&](double start, double end) {
            return h ? QRectF(origin + start * scale, 2, (end - start) * scale, height() - 4)
                     : QRectF(2, origin + start * scale, width() - 4, (end - start) * scale);
        };
        p.fillRect(band(0, length), palette().mid());
        p.fillRect(band(from, to), Qt::white);
        p.setPen(Qt::darkGray);
        // Each tick is computed from the centimetre number, so no rounding adds up. On a page
        // 11900 twips wide the last tick is centimetre 20 at 11340, a long one; centimetre 21
        // would lie at 11907, past the edge.
        for (int cm = 0, t = 0; t <= length; ++cm, t = cm * kTwipsPerCm) {
            const double at = origin + t * scale;
            const int tick = cm % 5 == 0 ? 8 : 4;
            if (h)
                p.drawLine(QPointF(at, height() - tick), QPointF(at, height()));
            else
                p.drawLine(QPointF(width() - tick, at), QPointF(width(), at));
        }
    }

private:
    static constexpr int kTwipsPerCm = 567;
    TextControl* control_;
    Qt::Orientation orientation_;
};

// The editing view: the page laid out once at 100 % (its margins are the margins of the
// document's root frame, so the text stands where it will on paper) and drawn at the control's
// zoom on a grey desk. At 100 % it is the plain text editor; at any other zoom it paints the
// layout scaled, maps mouse positions back into the layout and sizes its scroll bars for the
// scaled page.
class ZoomView : public QTextEdit {
public:
    explicit ZoomView(QWidget* parent) : QTextEdit(parent) {}

    double zoom() const { return zoom_; }
    // Comparing the zoom with exactly 1.0 is sound because setZoomPercent passes percent / 100.0,
    // which is exactly 1.0 for 100. The policies must be back at "as needed" before the editor
    // sizes its bars below.
    void setZoom(double zoom)
    {
        zoom_ = zoom;
        adjustScrollBars();
        if (zoom_ == 1.0) {
            // the editor sizes its scroll bars again for the page at 100 %
            QResizeEvent same(viewport()->size(), viewport()->size());
            QTextEdit::resizeEvent(&same);
        }
        viewport()->update();
    }
    // the page's size in pixels at 100 %; the document may reach beyond it
    void setPageSize(const QSizeF& size)
    {
        page_ = size;
        viewport()->update();
    }
    // a point of the viewport as a point of the document's layout
    QPointF toLayout(const QPointF& viewportPoint) const
    {
        return (viewportPoint + offset()) / zoom_;
    }
    void adjustScrollBars()
    {
        if (zoom_ == 1.0) {
            setPolicy(Qt::Horizontal, Qt::ScrollBarAsNeeded);
            setPolicy(Qt::Vertical, Qt::ScrollBarAsNeeded);
            return;
        }
        // The editor would show or hide its scroll bars for the page at 100 % and this view
        // for the zoomed one, each undoing the other's choice for ever; the zoomed page
        // decides once, from the room there is without scroll bars.
        const QSizeF size = document()->documentLayout()->documentSize() * zoom_;
        const QSize room = maximumViewportSize();
        const int barHeight = horizontalScrollBar()->sizeHint().height();
        const int barWidth = verticalScrollBar()->sizeHint().width();
        bool wide = size.width() > room.width();
        bool tall = size.height() > room.height();
        // One bar takes room from the other direction, so each is asked again once the other is
        // known. With room for 500 by 400, bars 15 thick and a page of 490 by 800, the page is
        // tall at first; the vertical bar leaves 485, so it is wide too.
        wide = wide || (tall && size.width() > room.width() - barWidth);
        tall = tall || (wide && size.height() > room.height() - barHeight);
        setPolicy(Qt::Horizontal, wide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setPolicy(Qt::Vertical, tall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Read only after the policies are set, since showing or hiding a bar changes the
        // viewport's size. The range ends where the page's far edge meets the view's, and is 0
        // when the page fits.
        const QSize view = viewport()->size();
        horizontalScrollBar()->setRange(0, std::max(0, qCeil(size.width()) - view.width()));
        horizontalScrollBar()->setPageStep(view.width());
        verticalScrollBar()->setRange(0, std::max(0, qCeil(size.height()) - view.height()));
        verticalScrollBar()->setPageStep(view.height());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // the desk right of the page and below it
            QPainter desk(viewport());
            const QSizeF layout = document()->documentLayout()->documentSize();
            // Whichever reaches further, the page or the laid out text, counts as paper, so a long
            // document does not run out onto the desk.
            const QSizeF sheet(std::max(page_.width(), layout.width()), std::max(page_.height(), layout.height()));
            const QRect paper = QRectF(-offset(), sheet * zoom_).toAlignedRect();
            const QRect area = event->rect();
            const QColor colour = palette().window().color().darker(115);
            desk.fillRect(area.intersected(QRect(QPoint(paper.right() + 1, area.top()), area.bottomRight())), colour);
            desk.fillRect(area.intersected(QRect(QPoint(area.left(), paper.bottom() + 1), area.bottomRight())), colour);
        }
        if (zoom_ == 1.0) {
            QTextEdit::paintEvent(event);
            return;
        }
        QPainter p(viewport());
        // The offset is in zoomed pixels, so it is applied before the scale. From here on
        // everything is drawn in layout coordinates, which is why the clip below is divided by the
        // zoom.
        p.translate(-offset());
        p.scale(zoom_, zoom_);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = palette();
        ctx.clip = QRectF(QRectF(event->rect()).translated(offset()).topLeft() / zoom_,
                          QRectF(event->rect()).size() / zoom_);
        p.setClipRect(ctx.clip);
        const QTextCursor c = textCursor();
        // Left unset, the context draws no text cursor: a view without focus, disabled or
        // read-only shows none when zoomed.
        if (hasFocus() && isEnabled() && !isReadOnly())
            ctx.cursorPosition = c.position();
        if (c.hasSelection()) {
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = c;
            selection.format.setBackground(palette().highlight());
            selection.format.setForeground(palette().highlightedText());
            ctx.selections.append(selection);
        }
        document()->documentLayout()->draw(&p, ctx);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        // The editor goes first, since it sets the bars for the page at 100 %; adjustScrollBars
        // then has the last word.
        QTextEdit::resizeEvent(event);
        adjustScrollBars();
    }
    void scrollContentsBy(int dx, int dy) override
    {
        // The editor moves its contents for a layout at 100 %, which does not fit the scaled
        // picture, so the zoomed view is painted anew instead.
        if (zoom_ == 1.0)
            QTextEdit::scrollContentsBy(dx, dy);
        else
            viewport()->update();
    }
    void mousePressEvent(QMouseEvent* e) override { mapped(e, [this](QMouseEvent* m) { QTextEdit::mousePressEvent(m); }); }
    void mouseMoveEvent(QMouseEvent* e) override { mapped(e, [this](QMouseEvent* m) { QTextEdit::mouseMoveEvent(m); }); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        mapped(e, [this](QMouseEvent* m) { QTextEdit::mouseReleaseEvent(m); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        mapped(e, [this](QMouseEvent* m) { QTextEdit::mouseDoubleClickEvent(m); });
    }

private:
    QPointF offset() const { return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()); }
    void setPolicy(Qt::Orientation orientation, Qt::ScrollBarPolicy policy)
    {
        if (orientation == Qt::Horizontal && horizontalScrollBarPolicy() != policy)
            setHorizontalScrollBarPolicy(policy);
        if (orientation == Qt::Vertical && verticalScrollBarPolicy() != policy)
            setVerticalScrollBarPolicy(policy);
    }
    // The editor adds the scroll offset to the event's position: hand it the layout point
    // minus that offset.
    template <typename Handler>
    void mapped(QMouseEvent* e, Handler handler)
    {
        // At 100 % the editor's own mapping is right and the event goes through untouched.
        if (zoom_ == 1.0) {
            handler(e);
            return;
        }
        // At zoom 2, scrolled down by 300, a click at y = 100 means layout y = 200. The editor is
        // given -100 and adds its 300 again, which makes 200. The global position stays as it was.
        QMouseEvent m(e->type(), toLayout(e->position()) - offset(), e->globalPosition(), e->button(), e->buttons(),
                      e->modifiers(), e->pointingDevice());
        handler(&m);
        // The handler judged a copy of the event; without handing its answer back, Qt would not
        // learn whether the click was taken.
        e->setAccepted(m.isAccepted());
    }

    double zoom_ = 1.0;
    QSizeF page_;
};

// The format of the first selected character. A cursor reports the character before it, so it is
// moved one step into the selection; without a selection it is the format at the cursor. Callers
// must ask before they remove the selected text.
QTextCharFormat firstCharFormat(const QTextCursor& selection)
{
    QTextCursor c(selection.document());
    c.setPosition(selection.selectionStart());
    if (selection.hasSelection())
        c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat();
}

} // namespace

// what() carries the text as UTF-8, while text_ keeps the QString for showing it.
TextControlError::TextControlError(int number, const QString& text)
    : std::runtime_error(text.toStdString()), number_(number), text_(text)
{
}

TextControl::TextControl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buttonBar_ = new QToolBar(this);
    buttonBar_->setObjectName(QStringLiteral("TXButtonBar"));
    buttonBar_->setIconSize(QSize(16, 16));
    ruler_ = new Ruler(this, Qt::Horizontal, this);
    ruler_->setObjectName(QStringLiteral("TXRuler"));
    rulerV_ = new Ruler(this, Qt::Vertical, this);
    rulerV_->setObjectName(QStringLiteral("TXRulerV"));
    // The view behind editor_ is a ZoomView for the control's whole life; the static_casts to
    // ZoomView in this class rest on that.
    editor_ = new ZoomView(this);
    editor_->setObjectName(QStringLiteral("edtTX"));
    // Lines wrap at the page's width and not at the window's, so resizing the window does not move
    // a line break. applyLayoutWidth sets the width.
    editor_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // Keys arrive at the editor, mouse events at its viewport, so eventFilter has to watch both.
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
    layout->addWidget(buttonBar_);
    layout->addWidget(ruler_);
    auto* row = new QHBoxLayout;
    row->addWidget(rulerV_);
    row->addWidget(editor_, 1);
    layout->addLayout(row, 1);
    // The rulers' zero moves with the scrolling, so each is painted again when the bar of its
    // direction moves.
    connect(editor_->horizontalScrollBar(), &QScrollBar::valueChanged, ruler_, qOverload<>(&QWidget::update));
    connect(editor_->verticalScrollBar(), &QScrollBar::valueChanged, rulerV_, qOverload<>(&QWidget::update));

    // pictures from the desktop's theme; the letters stay the actions' names
    auto action = [this](const QString& text, const QString& tip, const char* icon, QStyle::StandardPixmap fallback,
                         auto apply) {
        QAction* a = buttonBar_->addAction(ThemeIcon(QString::fromLatin1(icon), fallback), text, this, apply);
        a->setToolTip(tip);
        return a;
    };
    action(QStringLiteral("F"), QStringLiteral("Fett"), "format-text-bold", QStyle::SP_TitleBarShadeButton, [this] {
        QTextCharFormat f;
        // Only the weight is in the merged format, so font, size and the rest stay. From DemiBold
        // upwards the text counts as bold and the button takes it back to normal.
        f.setFontWeight(editor_->fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
        editor_->mergeCurrentCharFormat(f);
    });
    action(QStringLiteral("K"), QStringLiteral("Kursiv"), "format-text-italic", QStyle::SP_TitleBarUnshadeButton,
           [this] { editor_->setFontItalic(!editor_->fontItalic()); });
    action(QStringLiteral("U"), QStringLiteral("Unterstrichen"), "format-text-underline", QStyle::SP_ToolBarHorizontalExtensionButton,
           [this] { editor_->setFontUnderline(!editor_->fontUnderline()); });
    buttonBar_->addSeparator();
    action(QStringLiteral("L"), QStringLiteral("Linksbündig"), "format-justify-left", QStyle::SP_ArrowLeft,
           [this] { editor_->setAlignment(Qt::AlignLeft); });
    action(QStringLiteral("Z"), QStringLiteral("Zentriert"), "format-justify-center", QStyle::SP_ArrowUp,
           [this] { editor_->setAlignment(Qt::AlignHCenter); });
    action(QStringLiteral("R"), QStringLiteral("Rechtsbündig"), "format-justify-right", QStyle::SP_ArrowRight,
           [this] { editor_->setAlignment(Qt::AlignRight); });
    action(QStringLiteral("B"), QStringLiteral("Blocksatz"), "format-justify-fill", QStyle::SP_ToolBarVerticalExtensionButton,
           [this] { editor_->setAlignment(Qt::AlignJustify); });

    // The document has to come first: setPage stores the page in document_ and lays that document
    // out.
    adoptDocument(new QTextDocument(this));
    Rtf::PageSetup p;
    p.width = 11900;
    p.height = 16800;
    setPage(p);
}

TextControl::~TextControl() = default;

namespace {

// Qt measures a word whole before it breaks a line inside it, once for every line the word
// fills: a template of one word of a megabyte took minutes to lay out. A document holding a
// word longer than this many characters is laid out breaking anywhere instead; any other
// breaks at word boundaries as usual.
constexpr int kLongestWord = 1000;

QTextOption::WrapMode WrapModeFor(const QTextDocument& doc)
{
    // Counts the characters since the last space or hyphen: a run of 1000 still breaks at word
    // boundaries, the 1001st character switches the whole document over.
    int run = 0;
    for (const QChar c : doc.toRawText()) {
        if (c.isSpace() || c == QLatin1Char('-'))
            run = 0;
        else if (++run > kLongestWord)
            return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace

void TextControl::adoptDocument(QTextDocument* doc)
{
    // Both belong to the document that is leaving: the batch cursor points into it and the paged
    // copy was made from it.
    batch_.reset();
    paged_.reset();
    QTextDocument* old = document_;
    document_ = doc;
    doc->setParent(this);
    doc->setDocumentMargin(0);
    if (old) {
        // Tab stops live in the default text option, so they carry over to the new document. The
        // old page carries over only if the new document has none; document_ is already the new
        // one here, so setPage works on that.
        doc->setDefaultTextOption(old->defaultTextOption());
        if (!doc->property("quorvelRtfPage").isValid())
            setPage(Rtf::pageSetup(*old));
    }
    // Qt lays a paragraph out whole whenever it is asked to, and the editor asks once for
    // each setting it gives a document it takes: a template of one long paragraph was laid
    // out four times on its way in. The document meets the editor with the page's margins
    // and the editor's wrap width already set (a new width lays out the document still shown,
    // not this one), and without a page size, which Qt does not lay out until the editor
    // gives it the page's width: once.
    applyLayoutWidth();
    // the editor hands its wrap mode to the document it takes
    editor_->setWordWrapMode(WrapModeFor(*doc));
    doc->setPageSize(QSizeF(0, 0));
    editor_->setDocument(doc);
    showPageCorner();
    // after the editor's own sizing of its scroll bars, which knows nothing of the zoom
    connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, editor_,
            [view = static_cast<ZoomView*>(editor_)] { view->adjustScrollBars(); });
    // Bringing the text in is no step the user could undo. The change signal is connected only
    // afterwards, so loading a document does not report a change by itself.
    doc->clearUndoRedoStacks();
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        // The copy for printing is stale after any change, also one of the page frame; only the
        // signals to the outside are held back while fitPageFrame works.
        paged_.reset();
        if (settingPage_)
            return;
        emit TextChanged();
        emit ContentModified();
    });
    // This runs for each document taken, but the editor stays the same; without the unique
    // connection, a cursor move would be handled once more after every load.
    connect(editor_, &QTextEdit::cursorPositionChanged, this, &TextControl::onCursorMoved, Qt::UniqueConnection);
    // Deleted last, when the editor shows the new document and the old one's settings and page
    // have been read.
    if (old && old != doc)
        delete old;
    // Set to where the cursor stands now, so that a document starting inside a table does not
    // count as entering one at the next cursor move.
    wasInTable_ = InputInTable();
}

namespace {

// The page in the view's pixels at 100 %: the margins of the document's root frame and the
// width the editor wraps at. The text column keeps the width the page's twips round to; the
// right margin takes what the whole pixels of the page leave beside it.
struct ViewPage {
    double left, right, top, bottom;
    int width;
    double height;
};

ViewPage viewPage(const Rtf::PageSetup& p)
{
    // For example, in pixels, a left margin of 94.5, a text column of 604 and a page of 793: the
    // column would end at 698.5, so the page's 793 decides the width and 793 - 94.5 - 604 = 94.5
    // is left on the right. The width never falls below what margin and column need, so the right
    // margin cannot become negative.
    const double left = p.marginLeft / kUnit;
    const int column = std::max(1, qRound((p.width - p.marginLeft - p.marginRight) / kUnit));
    const int width = std::max(qCeil(left + column), qRound(p.width / kUnit));
    return {left, width - left - column, p.marginTop / kUnit, p.marginBottom / kUnit, width, p.height / kUnit};
}

} // namespace

void TextControl::fitPageFrame()
{
    const ViewPage v = viewPage(page());
    QTextFrameFormat f = document_->rootFrame()->frameFormat();
    // The same page gives the same numbers, so an exact comparison is enough. Returning here
    // matters: setting the format below costs the undo steps.
    if (f.leftMargin() == v.left && f.rightMargin() == v.right && f.topMargin() == v.top
        && f.bottomMargin() == v.bottom)
        return;
    f.setLeftMargin(v.left);
    f.setRightMargin(v.right);
    f.setTopMargin(v.top);
    f.setBottomMargin(v.bottom);
    // Qt takes a new format of a frame for an edit: it would go on the undo stack (an undo
    // would move the text off its margins) and count as a change of the text. The page is
    // no edit of the user's; the undo steps before it go with it.
    settingPage_ = true;
    // The former state is put back rather than simply switched on, so a document with undo turned
    // off keeps it off.
    const bool undo = document_->isUndoRedoEnabled();
    document_->setUndoRedoEnabled(false);
    document_->rootFrame()->setFrameFormat(f);
    document_->setUndoRedoEnabled(undo);
    settingPage_ = false;
}

void TextControl::applyLayoutWidth()
{
    // The frame's margins come before the wrap width, so that the layout a new width sets off
    // already has them.
    fitPageFrame();
    const ViewPage v = viewPage(page());
    // each new width lays the whole document out again
    if (editor_->lineWrapColumnOrWidth() != v.width)
        editor_->setLineWrapColumnOrWidth(v.width);
    static_cast<ZoomView*>(editor_)->setPageSize(QSizeF(v.width, v.height));
    ruler_->update();
    rulerV_->update();
}

void TextControl::showPageCorner()
{
    editor_->horizontalScrollBar()->setValue(0);
    editor_->verticalScrollBar()->setValue(0);
}

void TextControl::ShowFromStart()
{
    // Moving the cursor may make the editor scroll to it, so the view is put in the page's corner
    // afterwards.
    setSelectionStart(0);
    showPageCorner();
}

void TextControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // the user's scroll position stays then.
    if (event->spontaneous())
        return;
    // Hidden, the view had no size of its own: what the editor scrolled to then to show the
    // cursor (one margin into the page) means nothing now.
    showPageCorner();
    // If the cursor lies further down than the first view, showing it wins over the page's corner.
    editor_->ensureCursorVisible();
}

// The page's top left corner in the control's coordinates: a viewport at (24, 80) scrolled down by
// 300 gives (24, -220).
QPointF TextControl::pageOrigin() const
{
    const QPoint viewport = editor_->viewport()->mapTo(this, QPoint(0, 0));
    return QPointF(viewport) - QPointF(editor_->horizontalScrollBar()->value(), editor_->verticalScrollBar()->value());
}

void TextControl::setPage(const Rtf::PageSetup& p)
{
    // Stored first, because applyLayoutWidth reads the page back from the document. The paged copy
    // is dropped here explicitly: a new page height alone leaves the margins as they are, so no
    // change signal would drop it.
    Rtf::setPageSetup(*document_, p);
    paged_.reset();
    applyLayoutWidth();
}

void TextControl::raise(int number, const QString& text)
{
    // Leaves by exception in every case; callers go on after it without a return of their own and
    // rely on that.
    throw TextControlError(number, text);
}

// ---------------------------------------------------------------------------------------
// document

QString TextControl::DocumentText() const
{
    return document_->toPlainText();
}

void TextControl::setDocumentText(const QString& text)
{
    if (text.isEmpty())
        document_->clear();
    else
        document_->setPlainText(text);
    // either gives the document a new root frame, without the page's margins
    fitPageFrame();
}

void TextControl::ResetContents()
{
    // The page outlives the reset: it is read before the text is cleared, and setPage then gives
    // the new root frame its margins again. Groups kept from an RTF file belong to the old text
    // and go with it.
    const Rtf::PageSetup p = page();
    document_->clear();
    Rtf::setKeptGroups(*document_, {});
    setPage(p);
    document_->clearUndoRedoStacks();
}

void TextControl::LoadDocument(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        raise(TextControlError::kFileNotFound, QStringLiteral("Die Datei %1 ist nicht vorhanden").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        raise(TextControlError::kReadFailed,
              QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
    // Reading can break off halfway and still hand over data, so the file's error is asked before
    // the data is used.
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise(TextControlError::kReadFailed,
              QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
    // Everything is read into a document of its own. An error leaves by exception before
    // adoptDocument, and the document being edited stays as it was.
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(document_->defaultFont());
    // The content decides, not the file's ending: whatever does not start with the RTF mark is
    // taken as Windows-1252 text, and that gets the current page.
    if (data.startsWith("{\\rtf")) {
        QString error;
        if (!Rtf::read(data, *doc, &error))
            raise(TextControlError::kBadDocument, QStringLiteral("Fehlerhaftes Dokument %1: %2").arg(path, error));
    } else {
        QString text = Cp1252::decode(data);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        doc->setPlainText(text);
        Rtf::setPageSetup(*doc, page());
    }
    adoptDocument(doc.release());
    // The position of the chosen picture counted in the old document and means nothing in this
    // one.
    objectPosition_ = -1;
}

// Returns the writer set before, so that a caller can put it back; an empty one restores the
// normal write.
TextControl::FileWriter TextControl::setFileWriter(FileWriter writer)
{
    FileWriter previous = fileWriter();
    fileWriter() = std::move(writer);
    return previous;
}

void TextControl::SaveDocument(const QString& path, bool forAllClerks)
{
    // The whole RTF is built in memory before the file is touched.
    const QByteArray data = Rtf::write(*document_);
    // a name the user chose: never one of the program's own files
    FileWrites::Options options;
    options.foreign = true;
    options.shared = forAllClerks;
    const FileWrites::Result result = FileWrites::replaceFile(path, data, options, fileWriter());
    if (!result.ok())
        raise(TextControlError::kWriteFailed,
              QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, result.text));
}

// Each of these setters changes one value in a copy of the page and sends it through setPage. A
// new width or side margin can lay the whole document out again, so several values are better set
// together in one PageSetup.
void TextControl::setPageWidth(int twips) { auto p = page(); p.width = twips; setPage(p); }
void TextControl::setPageHeight(int twips) { auto p = page(); p.height = twips; setPage(p); }
void TextControl::setMarginLeft(int twips) { auto p = page(); p.marginLeft = twips; setPage(p); }
void TextControl::setMarginRight(int twips) { auto p = page(); p.marginRight = twips; setPage(p); }
void TextControl::setMarginTop(int twips) { auto p = page(); p.marginTop = twips; setPage(p); }
void TextControl::setMarginBottom(int twips) { auto p = page(); p.marginBottom = twips; setPage(p); }

QString TextControl::DocumentFontName() const
{
    // The first of the font's families; the plain family name stands in when the list is empty.
    return document_->defaultFont().families().value(0, document_->defaultFont().family());
}

void TextControl::setDocumentFontName(const QString& name)
{
    QFont f = document_->defaultFont();
    f.setFamilies({name});
    // The default font reaches text that names no font of its own; the merge below gives the font
    // to the selection, or to what is typed next. Runs elsewhere with a font of their own keep it.
    document_->setDefaultFont(f);
    QTextCharFormat cf;
    cf.setFontFamilies(QStringList{name});
    editor_->mergeCurrentCharFormat(cf);
}

int TextControl::DocumentFontSize() const
{
    return qRound(document_->defaultFont().pointSizeF());
}

void TextControl::setDocumentFontSize(int points)
{
    QFont f = document_->defaultFont();
    // Held at 1 at least, since Qt does not take a point size of 0 or less.
    f.setPointSize(std::max(1, points));
    document_->setDefaultFont(f);
    QTextCharFormat cf;
    cf.setFontPointSize(std::max(1, points));
    editor_->mergeCurrentCharFormat(cf);
}

void TextControl::setZoomPercent(int percent)
{
    // The lower limit also keeps the zoom off 0, by which the view divides to map points into the
    // layout.
    zoom_ = std::max(10, percent);
    static_cast<ZoomView*>(editor_)->setZoom(zoom_ / 100.0);
    ruler_->update();
    rulerV_->update();
}

void TextControl::setTabStopIndex(int index)
{
    // Counts from 1; the clamp is what lets TabStopPosition and its setter use tabIndex_ - 1
    // without a check of their own.
    tabIndex_ = std::clamp(index, 1, 14);
}

int TextControl::TabStopPosition() const
{
    return tabStops_[tabIndex_ - 1];
}

void TextControl::setTabStopPosition(int twips)
{
    tabStops_[tabIndex_ - 1] = std::max(0, twips);
    // The document's list is built anew from all stops each time. A stop at 0 counts as not set,
    // and the order of the indexes does not matter: 0, 2000 and 1000 give tabs at 1000 and 2000.
    QList<int> stops;
    for (int t : tabStops_)
        if (t > 0)
            stops.append(t);
    std::sort(stops.begin(), stops.end());
    QTextOption option = document_->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    for (int t : stops)
        tabs.append(QTextOption::Tab(t / kUnit, QTextOption::LeftTab));
    option.setTabs(tabs);
    document_->setDefaultTextOption(option);
}

// ---------------------------------------------------------------------------------------
// text

QTextCursor TextControl::cursor() const
{
    // A batch's cursor comes first, then that of a bulk edit, then the editor's. Methods that read
    // the selection here give their result back through applyCursor, so they work the same in all
    // three states.
    return batch_ ? *batch_ : bulkInput_ ? *bulkInput_ : editor_->textCursor();
}

void TextControl::applyCursor(const QTextCursor& c)
{
    // A batch's cursor is set in addition to the one beneath it. In a bulk edit the editor's own
    // cursor stays where it is until endBulkEdit.
    if (batch_)
        *batch_ = c;
    if (bulkInput_) {
        *bulkInput_ = c;
        return;
    }
    editor_->setTextCursor(c);
}

int TextControl::SelectionStart() const
{
    return cursor().selectionStart();
}

void TextControl::setSelectionStart(int position)
{
    QTextCursor c(document_);
    // The character count includes the closing paragraph mark, so the last place for a cursor is
    // one less; in an empty document the count is 1 and only 0 remains.
    c.setPosition(std::clamp(position, 0, document_->characterCount() - 1));
    applyCursor(c);
}

int TextControl::SelectionLength() const
{
    const QTextCursor c = cursor();
    return c.selectionEnd() - c.selectionStart();
}

void TextControl::setSelectionLength(int length)
{
    QTextCursor c = cursor();
    const int start = c.selectionStart();
    // The anchor goes to the start and the cursor to the end of the selection; a negative length
    // selects nothing, one too long ends at the document's end.
    c.setPosition(start);
    c.setPosition(std::clamp(start + std::max(0, length), 0, document_->characterCount() - 1), QTextCursor::KeepAnchor);
    applyCursor(c);
}

QString TextControl::SelectedText() const
{
    // Qt separates paragraphs with one character, which becomes two here: for "a", a paragraph
    // mark and "b" SelectionLength is 3, but this text has 4 characters.
    QString text = cursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void TextControl::setSelectedText(const QString& text)
{
    QTextCursor c = cursor();
    // the new text takes the format of the text it replaces, wherever that is split into runs
    const QTextCharFormat format = firstCharFormat(c);
    // Removing and inserting make one step to undo. Afterwards the cursor stands behind the new
    // text with nothing selected.
    c.beginEditBlock();
    c.removeSelectedText();
    c.insertText(text, format);
    c.endEditBlock();
    applyCursor(c);
}

namespace {

// The occurrences of text in the document's characters by position, searched as
// QTextDocument::find searches them (a non-breaking space matches a blank), without making a
// string of every block; each runs within one paragraph. Stops after `most`.
QList<int> Occurrences(const QTextDocument& doc, const QString& text, int start, qsizetype most)
{
    QList<int> found;
    const int from = std::max(0, start);
    if (text.isEmpty() || from >= doc.characterCount())
        return found;
    // The raw text has one character for each position of the document, and the replacement below
    // swaps one for one, so an index in the string is a position in the document.
    QString raw = doc.toRawText();
    raw.replace(QChar::Nbsp, QLatin1Char(' '));
    // Goes on one character after each hit, so overlapping hits count: "aa" is found in "aaa" at 0
    // and at 1.
    for (qsizetype at = raw.indexOf(text, from); at >= 0 && found.size() < most; at = raw.indexOf(text, at + 1)) {
        // A hit must not reach over the end of a paragraph, nor over the two characters with which
        // Qt marks the beginning and end of a table cell or frame.
        const QStringView hit = QStringView(raw).mid(at, text.size());
        if (!hit.contains(QChar::ParagraphSeparator) && !hit.contains(QChar(0xfdd0)) && !hit.contains(QChar(0xfdd1)))
            found << int(at);
    }
    return found;
}

} // namespace

int TextControl::FindText(const QString& text, int start, int) const
{
    // Asks for one hit only, so the search ends there; -1 means none.
    const QList<int> found = Occurrences(*document_, text, start, 1);
    return found.isEmpty() ? -1 : found.first();
}

QList<int> TextControl::FindTextAll(const QString& text, int start) const
{
    return Occurrences(*document_, text, start, std::numeric_limits<qsizetype>::max());
}

void TextControl::setBatchFormatting(bool on)
{
    // Switching on twice or off twice does nothing. While the batch is on, its changes gather in
    // one step to undo and onCursorMoved sends no InputEvent.
    if (on && !batch_) {
        batch_ = std::make_unique<QTextCursor>(cursor());
        batch_->beginEditBlock();
    } else if (!on && batch_) {
        batch_->endEditBlock();
        // The batch's cursor is copied and dropped before applyCursor, which then puts the
        // selection into the bulk edit's or the editor's cursor.
        const QTextCursor c = *batch_;
        batch_.reset();
        applyCursor(c);
    }
}

void TextControl::beginBulkEdit()
{
    // Calls may be nested: only the outermost pair opens and closes the edit block, so all the
    // edits between are one step to undo and the document is laid out once at the end.
    if (bulkDepth_++ > 0)
        return;
    bulk_ = std::make_unique<QTextCursor>(document_);
    bulk_->beginEditBlock();
    // bulkInput_ is still empty while cursor() is asked, so it starts from the batch's or the
    // editor's selection.
    bulkInput_ = std::make_unique<QTextCursor>(cursor());
}

void TextControl::endBulkEdit()
{
    // An end without a beginning is ignored and does not make the depth negative.
    if (bulkDepth_ <= 0 || --bulkDepth_ > 0)
        return;
    if (bulk_)
        bulk_->endEditBlock();
    bulk_.reset();
    if (bulkInput_) {
        // bulkInput_ has to be empty before applyCursor is called, or the selection would be
        // stored in it again and not reach the editor.
        const QTextCursor input = *bulkInput_;
        bulkInput_.reset();
        applyCursor(input);
    }
}

void TextControl::setSelectionAttributeA(int on)
{
    QTextCharFormat f;
    // Merging changes the weight alone, so text of several fonts in the selection keeps them. Any
    // value but 0 means bold.
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    QTextCursor c = cursor();
    c.mergeCharFormat(f);
}

void TextControl::setSelectionAttributeB(int on)
{
    QTextCharFormat f;
    f.setFontUnderline(on != 0);
    QTextCursor c = cursor();
    c.mergeCharFormat(f);
}

// ---------------------------------------------------------------------------------------
// tables

QList<QTextTable*> TextControl::tables() const
{
    // Only tables directly in the page's text are listed, not one nested in a cell. They are
    // sorted by position, which FindTable relies on.
    QList<QTextTable*> out;
    for (QTextFrame* f : document_->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            out.append(t);
    std::sort(out.begin(), out.end(), [](QTextTable* a, QTextTable* b) { return a->firstPosition() < b->firstPosition(); });
    return out;
}

int TextControl::tableId(QTextTable* t)
{
    int id = t->format().intProperty(Rtf::TableIdProperty);
    if (id > 0)
        return id;
    // A table without a number gets one at the first look, one above the highest in use: with 3
    // and 7 there, it becomes 8. The number is kept in the table's format, so asking for it can
    // change the document.
    int highest = 0;
    for (QTextTable* other : tables())
        highest = std::max(highest, other->format().intProperty(Rtf::TableIdProperty));
    QTextTableFormat f = t->format();
    f.setProperty(Rtf::TableIdProperty, highest + 1);
    t->setFormat(f);
    return highest + 1;
}

QTextTable* TextControl::table(int id)
{
    // tableId numbers tables on the way, so this cannot be const. raise throws, and the return
    // after it is not reached.
    for (QTextTable* t : tables())
        if (tableId(t) == id)
            return t;
    raise(TextControlError::kNoSuchTable, QStringLiteral("Die Tabelle %1 ist nicht vorhanden").arg(id));
    return nullptr;
}

bool TextControl::FindTable(int& from, int& id)
{
    // The first table that does not end before from; one that from lies inside counts too. With a
    // table ending at position 40, from = 25 finds it and from = 41 goes on to the next.
    for (QTextTable* t : tables())
        if (t->lastPosition() >= from) {
            id = tableId(t);
            return true;
        }
    return false;
}

QTextTable* TextControl::tableAtInput() const
{
    // a selection over whole rows reports the table's edge as its start: the ends tell
    QTextCursor c = cursor();
    c.setPosition(std::min(c.anchor(), c.position()));
    return c.currentTable();
}

int TextControl::TableAtInput() const
{
    QTextTable* t = tableAtInput();
    return t ? const_cast<TextControl*>(this)->tableId(t) : 0;
}

int TextControl::InputRow() const
{
    QTextTable* t = tableAtInput();
    const QTextCursor c = cursor();
    // Rows count from 1 for callers and from 0 in Qt; 0 means that the input is in no table.
    // InputColumn does the same.
    return t ? t->cellAt(std::min(c.anchor(), c.position())).row() + 1 : 0;
}

int TextControl::InputColumn() const
{
    QTextTable* t = tableAtInput();
    const QTextCursor c = cursor();
    return t ? t->cellAt(std::min(c.anchor(), c.position())).column() + 1 : 0;
}

// An unknown number ends in table()'s exception, not in a count of 0.
int TextControl::TableRowCount(int id) { return table(id)->rows(); }
int TextControl::TableColumnCount(int id) { return table(id)->columns(); }

namespace {
QTextTableCell cellOf(QTextTable* t, int row, int column)
{
    // Takes row and column counted from 1. Qt answers a place outside the table with an invalid
    // cell, which becomes the exception here.
    const QTextTableCell cell = t->cellAt(row - 1, column - 1);
    if (!cell.isValid())
        throw TextControlError(TextControlError::kNoSuchCell,
                               QStringLiteral("Die Tabellenzelle %1, %2 ist nicht vorhanden").arg(row).arg(column));
    return cell;
}

QTextCursor cellSelection(const QTextTableCell& cell)
{
    QTextCursor c = cell.firstCursorPosition();
    // Runs from the cell's first to its last cursor position and so leaves the marks between cells
    // alone; an empty cell gives a cursor without a selection.
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c;
}
} // namespace

QString TextControl::TableCellText(int id, int row, int column)
{
    QString text = cellSelection(cellOf(table(id), row, column)).selectedText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void TextControl::setTableCellText(int id, int row, int column, const QString& text)
{
    QTextTable* t = table(id);
    // a cell beside the table (a column 0 or one past the last) takes nothing
    if (row < 1 || row > t->rows() || column < 1 || column > t->columns())
        return;
    QTextCursor c = cellSelection(cellOf(t, row, column));
    // An empty cell has no character to copy the format from, so the format its paragraph holds
    // for typing is used.
    QTextCharFormat format = c.hasSelection() ? firstCharFormat(c) : c.blockCharFormat();
    c.beginEditBlock();
    c.removeSelectedText();
    c.insertText(text, format);
    c.endEditBlock();
}

int TextControl::TableCellStart(int id, int row, int column)
{
    QTextTable* t = table(id);
    if (column == 0)
        column = 1;
    // Counts from 1: a cell whose first position in the document is 10 gives 11. Column 0 stands
    // for the start of the row.
    return cellOf(t, row, column).firstPosition() + 1;
}

int TextControl::TableCellLength(int id, int row, int column)
{
    QTextTable* t = table(id);
    // Column 0 is the whole row; the marks between its cells are counted as well.
    if (column == 0)
        return cellOf(t, row, t->columns()).lastPosition() - cellOf(t, row, 1).firstPosition();
    const QTextTableCell cell = cellOf(t, row, column);
    return cell.lastPosition() - cell.firstPosition();
}

namespace {
QList<int> cellEdges(QTextTable* t)
{
    // The right edges of the columns in twips. The stored list is used only if it has an entry for
    // each column; otherwise the edges are added up from the layout's widths, with 1440 for a
    // column of no fixed width: three such columns from 0 give 1440, 2880 and 4320.
    QList<int> x = t->format().property(Rtf::TableCellXProperty).value<QList<int>>();
    if (x.size() == t->columns())
        return x;
    x.clear();
    const QTextTableFormat f = t->format();
    const QList<QTextLength> widths = f.columnWidthConstraints();
    int edge = f.intProperty(Rtf::TableLeftProperty);
    for (int c = 0; c < t->columns(); ++c) {
        const QTextLength w = widths.value(c);
        edge += w.type() == QTextLength::FixedLength ? std::max(1, qRound(w.rawValue() * kUnit)) : 1440;
        x.append(edge);
    }
    return x;
}

void setCellEdges(QTextTable* t, const QList<int>& x)
{
    QTextTableFormat f = t->format();
    // The edges in twips and the column widths Qt lays out by are set together, so that the two
    // cannot drift apart.
    f.setProperty(Rtf::TableCellXProperty, QVariant::fromValue(x));
    Rtf::applyColumnWidths(f, x, f.intProperty(Rtf::TableLeftProperty));
    t->setFormat(f);
}
} // namespace

int TextControl::TableCellAttribute(int id, int row, int column, int attribute)
{
    QTextTable* t = table(id);
    const int c = column == 0 ? 1 : column;
    const QTextTableCell cell = cellOf(t, row, c);
    // The width is the distance between two right edges: with edges at 2000 and 5000, column 2 is
    // 3000 wide. The first column is measured from the table's left edge. Widths belong to the
    // column, so the row only has to exist.
    if (attribute == 1) {
        const QList<int> x = cellEdges(t);
        const int left = c == 1 ? t->format().intProperty(Rtf::TableLeftProperty) : x[c - 2];
        return x[c - 1] - left;
    }
    if (attribute == 4) {
        // A cell without a background is reported as white, 16777215.
        const QBrush b = cell.format().background();
        return b.style() == Qt::NoBrush ? colorValue(Qt::white) : colorValue(b.color());
    }
    return 0;
}

void TextControl::setTableCellAttribute(int id, int row, int column, int attribute, int value)
{
    QTextTable* t = table(id);
    if (attribute == 1) {
        const int c = column == 0 ? 1 : column;
        // Called only for its exception: a cell that does not exist must stop this before any edge
        // moves.
        cellOf(t, row, c);
        QList<int> x = cellEdges(t);
        const int left = c == 1 ? t->format().intProperty(Rtf::TableLeftProperty) : x[c - 2];
        // The column's right edge and all edges after it move by the same amount, so later columns
        // keep their widths. With edges at 2000, 5000 and 9000, setting column 2 to 1000 moves by
        // -2000 and gives 2000, 3000 and 7000.
        const int delta = std::max(1, value) - (x[c - 1] - left);
        for (int i = c - 1; i < x.size(); ++i)
            x[i] += delta;
        setCellEdges(t, x);
        return;
    }
    if (attribute == 4) {
        // For the colour, column 0 means every cell of the row; for the width above it means the
        // first column.
        const int from = column == 0 ? 1 : column;
        const int to = column == 0 ? t->columns() : column;
        for (int c = from; c <= to; ++c) {
            QTextTableCell cell = cellOf(t, row, c);
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setBackground(fromColorValue(value));
            cell.setFormat(f);
        }
    }
}

void TextControl::InsertTableRows(int where, int count)
{
    QTextTable* t = tableAtInput();
    if (!t)
        raise(TextControlError::kNotInTable, QStringLiteral("Die Eingabeposition steht in keiner Tabelle"));
    if (count <= 0)
        return;
    // where = 1 inserts above the row of the input, any other value below it: from Qt's row 1 the
    // new rows start at 1 or at 2.
    const int at = t->cellAt(std::min(cursor().anchor(), cursor().position())).row() + (where == 1 ? 0 : 1);
    QTextCursor edit(document_);
    edit.beginEditBlock();
    t->insertRows(at, count);
    for (int r = at; r < at + count; ++r)
        for (int c = 0; c < t->columns(); ++c) {
            // new cells look like row 1: its cell, paragraph and character formats
            const QTextTableCell model = t->cellAt(0, c);
            QTextTableCell cell = t->cellAt(r, c);
            cell.setFormat(model.format());
            QTextCursor mc = model.firstCursorPosition();
            QTextCursor nc = cell.firstCursorPosition();
            nc.setBlockFormat(mc.blockFormat());
            QTextCursor first = mc;
            if (model.lastPosition() > model.firstPosition())
                first.movePosition(QTextCursor::NextCharacter);
            nc.mergeBlockCharFormat(first.charFormat());
        }
    edit.endEditBlock();
}

void TextControl::DeleteTableRows()
{
    QTextTable* t = tableAtInput();
    if (!t)
        raise(TextControlError::kNotInTable, QStringLiteral("Die Eingabeposition steht in keiner Tabelle"));
    const QTextCursor c = cursor();
    int first = 0, last = 0;
    // A selection of whole cells knows its rows itself; otherwise the rows at its two ends are
    // taken.
    if (c.hasComplexSelection()) {
        int rows = 0, column = 0, columns = 0;
        c.selectedTableCells(&first, &rows, &column, &columns);
        last = first + rows - 1;
    } else {
        first = t->cellAt(std::min(c.anchor(), c.position())).row();
        const QTextTableCell lastCell = t->cellAt(std::max(c.anchor(), c.position()));
        // A selection that ends behind the table has no cell there, so it reaches to the last row.
        last = lastCell.isValid() ? lastCell.row() : t->rows() - 1;
    }
    if (first <= 0 && last >= t->rows() - 1) {
        // every row: the table goes
        QTextCursor all(document_);
        all.setPosition(t->lastPosition() + 1);
        // The formats of the paragraph after the table are read first, because removing the table
        // together with the marks around it joins that paragraph to the one before. insertBlock
        // then parts the two again with these formats.
        const QTextBlockFormat afterFormat = all.blockFormat();
        const QTextCharFormat afterCharFormat = all.blockCharFormat();
        all.beginEditBlock();
        all.setPosition(t->firstPosition() - 1);
        all.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
        all.removeSelectedText();
        // the paragraphs before and after the table stay two
        all.insertBlock(afterFormat, afterCharFormat);
        all.endEditBlock();
        applyCursor(all);
        return;
    }
    t->removeRows(first, last - first + 1);
}

bool TextControl::CanInsertTable() const
{
    // No table is put inside another, and a selection is not replaced by one.
    return !InputInTable() && !cursor().hasSelection();
}

int TextControl::InsertTable(int rows, int columns, int id, int gap)
{
    if (!CanInsertTable())
        raise(TextControlError::kNotInTable, QStringLiteral("An dieser Stelle kann keine Tabelle eingefügt werden"));
    rows = std::clamp(rows, 1, 1000);
    columns = std::clamp(columns, 1, 64);
    const Rtf::PageSetup p = page();
    // At least 100 twips for each column, even if the margins leave less room on the page.
    const int width = std::max(columns * 100, p.width - p.marginLeft - p.marginRight);
    QList<int> x;
    for (int c = 1; c <= columns; ++c)
        x.append(width * c / columns);
    QTextTableFormat f;
    f.setBorder(0);
    f.setCellSpacing(0);
    f.setCellPadding(std::max(0, gap) / kUnit);
    f.setBorderCollapse(true);
    f.setProperty(Rtf::TableGapProperty, std::max(0, gap));
    f.setProperty(Rtf::TableLeftProperty, 0);
    f.setProperty(Rtf::TableCellXProperty, QVariant::fromValue(x));
    Rtf::applyColumnWidths(f, x, 0);
    if (id > 0)
        f.setProperty(Rtf::TableIdProperty, id);
    QTextCursor c = cursor();
    // the table and its cell lines are one step to undo
    c.beginEditBlock();
    QTextTable* t = c.insertTable(rows, columns, f);
    // thin lines around every cell, as a new table shows them
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < columns; ++col) {
            QTextTableCell cell = t->cellAt(r, col);
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            cf.setBorder(1);
            cf.setBorderBrush(QColor(Qt::black));
            cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            for (int prop : {Rtf::CellBorderTopProperty, Rtf::CellBorderLeftProperty, Rtf::CellBorderBottomProperty,
                             Rtf::CellBorderRightProperty})
                cf.setProperty(prop, 10);
            cell.setFormat(cf);
        }
    // Asked for before the edit block ends, so that a number given here belongs to the same step
    // to undo as the table.
    const int tid = tableId(t);
    c.endEditBlock();
    applyCursor(t->cellAt(0, 0).firstCursorPosition());
    return tid;
}

void TextControl::InsertTableColumn(int where)
{
    QTextTable* t = tableAtInput();
    if (!t)
        raise(TextControlError::kNotInTable, QStringLiteral("An dieser Stelle kann keine Spalte eingefügt werden"));
    const QTextTableCell cell = t->cellAt(std::min(cursor().anchor(), cursor().position()));
    const int row = cell.row();
    const int at = cell.column() + (where == 1 ? 0 : 1);
    // Read before the column is inserted: afterwards the stored list would be one entry short of
    // the table's columns and cellEdges would no longer use it.
    QList<int> x = cellEdges(t);
    const int left = at == 0 ? t->format().intProperty(Rtf::TableLeftProperty) : x[at - 1];
    t->insertColumns(at, 1);
    // The new column is 1000 wide and pushes the later ones right: with edges at 2000 and 5000, a
    // column inserted at index 1 gives 2000, 3000 and 6000.
    x.insert(at, left + 1000);
    for (int i = at + 1; i < x.size(); ++i)
        x[i] += 1000;
    setCellEdges(t, x);
    applyCursor(t->cellAt(row, at).firstCursorPosition());
}

bool TextControl::CanDeleteTableColumn() const
{
    QTextTable* t = tableAtInput();
    return t && t->columns() > 1;
}

void TextControl::DeleteTableColumn()
{
    QTextTable* t = tableAtInput();
    // The only column is refused, since removing it would take the whole table away while its
    // edges are still to be set.
    if (!t || t->columns() <= 1)
        raise(TextControlError::kNotInTable, QStringLiteral("An dieser Stelle kann keine Spalte entfernt werden"));
    const int column = t->cellAt(std::min(cursor().anchor(), cursor().position())).column();
    QList<int> x = cellEdges(t);
    const int left = column == 0 ? t->format().intProperty(Rtf::TableLeftProperty) : x[column - 1];
    const int width = x[column] - left;
    x.removeAt(column);
    // The later columns close the gap: with edges at 2000, 5000 and 9000, removing the middle
    // column, 3000 wide, gives 2000 and 6000.
    for (int i = column; i < x.size(); ++i)
        x[i] -= width;
    t->removeColumns(column, 1);
    setCellEdges(t, x);
}

// ---------------------------------------------------------------------------------------
// editing

void TextControl::ClipboardAction(int action)
{
    // These act on the editor's own selection, not on that of a bulk edit. Other numbers do
    // nothing.
    switch (action) {
    case 1: editor_->cut(); break;
    case 2: editor_->copy(); break;
    case 3: editor_->paste(); break;
    default: break;
    }
}

int TextControl::CanUndo() const
{
    return document_->isUndoAvailable() ? 1 : 0;
}

void TextControl::Undo()
{
    // Reaches back no further than the last load, reset or change of the page's margins, each of
    // which empties the list of steps.
    document_->undo();
}

QString TextControl::ImageFileFilter() const
{
    return QStringLiteral("Grafiken (*.png *.jpg *.jpeg *.bmp *.gif)|*.png;*.jpg;*.jpeg;*.bmp;*.gif");
}

void TextControl::InsertImage(const QString& file, int scaleX, int scaleY)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        raise(TextControlError::kBadPicture, QStringLiteral("Die Grafik %1 kann nicht gelesen werden").arg(file));
    QByteArray data = f.readAll();
    // The picture is decoded before anything is inserted, so a bad file leaves the document alone.
    // PNG and JPEG data is kept byte for byte.
    QImage image = QImage::fromData(data);
    if (image.isNull())
        raise(TextControlError::kBadPicture, QStringLiteral("Die Datei %1 ist keine lesbare Grafik").arg(file));
    const QByteArray format = QImageReader::imageFormat(file);
    QString kind = QStringLiteral("png");
    if (format == "jpeg" || format == "jpg") {
        kind = QStringLiteral("jpeg");
    } else if (format != "png") {
        // other formats travel as PNG, which every word processor reads
        data.clear();
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Counts through the whole process, so no two pictures inserted here share a resource name.
    static int counter = 0;
    const QString name = QStringLiteral("quorvelimage:%1").arg(++counter);
    document_->addResource(QTextDocument::ImageResource, QUrl(name), data);
    QTextImageFormat im;
    im.setName(name);
    im.setProperty(Rtf::PictureKindProperty, kind);
    im.setProperty(Rtf::PictureDataProperty, data);
    im.setProperty(Rtf::PictureWidthProperty, image.width());
    im.setProperty(Rtf::PictureHeightProperty, image.height());
    // The size on paper in twips before scaling, at 96 pixels to the inch: 1440 / 96 = 15, so 200
    // pixels are 3000. The scale is kept beside it and applies only to the size shown: at 50 % the
    // picture is drawn 100 wide.
    im.setProperty(Rtf::PictureGoalWidthProperty, image.width() * 15);
    im.setProperty(Rtf::PictureGoalHeightProperty, image.height() * 15);
    im.setProperty(Rtf::PictureScaleXProperty, std::clamp(scaleX, 1, 10000));
    im.setProperty(Rtf::PictureScaleYProperty, std::clamp(scaleY, 1, 10000));
    im.setWidth(image.width() * std::clamp(scaleX, 1, 10000) / 100.0);
    im.setHeight(image.height() * std::clamp(scaleY, 1, 10000) / 100.0);
    QTextCursor c = cursor();
    // Inserting replaces a selection, so the picture lands at its start; the position is noted
    // before the cursor moves on.
    objectPosition_ = c.selectionStart();
    c.insertImage(im);
    applyCursor(c);
}

void TextControl::InsertData(const QByteArray& data)
{
    QByteArray bytes = data;
    // The text ends at the first zero byte; what follows it is dropped.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QString text = Cp1252::decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor c = cursor();
    c.insertText(text);
    applyCursor(c);
}

namespace {
bool imageAt(QTextDocument* doc, int position, QTextCursor* out)
{
    // A picture takes one character. The last position holds the closing paragraph mark and cannot
    // be one, and a negative position means that none is chosen.
    if (position < 0 || position >= doc->characterCount() - 1)
        return false;
    QTextCursor c(doc);
    c.setPosition(position);
    // Selecting just the picture's character makes charFormat report it, and a format set through
    // this cursor later changes nothing else. The caller's cursor is filled only on success.
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    if (!c.charFormat().isImageFormat())
        return false;
    *out = c;
    return true;
}
} // namespace

int TextControl::ObjectScaleX() const
{
    QTextCursor c;
    // With no picture at the noted position, or one without a stored scale, the answer is 100.
    if (!imageAt(document_, objectPosition_, &c))
        return 100;
    const QTextImageFormat f = c.charFormat().toImageFormat();
    return f.hasProperty(Rtf::PictureScaleXProperty) ? f.intProperty(Rtf::PictureScaleXProperty) : 100;
}

int TextControl::ObjectScaleY() const
{
    QTextCursor c;
    if (!imageAt(document_, objectPosition_, &c))
        return 100;
    const QTextImageFormat f = c.charFormat().toImageFormat();
    return f.hasProperty(Rtf::PictureScaleYProperty) ? f.intProperty(Rtf::PictureScaleYProperty) : 100;
}

namespace {
void scaleImage(QTextDocument* doc, int position, int percent, bool horizontal)
{
    QTextCursor c;
    if (!imageAt(doc, position, &c))
        throw TextControlError(TextControlError::kNoObject, QStringLiteral("Kein Objekt ausgewählt"));
    if (percent < 1 || percent > 10000)
        throw TextControlError(TextControlError::kNoObject, QStringLiteral("Ungültiger Zoomfaktor %1").arg(percent));
    QTextImageFormat f = c.charFormat().toImageFormat();
    const int prop = horizontal ? Rtf::PictureScaleXProperty : Rtf::PictureScaleYProperty;
    const int old = f.hasProperty(prop) ? f.intProperty(prop) : 100;
    f.setProperty(prop, percent);
    if (horizontal)
        f.setWidth(f.width() * percent / old);
    else
        f.setHeight(f.height() * percent / old);
    c.setCharFormat(f);
}
} // namespace

void TextControl::setObjectScaleX(int percent) { scaleImage(document_, objectPosition_, percent, true); }
void TextControl::setObjectScaleY(int percent) { scaleImage(document_, objectPosition_, percent, false); }

bool TextControl::findNext(const QString& text)
{
    bool handled = false;
    if (text.isEmpty())
        return false;
    // Starts behind the current selection, so calling it again moves on to the next hit and does
    // not find the same one.
    const QTextCursor hit = document_->find(text, cursor().selectionEnd(), QTextDocument::FindCaseSensitively);
    if (!hit.isNull()) {
        applyCursor(hit);
        return true;
    }
    // A second search from the start tells the end of the text from a text that does not occur at
    // all.
    const bool anywhere = !document_->find(text, 0, QTextDocument::FindCaseSensitively).isNull();
    const int number = anywhere ? TextControlError::kEndOfText : TextControlError::kTextNotFound;
    const QString message = anywhere ? QStringLiteral("Das Textende ist erreicht")
                                     : QStringLiteral("Der Suchtext ist nicht vorhanden");
    // handled goes out by reference: a receiver that sets it to true keeps the message from
    // appearing.
    emit ErrorEvent(number, message, handled);
    if (!handled)
        Prompt::message(message, Prompt::Icon::Information);
    return false;
}

int TextControl::replaceAll(const QString& text, const QString& replacement)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    QTextCursor edit(document_);
    edit.beginEditBlock();
    int from = 0;
    for (;;) {
        QTextCursor hit = document_->find(text, from, QTextDocument::FindCaseSensitively);
        if (hit.isNull())
            break;
        const QTextCharFormat format = firstCharFormat(hit);
        hit.removeSelectedText();
        hit.insertText(replacement, format);
        // Goes on behind the inserted text, so a replacement that contains the search text, such
        // as "aa" for "a", is not replaced again and the loop ends.
        from = hit.position();
        ++count;
    }
    edit.endEditBlock();
    if (count == 0) {
        bool handled = false;
        emit ErrorEvent(TextControlError::kTextNotFound, QStringLiteral("Der Suchtext ist nicht vorhanden"), handled);
        if (!handled)
            Prompt::message(QStringLiteral("Der Suchtext ist nicht vorhanden"), Prompt::Icon::Information);
    }
    return count;
}

// ---------------------------------------------------------------------------------------
// printing

QTextDocument* TextControl::paged()
{
    // The copy is kept until the text or page changes, so PageCount and PrintPage in turn lay the
    // document out once.
    if (paged_)
        return paged_.get();
    // Qt's clone of a document that is one empty list item and nothing else crashes; such a
    // document prints as an empty page
    const QTextBlock only = document_->firstBlock();
    const bool emptyListItem = document_->blockCount() == 1 && only.length() <= 1 && only.textList();
    if (emptyListItem) {
        paged_ = std::make_unique<QTextDocument>();
        paged_->setDefaultFont(document_->defaultFont());
        paged_->setDefaultTextOption(document_->defaultTextOption());
    } else {
        paged_.reset(document_->clone());
    }
    // the clone takes the text; the pictures it shows come along as resources
    QTextDocument* d = paged_.get();
    for (QTextBlock b = document_->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                d->addResource(QTextDocument::ImageResource, QUrl(name),
                               document_->resource(QTextDocument::ImageResource, QUrl(name)));
            }
    // pictures inside tables live in blocks of the tables' frames, which the walk above covers
    const Rtf::PageSetup p = page();
    // the pages are drawn scaled to the printer: the layout must not lean on the screen's
    // hinted glyph widths, or runs of another font overlap on paper
    d->setUseDesignMetrics(true);
    d->setDocumentMargin(0);
    QTextOption wrap = d->defaultTextOption();
    wrap.setWrapMode(document_->defaultTextOption().wrapMode());
    d->setDefaultTextOption(wrap);
    QTextFrameFormat ff = d->rootFrame()->frameFormat();
    // Here the margins are exact, not fitted to whole pixels as in viewPage: this copy is for
    // paper.
    ff.setLeftMargin(p.marginLeft / kUnit);
    ff.setRightMargin(p.marginRight / kUnit);
    ff.setTopMargin(p.marginTop / kUnit);
    ff.setBottomMargin(p.marginBottom / kUnit);
    d->rootFrame()->setFrameFormat(ff);
    // Giving the page a height makes Qt divide the text into pages; without it there would be one
    // endless page.
    d->setPageSize(QSizeF(p.width / kUnit, p.height / kUnit));
    return d;
}

int TextControl::PageCount()
{
    // At least one page is reported, so that an empty document still prints.
    return std::max(1, paged()->pageCount());
}

void TextControl::PrintPage(int n)
{
    // Without a printer, or for a page that does not exist, nothing is drawn and nothing is
    // reported.
    if (!printer_ || n < 1 || n > PageCount())
        return;
    QTextDocument* d = paged();
    const QSizeF size = d->pageSize();
    QPainter& p = *printer_;
    p.save();
    // The layout counts 96 units to the inch: a printer with 600 dots to the inch gets a scale of
    // 6.25.
    const double sx = p.device()->logicalDpiX() / 96.0;
    const double sy = p.device()->logicalDpiY() / 96.0;
    p.scale(sx, sy);
    // The pages lie one below another in the layout: at a height of 1120, page 3 runs from 2240 to
    // 3360 and is moved up by 2240. The clip, set after the move in the same coordinates, keeps
    // the neighbouring pages off the paper.
    const QRectF pageRect(0, (n - 1) * size.height(), size.width(), size.height());
    p.translate(0, -pageRect.top());
    p.setClipRect(pageRect);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = pageRect;
    // Text without a colour of its own prints black, even if the desktop's theme shows it light.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    d->documentLayout()->draw(&p, ctx);
    p.restore();
}

void TextControl::Refresh()
{
    editor_->viewport()->update();
    ruler_->update();
    rulerV_->update();
}

// ---------------------------------------------------------------------------------------
// events

void TextControl::onCursorMoved()
{
    const bool inTable = InputInTable();
    const bool entered = inTable && !wasInTable_;
    // Noted also during a batch, so that its end does not report an entry into a table that
    // happened within it.
    wasInTable_ = inTable;
    if (entered && !batch_)
        emit InputEvent();
}

bool TextControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        int shift = 0;
        if (k->modifiers() & Qt::ShiftModifier)
            shift |= 1;
        if (k->modifiers() & Qt::ControlModifier)
            shift |= 2;
        if (k->modifiers() & Qt::AltModifier)
            shift |= 4;
        int key = k->key();
        // key goes out by reference: a receiver that sets it to 0 swallows the key before the
        // editor sees it. The modifiers are added as bits, so Ctrl and Shift together give 3.
        emit KeyEvent(key, shift);
        if (key == 0)
            return true;
    }
    if (watched == editor_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* m = static_cast<QMouseEvent*>(event);
        // The filter sees the event before the view has mapped it, so the point is taken into the
        // layout here. A click beside the text gives -1, which imageAt turns down.
        const int position = editor_->document()->documentLayout()->hitTest(
            static_cast<ZoomView*>(editor_)->toLayout(m->position()), Qt::ExactHit);
        // the hit lands before or after the picture's character, by the half it was in
        QTextCursor image;
        const int at = imageAt(document_, position, &image) ? position
            : imageAt(document_, position - 1, &image)    ? position - 1
                                                           : -1;
        if (at >= 0) {
            // Set before the signal, so that a receiver can read or change the scale of this
            // picture at once. The event stops here, and the editor does not select a word.
            objectPosition_ = at;
            emit ObjectZoomEvent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
