#pragma once
#include <QWidget>
#include <functional>

namespace print { class PrintDocument; }

// Shows one page of a document, scaled to the widget's width; Page Up / Page Down, Home / End
// and the mouse wheel page through it. While the document is laid out, its pages are shown as
// each is finished.
class PrintPreview : public QWidget {
public:
    explicit PrintPreview(QWidget* parent = nullptr);

    // The document stays the caller's; nullptr shows nothing.
    void setDocument(const print::PrintDocument* document);
    // The page shown (1-based), 0 without pages.
    int page() const { return page_; }
    void setPage(int page);
    // Shows the document's pages again (after it was built or extended).
    void refresh();
    // While the layout runs, the document's last page is still being drawn and is not shown.
    void setLayoutRunning(bool running);
    // The pages that may be shown.
    int pageCount() const;

    // Told the new page whenever the page shown changes.
    std::function<void(int page)> pageChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const print::PrintDocument* document_ = nullptr;
    int page_ = 0;
    bool layoutRunning_ = false;
};
