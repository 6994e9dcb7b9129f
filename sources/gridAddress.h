#pragma once
// Store and category pages that load their item grid by themselves carry
// the grid's address in a hidden field:
//   <input id="J_ShopAsynSearchURL" type="hidden"
//          value="/i/asynSearch.htm?mid=w-WID-0&wid=WID&path=/search.htm&amp;search=y" />
// A browser then asks the store's host for it page by page with "pageNo",
// adding a time stamp and a JSONP callback name. Thread-safe.

#include <stop_token>
#include <string>
#include <string_view>

#include "sources/fetchPageText.h"

namespace shopmover {

// The grid address `page` names, with its character references decoded and
// put on the store's host (`storeScheme` + `storeHost`, whatever host the
// page wrote); empty when the page carries none.
std::string gridAddressOf(std::string_view page, std::string_view storeScheme,
                          std::string_view storeHost);

// Fetches the grid page at `pageAddress` (the grid address with its "pageNo")
// as a browser asks for it: with "&_ksTS=MS_N&callback=jsonpN" after it, MS
// the time in milliseconds and N a number counted up per request.
PageText fetchGridPage(std::string_view pageAddress, const ServiceConfig& services,
                       std::stop_token stop = {});

}  // namespace shopmover
