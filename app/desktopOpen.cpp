#include "app/desktopOpen.h"

#include <QDesktopServices>
#include <QDir>

#include "app/MessageBox.h"

namespace shopmover {

void openWebAddress(QWidget* parent, const QUrl& address) {
  if (QDesktopServices::openUrl(address)) return;
  MessageBox::information(
      parent, QStringLiteral("提示"),
      QStringLiteral("没有找到可以打开网页的浏览器，请复制下面的网址到浏览器中打开：\n%1")
          .arg(address.toString()));
}

void openLocalPath(QWidget* parent, const QString& path, const QString& what) {
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
  MessageBox::information(parent, QStringLiteral("提示"),
                          QStringLiteral("没有找到可以打开%1的程序，它保存在：\n%2")
                              .arg(what, QDir::toNativeSeparators(path)));
}

}  // namespace shopmover
