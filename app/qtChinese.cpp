#include "app/qtChinese.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shopmover {

bool installQtChinese(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  // Dates, numbers and file sizes in Qt's own widgets follow the default
  // locale, translated or not.
  QLocale::setDefault(chinese);
  for (const QString& folder :
       {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      return QCoreApplication::installTranslator(translator);
    }
  }
  delete translator;
  return false;
}

}  // namespace shopmover
