// The window's pictures: the rendering each screen scaling gets, and the
// sizes the window's icon offers.

#include <QTest>
#include <algorithm>

#include "app/artwork.h"

using namespace shopmover;

class ArtworkTest : public QObject {
  Q_OBJECT

 private slots:
  void picksTheRenderingForTheScreensScaling_data() {
    QTest::addColumn<qreal>("screenRatio");
    QTest::addColumn<qreal>("renderingRatio");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("100 %") << 1.0 << 1.0 << QSize(695, 38);
    QTest::newRow("150 %") << 1.5 << 1.5 << QSize(1043, 57);
    QTest::newRow("200 %") << 2.0 << 2.0 << QSize(1390, 76);
    // Between two renderings the finer one is drawn smaller, never a coarser one larger.
    QTest::newRow("125 %") << 1.25 << 1.5 << QSize(1043, 57);
    QTest::newRow("175 %") << 1.75 << 2.0 << QSize(1390, 76);
    QTest::newRow("300 %: the finest there is") << 3.0 << 2.0 << QSize(1390, 76);
    QTest::newRow("below 100 %") << 0.75 << 1.0 << QSize(695, 38);
  }

  void picksTheRenderingForTheScreensScaling() {
    QFETCH(qreal, screenRatio);
    QFETCH(qreal, renderingRatio);
    QFETCH(QSize, pixels);
    const QPixmap banner = artworkPixmap(QStringLiteral("banner1"), screenRatio);
    QCOMPARE(banner.size(), pixels);
    QCOMPARE(banner.devicePixelRatio(), renderingRatio);
    // Whichever rendering it is, it draws at the banner's own size.
    QCOMPARE(banner.deviceIndependentSize().toSize(), QSize(695, 38));
  }

  void theWindowIconHasAnImageForEachSizeAtEachScaling() {
    const QIcon icon = artworkIcon(QStringLiteral("appIcon"));
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    QCOMPARE(sizes,
             (QList<QSize>{
                 {16, 16}, {24, 24}, {32, 32}, {36, 36}, {48, 48}, {64, 64}, {72, 72}, {96, 96}}));
    // A 16-px icon at 150 % is the 24-px image as it is, not one scaled.
    QCOMPARE(icon.pixmap(QSize(16, 16), 1.5).size(), QSize(24, 24));
  }
};

QTEST_MAIN(ArtworkTest)
#include "artworkTest.moc"
