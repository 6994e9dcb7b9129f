#pragma once
// The window's file dialogs. Tests queue the name the next dialog gives (an
// empty name stands for a cancel); that dialog is then not shown at all and
// what it was asked is recorded, so no test ever waits on a modal. UI thread
// only.

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace shopmover {

class FileDialog {
 public:
  enum class Purpose { open, save };

  struct Asked {
    Purpose purpose;
    QString filter;
    QString defaultSuffix;
    QString title;
    QString proposed;
  };

  // Asks, under `title`, for an existing file (open) or for any file name
  // (save) under a name filter ("名称(*.txt)", several separated by ";;"); a
  // name typed without a suffix gets `defaultSuffix`, or the suffix of the
  // filter the user picked. The dialog opens on `proposed`: a folder, or a
  // file whose folder it shows and whose name it offers; empty for Qt's
  // choice. Empty when the user cancels.
  static QString fileName(QWidget* parent, Purpose purpose, const QString& filter,
                          const QString& defaultSuffix, const QString& title,
                          const QString& proposed);

  // Test seam: the next dialog answers `fileName` without being shown.
  static void setNextFileName(const QString& fileName);
  // The dialogs answered through the seam since the last call, oldest first.
  static std::vector<Asked> takeAsked();

 private:
  static std::optional<QString> nextFileName_;
  static std::vector<Asked> asked_;
};

}  // namespace shopmover
