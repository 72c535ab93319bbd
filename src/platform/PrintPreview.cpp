/*
 * Fits one page of a borrowed document into the widget and moves through its pages by keyboard and
 * wheel. Input goes through setPage, while document and layout changes go through refresh; both
 * clamp the page to pageCount, report a change through pageChanged and schedule the repaint in
 * which paintEvent has the document render the page.
 */
#include "platform/PrintPreview.h"

#include "platform/PrintDocument.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

PrintPreview::PrintPreview(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(p);
}

void PrintPreview::setDocument(const print::PrintDocument* document)
{
    // Only the pointer is kept and painting reads through it, so it must be replaced or cleared
    // before the document is destroyed.
    document_ = document;
    refresh();
}

int PrintPreview::pageCount() const
{
    const int count = document_ ? document_->PageCount() : 0;
    return layoutRunning_ ? std::max(0, count - 1) : count;
}

void PrintPreview::setLayoutRunning(bool running)
{
    layoutRunning_ = running;
    refresh();
}

void PrintPreview::refresh()
{
    const int count = pageCount();
    // Page 0 means nothing was shown yet and becomes 1 once a page exists; a page beyond a shorter
    // document falls back to its last.
    const int wanted = count == 0 ? 0 : std::clamp(page_ == 0 ? 1 : page_, 1, count);
    if (wanted != page_) {
        page_ = wanted;
        if (pageChanged)
            pageChanged(page_);
    }
    // Repaints even when the number stayed the same, since the document behind it may differ.
    update();
}

void PrintPreview::setPage(int page)
{
    const int count = pageCount();
    const int wanted = count == 0 ? 0 : std::clamp(page, 1, count);
    if (wanted == page_)
        return;
    // Stored before the callback, so a handler calling setPage with the same number returns at
    // once.
    page_ = wanted;
    if (pageChanged)
        pageChanged(page_);
    update();
}

void PrintPreview::paintEvent(QPaintEvent*)
{
    if (!document_ || page_ == 0)
        return;
    QPainter painter(this);
    const double margin = 10;
    const double paperW = document_->PageWidth() * logicalDpiX() / double(print::kTwipsPerInch);
    const double paperH = document_->PageHeight() * logicalDpiY() / double(print::kTwipsPerInch);
    // The tighter direction decides: paper 800 by 1100 pixels in a widget 420 by 1000 gives
    // min(0.5, 0.89) = 0.5. The floor keeps the zoom positive when the widget is smaller than its
    // margins.
    const double zoom = std::max(0.05, std::min((width() - 2 * margin) / paperW, (height() - 2 * margin) / paperH));
    const QRectF paper((width() - paperW * zoom) / 2, margin, paperW * zoom, paperH * zoom);
    painter.fillRect(paper, Qt::white);
    painter.translate(paper.topLeft());
    // Set after the translation, so the clip is in paper coordinates.
    painter.setClipRect(QRectF(QPointF(0, 0), paper.size()));
    try {
        document_->renderPage(painter, page_, zoom);
    } catch (const std::exception&) {
        // a page the store cannot read stays blank; printing it reports the error
    }
}

void PrintPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        // Needs no bounds check, as setPage clamps.
        setPage(page_ + 1);
        break;
    case Qt::Key_PageUp:
        setPage(page_ - 1);
        break;
    case Qt::Key_Home:
        setPage(1);
        break;
    case Qt::Key_End:
        setPage(pageCount());
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PrintPreview::wheelEvent(QWheelEvent* event)
{
    // A delta of 240 makes 2 steps, taking page 5 to page 3.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        setPage(page_ - steps);
    event->accept();
}
