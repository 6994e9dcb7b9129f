#pragma once
// MD5 digests as hex text. Thread-safe.

#include <string>
#include <string_view>

namespace shopmover {

// The 32 lower-case hex digits of the MD5 digest of `bytes`.
std::string md5Hex(std::string_view bytes);

}  // namespace shopmover
