#pragma once
// The page "配置": the collection options, loaded from options.ini at
// start-up and saved on "保存配置". Controls that do not apply while another
// is off are disabled. Before the page is left or a run starts, unsaved
// changes are saved or given up, so a run uses what the page shows.
//
// Threads: UI thread only. A run takes the options once, when it starts.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include "collect/options/Settings.h"

namespace shopmover {

class ConfigPage : public QWidget {
  Q_OBJECT

 public:
  explicit ConfigPage(std::filesystem::path optionsFile, QWidget* parent = nullptr);

  // Fills the page from options.ini and takes the picture failure policy and
  // package format from it.
  void loadFromFile();
  // The handler of "保存配置": writes the page to options.ini, takes the policy
  // and format from the page, and tells the user how it went.
  void save();

  // What a collection run starting now works with: the page's options as
  // they stand, saved or not, except the picture failure policy and the
  // package format, which are those of the last load or save.
  Settings currentSettings() const;

  // The options exactly as the controls show them.
  Settings pageSettings() const;

  // Whether the page shows anything but what the last load or save kept.
  bool hasUnsavedChanges() const;
  // With unsaved changes, asks "保存" / "放弃" / "取消": saves them, or shows
  // the kept options again. False when the user cancels (or the save did not
  // take), and whatever asked must not go on.
  bool settleUnsavedChanges();

  QPushButton* keysButton() const { return keysButton_; }

 signals:
  // "应用密钥…" was pressed: the key dialog should open over the page.
  void keysEditRequested();

 private:
  void showSettings(const Settings& settings);
  void enableWhatApplies();
  // The check boxes and the text boxes with the option each shows in
  // `settings`.
  std::array<std::pair<QCheckBox*, bool*>, 4> checkBoxes(Settings& settings) const;
  std::array<std::pair<QLineEdit*, std::string*>, 9> textBoxes(Settings& settings) const;

  std::filesystem::path optionsFile_;
  QCheckBox* downloadDescPictures_;
  QCheckBox* taobaoSpaceOnly_;
  QComboBox* pictureFailurePolicy_;
  QCheckBox* adjustPrice_;
  QLineEdit* pricePercent_;
  QLineEdit* priceDecimals_;
  QCheckBox* uniformStock_;
  QLineEdit* stockCount_;
  std::array<QLineEdit*, 3> replaceFrom_;
  std::array<QLineEdit*, 3> replaceTo_;
  QRadioButton* assistant4_;
  QRadioButton* assistant5_;
  QRadioButton* assistant67_;
  QButtonGroup packageFormatChoice_;
  QPushButton* saveButton_;
  QPushButton* keysButton_;

  PictureFailurePolicy effectivePolicy_ = PictureFailurePolicy::unset;
  PackageFormat effectiveFormat_ = PackageFormat::assistant5;
  Settings kept_;  // as the last load or save left options.ini
};

}  // namespace shopmover
