#pragma once
// Descriptions as big stores write them: tens of kilobytes of markup with
// styled paragraphs, specification tables and 10 to 30 pictures, made for an
// item when the gateway answers for it, so that a store of 100,000 items
// holds none of them in memory. The pictures they name are served from their
// addresses alone. Pure functions; thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include "sim/SimCatalogue.h"

namespace shopmover::sim {

// The description of `item`, about `kilobytes` KB of GBK markup whose
// pictures lie under `baseUrl` ("http://127.0.0.1:PORT"). The same item
// always gets the same description.
std::string heavyDescription(const SimItem& item, int kilobytes, std::string_view baseUrl);

// The picture a heavy description names at `decodedPath`, or nothing when
// the path is not one of theirs.
std::optional<SimPicture> heavyDescriptionPicture(std::string_view decodedPath);

}  // namespace shopmover::sim
