#include "app/ChineseFileColumns.h"

#include <QFileSystemModel>
#include <QLocale>

namespace shopmover {

namespace {
// The columns of Qt's file system model.
enum Column { kSize = 1, kType = 2, kModified = 3 };
}  // namespace

QVariant ChineseFileColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role != Qt::DisplayRole || files == nullptr) return QIdentityProxyModel::data(index, role);
  const QFileInfo file = files->fileInfo(mapToSource(index));
  switch (index.column()) {
    case kSize:
      return file.isDir() ? QString() : QLocale().formattedDataSize(file.size());
    case kType:
      if (file.isDir()) return QStringLiteral("文件夹");
      break;
    case kModified:
      return QLocale().toString(file.lastModified(), QLocale::ShortFormat);
    default:
      break;
  }
  return QIdentityProxyModel::data(index, role);
}

}  // namespace shopmover
