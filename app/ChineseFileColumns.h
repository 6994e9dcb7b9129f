#pragma once
// The columns of Qt's own file dialog in Chinese. That dialog writes sizes
// and dates in the system's locale, not in the program's, and names a folder
// through a part of Qt's translation that its Chinese file lacks ("Folder");
// this model stands between the dialog and its files and writes those in the
// program's default locale and in Chinese. (Files are named by their type's
// description, which follows the program's locale already.) The system's own
// dialogs (Windows) do not use it. UI thread only.

#include <QIdentityProxyModel>

namespace shopmover {

class ChineseFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace shopmover
