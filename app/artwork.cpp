#include "app/artwork.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace shopmover {

namespace {

struct Rendering {
  QString file;
  int percent;
};

// The renderings of `name`, as the build names them: WIDTHxHEIGHT@PERCENT.png.
std::vector<Rendering> renderingsOf(const QString& name) {
  static const QRegularExpression fileName(QStringLiteral(R"(^\d+x\d+@(\d+)\.png$)"));
  const QDir folder(QStringLiteral(":/shopmover/artwork/") + name);
  std::vector<Rendering> renderings;
  for (const QString& entry : folder.entryList(QDir::Files)) {
    const QRegularExpressionMatch match = fileName.match(entry);
    if (match.hasMatch()) renderings.push_back({folder.filePath(entry), match.captured(1).toInt()});
  }
  return renderings;
}

}  // namespace

QPixmap artworkPixmap(const QString& name, qreal devicePixelRatio) {
  std::vector<Rendering> renderings = renderingsOf(name);
  if (renderings.empty()) return {};
  std::sort(renderings.begin(), renderings.end(),
            [](const Rendering& a, const Rendering& b) { return a.percent < b.percent; });
  const int needed = qRound(devicePixelRatio * 100);
  const auto fineEnough =
      std::find_if(renderings.begin(), renderings.end(),
                   [needed](const Rendering& r) { return r.percent >= needed; });
  const Rendering& chosen = fineEnough != renderings.end() ? *fineEnough : renderings.back();
  QPixmap pixmap(chosen.file);
  pixmap.setDevicePixelRatio(chosen.percent / 100.0);
  return pixmap;
}

QIcon artworkIcon(const QString& name) {
  QIcon icon;
  for (const Rendering& rendering : renderingsOf(name)) icon.addFile(rendering.file);
  return icon;
}

}  // namespace shopmover
