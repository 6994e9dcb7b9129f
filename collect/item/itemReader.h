#pragma once
// Reads an ItemRecord out of a loaded taobao.item.get reply, applying the
// content rules to each field as it is read. Thread-safe for distinct
// documents; the document is only read.

#include <string>

#include "collect/item/ItemRecord.h"
#include "collect/options/RunOptions.h"

namespace shopmover {

class XmlDocument;

// Every field but num_iid, desc and the picture pass's, read in the reply's
// field order.
// `skus` lists the SKUs in document order, each as
// price ":" quantity ":" outer id ":" properties ";", then one more ";".
// A reply that is not a good reply gives empty fields (and skus ";",
// props ";", property_alias ";", the mapped codes of empty values). The
// freight payer is coded for the package's layout `format`.
ItemRecord readItemBasics(const XmlDocument& reply, const RunOptions& options,
                          PackageFormat format);

// The description with the user's replacements applied, cleaned.
std::string readItemDescription(const XmlDocument& reply, const RunOptions& options);

}  // namespace shopmover
