// Renders one SVG picture to a PNG file of the given pixel size:
//   shopmover-render-artwork SOURCE.svg OUTPUT.png WIDTH HEIGHT
// The build runs it for every picture the window shows, at each scaling the
// window is drawn at, so the window itself needs no SVG support.

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: shopmover-render-artwork SOURCE.svg OUTPUT.png WIDTH HEIGHT\n");
    return 2;
  }
  const QString source = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);
  bool widthRead = false;
  bool heightRead = false;
  const int width = QString::fromLatin1(argv[3]).toInt(&widthRead);
  const int height = QString::fromLatin1(argv[4]).toInt(&heightRead);
  if (!widthRead || !heightRead || width <= 0 || height <= 0) {
    std::fprintf(stderr, "shopmover-render-artwork: %s x %s is not a pixel size\n", argv[3],
                 argv[4]);
    return 2;
  }

  QSvgRenderer renderer(source);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "shopmover-render-artwork: %s is not a readable SVG picture\n", argv[1]);
    return 1;
  }
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  renderer.render(&painter, QRectF(0, 0, width, height));
  painter.end();
  if (!image.save(output, "PNG")) {
    std::fprintf(stderr, "shopmover-render-artwork: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
