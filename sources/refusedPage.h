#pragma once
// Pages the marketplace refuses to serve: instead of a listing or an item
// page it answers with its login page (a redirect to a "login." host) or with
// a slider verification, whose address or text carries "_____tmd_____" or
// "punish". Pure functions; thread-safe. Texts are GBK.

#include <string>
#include <string_view>

#include "sources/fetchPageText.h"

namespace shopmover {

enum class PageRefusal { none, login, verification };

// How the marketplace refused `page`, or `none` when it served it.
PageRefusal pageRefusalOf(const PageText& page);

// The log message for the page at `address` that the marketplace refused
// (with its leading blanks and closing CR LF).
std::string refusedPageMessage(PageRefusal refusal, std::string_view address);

// The log message for the page at `address` that could not be read: an empty
// body, the time limit reached or no connection (leading blanks, CR LF).
std::string unreadPageMessage(std::string_view address);

}  // namespace shopmover
