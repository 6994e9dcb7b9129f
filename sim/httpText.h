#pragma once
// Small text helpers of the simulated servers: query decoding and markup
// escaping. Pure functions; thread-safe.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shopmover::sim {

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// "%XX" sequences turned into their bytes and "+" into a blank; a "%" not
// followed by two hexadecimal digits stays as it is.
std::string percentDecode(std::string_view text);

// The name/value pairs of a query ("a=1&b=%C4%E3"), decoded, in order; empty
// pieces are skipped and a piece without "=" has an empty value.
QueryParams parseQuery(std::string_view query);

// The value of the first pair named `name`, or empty.
std::string queryValue(const QueryParams& params, std::string_view name);

// The five markup characters & < > " ' written as entities, as the gateway
// and the pages write texts inside elements and attributes.
std::string escapeMarkup(std::string_view text);

}  // namespace shopmover::sim
