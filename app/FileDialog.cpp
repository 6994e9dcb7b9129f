#include "app/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

#include "app/ChineseFileColumns.h"

namespace shopmover {

std::optional<QString> FileDialog::nextFileName_;
std::vector<FileDialog::Asked> FileDialog::asked_;

QString FileDialog::fileName(QWidget* parent, Purpose purpose, const QString& filter,
                             const QString& defaultSuffix, const QString& title,
                             const QString& proposed) {
  if (nextFileName_) {
    asked_.push_back({purpose, filter, defaultSuffix, title, proposed});
    return *std::exchange(nextFileName_, std::nullopt);
  }
  QFileDialog dialog(parent, title);
  dialog.setProxyModel(new ChineseFileColumns(&dialog));
  const QFileInfo place(proposed);
  if (place.isDir()) {
    dialog.setDirectory(place.absoluteFilePath());
  } else if (!proposed.isEmpty()) {
    dialog.setDirectory(place.absolutePath());
    dialog.selectFile(place.fileName());
  }
  dialog.setNameFilters(filter.split(QStringLiteral(";;")));
  dialog.setDefaultSuffix(defaultSuffix);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& chosen) {
                     static const QRegularExpression suffix(QStringLiteral("\\(\\*\\.(\\w+)\\)"));
                     const QRegularExpressionMatch match = suffix.match(chosen);
                     if (match.hasMatch()) dialog.setDefaultSuffix(match.captured(1));
                   });
  if (purpose == Purpose::open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void FileDialog::setNextFileName(const QString& fileName) { nextFileName_ = fileName; }

std::vector<FileDialog::Asked> FileDialog::takeAsked() { return std::exchange(asked_, {}); }

}  // namespace shopmover
