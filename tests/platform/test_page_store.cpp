#include "platform/PageStore.h"
#include "support/FullDisk.h"

#include <QRandomGenerator>
#include <climits>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using print::Page;
using print::PageItem;
using print::PageStore;

namespace {

// Every field of an item, so that a page read back is compared whole.
std::string itemText(const PageItem& i)
{
    return QStringLiteral("%1 %2 font %3 pen %4 #%5 box %6,%7 %8x%9 clip %10,%11 %12x%13 line %14,%15-%16,%17 \"%18\"")
        .arg(int(i.kind))
        .arg(int(i.align))
        .arg(i.font)
        .arg(i.penWidth)
        .arg(i.colour, 8, 16, QLatin1Char('0'))
        .arg(i.box.x())
        .arg(i.box.y())
        .arg(i.box.width())
        .arg(i.box.height())
        .arg(i.clip.x())
        .arg(i.clip.y())
        .arg(i.clip.width())
        .arg(i.clip.height())
        .arg(i.line.x1())
        .arg(i.line.y1())
        .arg(i.line.x2())
        .arg(i.line.y2())
        .arg(i.text)
        .toStdString();
}

std::vector<std::string> itemTexts(const Page& page)
{
    std::vector<std::string> out;
    for (const PageItem& i : page.items)
        out.push_back(itemText(i));
    return out;
}

// A page of the three kinds of items as a document draws them, with coordinates, colours,
// fonts and pen widths from the seeded random source, now and then at the ends of their types,
// and texts in one byte a character and beyond it.
Page randomPage(QRandomGenerator& random)
{
    const auto coordinate = [&] {
        switch (random.bounded(8)) {
        case 0: return -int(random.bounded(1000000000));
        case 1: return int(random.bounded(1000000000));
        default: return int(random.bounded(20000));
        }
    };
    const auto limit = [&](int usual) {
        switch (random.bounded(10)) {
        case 0: return INT_MIN;
        case 1: return INT_MAX;
        default: return usual;
        }
    };
    const QString texts[] = {"12,50", "Überführung", "€ 1.234,56", "Zeichen \u4e2d\u6587", QString(300, QChar(0x263a)),
                             "x", QString(2000, QLatin1Char('y'))};
    Page page;
    const int count = int(random.bounded(120));
    for (int n = 0; n < count; ++n) {
        PageItem i;
        i.kind = PageItem::Kind(random.bounded(3));
        i.align = random.bounded(2) ? PageItem::Align::Right : PageItem::Align::Left;
        i.colour = random.bounded(5) == 0 ? 0xffffffffu : QRgb(random.bounded(4) * 0x010101 + 0xff000000u);
        switch (i.kind) {
        case PageItem::Kind::Text:
            i.font = limit(int(random.bounded(6)));
            i.box = QRect(coordinate(), coordinate(), int(random.bounded(8000)), int(random.bounded(400)));
            switch (random.bounded(4)) {
            case 0: break;   // none
            case 1: i.clip = i.box.adjusted(30, 0, -30, 0); break;   // as a table's cells
            default:
                i.clip = i.box.adjusted(int(random.bounded(60)), int(random.bounded(40)) - 20,
                                        -int(random.bounded(60)), int(random.bounded(40)) - 20);
            }
            i.text = texts[random.bounded(int(std::size(texts)))];
            break;
        case PageItem::Kind::Rect:
            i.box = QRect(coordinate(), coordinate(), int(random.bounded(16000)), int(random.bounded(400)));
            break;
        case PageItem::Kind::Line:
            i.penWidth = limit(int(random.bounded(40)));
            i.line = QLine(limit(coordinate()), limit(coordinate()), limit(coordinate()), limit(coordinate()));
            break;
        }
        page.items.push_back(i);
    }
    return page;
}

// A table page as a list print draws it: 35 rows of 8 cells and a rule below each.
Page tablePage(int firstRow)
{
    Page page;
    for (int r = 0; r < 35; ++r) {
        const int top = 1134 + 270 * r;
        int x = 1134;
        for (int c = 0; c < 8; ++c) {
            PageItem cell;
            cell.font = 1;
            cell.colour = 0xff000000u;
            cell.box = QRect(x + 60, top + 20, 1100 - 120, 230);
            cell.clip = QRect(x + 30, top, 1100 - 60, 270);
            cell.text = QString::number((firstRow + r) * 7919 % 100000 + c);
            page.items.push_back(cell);
            x += 1100;
        }
        PageItem rule;
        rule.kind = PageItem::Kind::Line;
        rule.penWidth = 5;
        rule.colour = 0xff000000u;
        rule.line = QLine(1134, top + 270, 1134 + 8800, top + 270);
        page.items.push_back(rule);
    }
    return page;
}

} // namespace

