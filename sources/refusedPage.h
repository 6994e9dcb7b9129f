#pragma once
// Pages the marketplace answers in place of the one asked for. It refuses a
// page with its login page (a redirect to a "login." or "passport." host) or
// with a slider verification (an address holding "_____tmd_____", "punish" or
// "x5sec", or a body that says so); it answers a store that does not exist by
// redirecting to its "noshop.htm" page. A redirect is judged by the address
// it points to, whether or not that address could then be reached. Pure
// functions; thread-safe. Texts are GBK.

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

// Whether `page` is the marketplace's answer for a store that does not exist.
bool isMissingStorePage(const PageText& page);

// The log message for the store at `address` that does not exist (leading
// blanks, CR LF).
std::string missingStoreMessage(std::string_view address);

// The log message for the page at `address` that could not be read: an empty
// body, the time limit reached or no connection (leading blanks, CR LF).
std::string unreadPageMessage(std::string_view address);

}  // namespace shopmover
