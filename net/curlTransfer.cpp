#include "net/curlTransfer.h"

#include "text/gbkText.h"

namespace shopmover {
namespace {

size_t appendBody(char* data, size_t size, size_t count, void* sink) {
  static_cast<TransferSink*>(sink)->body.append(data, size * count);
  return size * count;
}

// The statuses whose Location curl follows.
bool isFollowedRedirect(std::string_view statusLine) {
  const size_t blank = statusLine.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view status = statusLine.substr(blank + 1, 3);
  return status == "301" || status == "302" || status == "303" || status == "307" ||
         status == "308";
}

size_t appendHeaderLine(char* data, size_t size, size_t count, void* sinkData) {
  const std::string_view line(data, size * count);
  TransferSink& sink = *static_cast<TransferSink*>(sinkData);
  if (startsWithText(line, "HTTP/")) {
    sink.headerBlock.clear();
    sink.inRedirect = isFollowedRedirect(line);
  }
  sink.headerBlock += line;
  if (startsWithText(line, "Set-Cookie:", true)) sink.setCookies = true;
  constexpr std::string_view kLocation = "Location:";
  if (sink.inRedirect && startsWithText(line, kLocation, true)) {
    std::string_view location = line.substr(kLocation.size());
    while (!location.empty() && (location.back() == '\n' || location.back() == '\r')) {
      location.remove_suffix(1);
    }
    sink.redirects.emplace_back(trimBlanks(location));
  }
  return line.size();
}

}  // namespace

bool HeaderList::add(std::string_view line) {
  curl_slist* grown = curl_slist_append(list_, std::string(line).c_str());
  if (!grown) return false;
  list_ = grown;
  return true;
}

void setTransferBasics(CURL* easy, TransferSink& sink, const std::filesystem::path& caFile) {
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgentText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, appendHeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
  // Where the TLS engine checks revocation (Windows' own), a certificate
  // whose revocation list cannot be reached is taken, as browsers take it.
  curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  // Beside the system's CA directory with OpenSSL, instead of the Windows
  // store with Schannel (see ServiceConfig::caFile); curl keeps a copy of the
  // text.
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.string().c_str());
}

}  // namespace shopmover
