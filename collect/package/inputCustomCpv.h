#pragma once
// The values a seller typed for the properties of an item's category, in
// the form of the listing tool's column input_custom_cpv. Pure function;
// thread-safe. Texts are GBK.

#include <string>
#include <string_view>

namespace shopmover {

// "pid:vid:value;" for each typed value: the property ids of `inputPids`
// ("20000,20021") pair up in order with the values of `inputStr` ("自由品牌,
// ABC"), and the value id is the one `props` ("20000:3275069;…") gives the
// property. The texts are the reply's, references as written; a value is
// written with its references decoded. A value whose property `props` does
// not name is left out, as the listing tool cannot place a value without its
// id; so is an empty one.
std::string inputCustomCpv(std::string_view inputPids, std::string_view inputStr,
                           std::string_view props);

}  // namespace shopmover
