#pragma once
// A collect page set up against its own simulated store, for the tests of
// the page, its list and its runs. UI thread only.

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <vector>

#include "app/CollectPage.h"
#include "collect/presetKeys.h"
#include "guiTestSupport.h"
#include "itemlist/ItemListRow.h"
#include "sim/SimServer.h"
#include "text/gbkText.h"

namespace shopmover::guitest {

inline ItemListRow row(const char* title, const char* id, const char* price = "",
                       const char* link = "") {
  return {gbk(title), gbk(price), gbk(link), gbk(id)};
}

// A collect page set up against its own simulated store.
struct PageFixture {
  explicit PageFixture(sim::SimOptions options = {}) : sim(options) {
    page.setUp({servicesOf(sim), loadPresetKeys(sim.baseUrl()), guitest::pathOf(home),
                [] { return Settings{}; }});
    page.resize(702, 466);
    page.show();
  }

  std::vector<ItemListRow> storeRows(size_t count) const {
    std::vector<ItemListRow> rows;
    for (const sim::SimItem& item : sim.catalogue().items) {
      if (rows.size() == count) break;
      rows.push_back({item.title, item.price, sim.itemPageAddress(item.id), item.id});
    }
    return rows;
  }

  std::filesystem::path file(const char* name) const { return guitest::pathOf(home) / name; }

  QString column(int rowNumber, int column) const {
    return page.listModel()->index(rowNumber, column).data().toString();
  }

  void selectOnly(int rowNumber) {
    page.listView()->setCurrentIndex(page.listModel()->index(rowNumber, 0));
  }

  QString logText() const { return page.logBox()->toPlainText(); }

  sim::SimServer sim;
  QTemporaryDir home;
  CollectPage page;
};

inline void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

}  // namespace shopmover::guitest
