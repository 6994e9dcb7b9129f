#include "net/curlTransfer.h"

#include "text/gbkText.h"

namespace shopmover {
namespace {

size_t appendBody(char* data, size_t size, size_t count, void* sink) {
  static_cast<TransferSink*>(sink)->body.append(data, size * count);
  return size * count;
}

size_t appendHeaderLine(char* data, size_t size, size_t count, void* sink) {
  const std::string_view line(data, size * count);
  std::string& block = static_cast<TransferSink*>(sink)->headerBlock;
  if (startsWithText(line, "HTTP/")) block.clear();
  block += line;
  if (startsWithText(line, "Set-Cookie:", true))
    static_cast<TransferSink*>(sink)->setCookies = true;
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