// Pages read back in a random order are the pages appended, item for item, whether they stay
// in memory, go to the file or lie on both sides of the file's last piece.
TEST(PageStore, PagesReadBackAsAppended)
{
    for (const qint64 budget : {PageStore::kDefaultBudget, qint64(0), qint64(200000)}) {
        QRandomGenerator random(70 + quint32(budget));
        PageStore store(budget);
        std::vector<Page> pages;
        for (int n = 0; n < 400; ++n) {
            pages.push_back(randomPage(random));
            store.append(pages.back());
        }
        ASSERT_EQ(store.size(), 400);
        EXPECT_EQ(store.spilled(), budget != PageStore::kDefaultBudget) << budget;
        EXPECT_LT(store.bytesInMemory(), budget == 0 ? 2 * 1024 * 1024 : PageStore::kDefaultBudget) << budget;
        for (int n = 0; n < 1000; ++n) {
            const int index = int(random.bounded(400));
            ASSERT_EQ(itemTexts(store.read(index)), itemTexts(pages[size_t(index)])) << "page " << index << ", budget " << budget;
        }
        EXPECT_THROW(store.read(400), print::PrintError);
        store.clear();
        EXPECT_EQ(store.size(), 0);
        EXPECT_FALSE(store.spilled());
    }
}

// A page of a list takes a few kilobytes packed, not the some 40 of its items.
TEST(PageStore, ATablePageTakesAFewKilobytes)
{
    PageStore store;
    store.append(tablePage(1));
    EXPECT_LT(store.bytesInMemory(), 5000);
    EXPECT_EQ(itemTexts(store.read(0)), itemTexts(tablePage(1)));
}

// What a full disk under the page file is told as.
const QString kFullDiskText =
    QStringLiteral("Die Seiten des Ausdrucks können nicht zwischengespeichert werden: Der Datenträger ist voll");

// The disk fills while the pages go to the file: the append that does not fit fails with the
// component's error, naming the full disk, and every page before it is read back whole.
TEST(PageStore, AFullDiskFailsTheAppendAndKeepsThePagesBefore)
{
    PageStore store(0);
    int appended = 0;
    {
        FullDisk disk(QStringLiteral("quorvel-seiten"), 3 * 1024 * 1024);
        try {
            for (; appended < 10000; ++appended)
                store.append(tablePage(appended));
        } catch (const print::PrintError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), kFullDiskText);
        }
    }
    ASSERT_LT(appended, 10000) << "the disk never filled";
    ASSERT_GT(appended, 100);
    for (int n = 0; n < appended; n += 37)
        ASSERT_EQ(itemTexts(store.read(n)), itemTexts(tablePage(n))) << "page " << n;
}

// The same on a file system that really refuses: a child process whose files may not grow
// beyond 2 MB (the signal of the limit ignored, so that the write fails instead). The full disk
// is named, not left to Qt's "unknown error" of a write that went through in part.
TEST(PageStore, AFileSizeLimitFailsTheAppendAndKeepsThePagesBefore)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{2 * 1024 * 1024, 2 * 1024 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        {
            PageStore store(0);
            int appended = 0;
            try {
                for (; appended < 10000; ++appended)
                    store.append(tablePage(appended));
                code = 2;   // never refused
            } catch (const print::PrintError& e) {
                if (QString::fromStdString(e.what()) != kFullDiskText)
                    code = 5;
            }
            for (int n = 0; n < appended && code == 0; ++n)
                if (itemTexts(store.read(n)) != itemTexts(tablePage(n)))
                    code = 3;
            if (code == 0 && appended <= 100)
                code = 4;
        }   // the store takes its file away
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: never refused, 3: a page read back differs, 4: refused too early, "
                                        "5: the full disk not named";
}
