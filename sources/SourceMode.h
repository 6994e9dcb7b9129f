#pragma once
// What the address box holds, as chosen on the toolbar.

namespace shopmover {

enum class SourceMode {
  none,        // nothing chosen yet (start-up)
  singleItem,  // "单品": one item page
  list,        // "列表": a category listing page of a store
  store,       // "店铺": any page of a store's own site
};

}  // namespace shopmover
