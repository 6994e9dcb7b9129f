#pragma once
// What one HTTP exchange asks for and what it yields. Texts are GBK bytes.

#include <filesystem>
#include <string>

namespace shopmover {

struct HttpRequest {
  std::string url;
  std::string method;    // "GET" or "POST" after upper-casing; empty means GET
  std::string postData;  // sent with POST only
  std::string cookies;   // the Cookie line's text; ignored when blank
  bool returnCookies = false;
  std::string proxy;     // "host:port"; direct when it holds nothing but blanks
  std::string headers;   // extra header lines, each ending in CR LF
  std::string userName;  // ignored when it holds nothing but blanks
  std::string password;  // ignored when it holds nothing but blanks
  bool returnHeaders = false;
  bool storeCookies = false;
  // The bundle secure servers are verified against (see ServiceConfig::caFile);
  // empty for the TLS engine's own store.
  std::filesystem::path caFile;
};

struct HttpResponse {
  std::string headerText;  // raw header block of the final response, or empty
  std::string finalUrl;    // the address the final response came from, after redirects
  std::string cookieText;  // "a=1; b=2" from its Set-Cookie lines, or empty
  std::string body;        // the body bytes exactly as received
};

}  // namespace shopmover
