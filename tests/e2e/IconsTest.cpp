// The icons as the build renders them into the program: each at the size
// the window shows it and at twice that for a high-DPI screen, drawn (not
// empty), and nothing for a name there is no icon of.

#include "ui/Icons.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace zor::ui {
namespace {

// The share of a picture's pixels that are not transparent.
double Covered(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0;
    return static_cast<double>(covered) / (image.width() * image.height());
}

TEST(Icons, EachIsThereAtTheSizeShownAndTwiceIt)
{
    InitResources();
    const struct {
        QIcon icon;
        const char* name;
        int size;
    } rows[] = {
        // The button bar's and the overview's buttons.
        { Icon("find"), "find", 16 },
        { Icon("stop"), "stop", 16 },
        { Icon("read"), "read", 16 },
        { Icon("save"), "save", 16 },
        { Icon("help"), "help", 16 },
        { Icon("journal"), "journal", 16 },
        { Icon("gastest"), "gastest", 16 },
        { Icon("zero"), "zero", 16 },
        { Icon("calibrate"), "calibrate", 16 },
        { Icon("reset"), "reset", 16 },
        // The tree's images, and the calibration-due mark over them.
        { TreeImage(0), "added", 24 },
        { TreeImage(1), "zor11", 24 },
        { TreeImage(2), "zor12", 24 },
        { TreeImage(3), "zor13", 24 },
        { TreeImage(4), "zor10", 24 },
        { TreeImage(7), "working", 24 },
        { TreeImage(8), "error", 24 },
        { Icon("due"), "due", 13 },
        // The program's own, from a title bar's to a large task bar's.
        { Icon("zor-tool"), "zor-tool", 16 },
        { Icon("zor-tool"), "zor-tool", 48 },
        { Icon("zor-tool"), "zor-tool", 128 },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " at " << r.size);
        const QList<QSize> sizes = r.icon.availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(r.size, r.size)));
        EXPECT_TRUE(sizes.contains(QSize(2 * r.size, 2 * r.size)));
        for (const qreal ratio : { 1.0, 2.0 }) {
            const QPixmap pixmap = r.icon.pixmap(QSize(r.size, r.size), ratio);
            EXPECT_EQ(pixmap.size(), QSize(r.size, r.size) * ratio) << ratio;
            EXPECT_GT(Covered(pixmap), 0.2) << ratio;
        }
    }
}

TEST(Icons, NoneForANameWithoutOne)
{
    InitResources();
    EXPECT_TRUE(Icon("nonesuch").isNull());
    EXPECT_TRUE(Icon("").isNull());
    for (const int index : { -1, 5, 6, 9 })
        EXPECT_TRUE(TreeImage(index).isNull()) << index;
}

} // namespace
} // namespace zor::ui
