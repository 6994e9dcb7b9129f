#include "net/cookieStore.h"

#include <mutex>
#include <vector>

#include "text/gbkText.h"

namespace shopmover {
namespace {

// Cookies as curl lists them: Netscape lines, one per cookie.
using CookieLines = std::map<std::string, std::string>;

struct Store {
  std::mutex mutex;
  uint64_t generation = 1;
  CookieLines lines;
};

// Never destroyed: threads ending during exit may still merge into it.
Store& store() {
  static Store* const instance = new Store;
  return *instance;
}

// A cookie is told apart by its domain, path and name (fields 1, 3 and 6 of
// the tab-separated line); the HttpOnly mark on the domain is not part of it.
std::string keyOf(const std::string& line) {
  std::vector<std::string> fields = splitText(line, "\t");
  if (fields.size() < 6) return line;
  std::string domain = fields[0];
  if (startsWithText(domain, "#HttpOnly_")) domain.erase(0, 10);
  return domain + '\t' + fields[2] + '\t' + fields[5];
}

CookieLines cookiesOf(CURL* easy) {
  CookieLines cookies;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return cookies;
  for (const curl_slist* item = list; item != nullptr; item = item->next) {
    const std::string line = item->data;
    cookies[keyOf(line)] = line;
  }
  curl_slist_free_all(list);
  return cookies;
}

}  // namespace

void prepareJar(CURL* easy, JarState& jar, bool useStore) {
  if (!useStore) {
    if (jar.mayHoldCookies) curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
    jar = JarState{.engineRunning = jar.engineRunning};
    return;
  }
  if (!jar.engineRunning) {
    // An empty Set-Cookie line switches the engine on and adds no cookie. An
    // empty cookie file name would too, but curl keeps that name among the
    // handle's options, and curl_easy_reset drops it without freeing it.
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, "Set-Cookie:");
    jar.engineRunning = true;
  }
  Store& shared = store();
  std::lock_guard lock(shared.mutex);
  if (jar.loadedGeneration == shared.generation) return;
  curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
  for (const auto& [key, line] : shared.lines) {
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
  }
  jar.loaded = shared.lines;
  jar.loadedGeneration = shared.generation;
  jar.mayHoldCookies = !shared.lines.empty();
}

void collectJar(CURL* easy, JarState& jar, bool useStore) {
  jar.mayHoldCookies = true;
  if (!useStore) {
    jar.loadedGeneration = 0;
    return;
  }
  const CookieLines now = cookiesOf(easy);
  Store& shared = store();
  std::lock_guard lock(shared.mutex);
  // Only what this transfer changed goes in, so that cookies another thread
  // set meanwhile are not overwritten with the older values loaded here.
  for (const auto& [key, line] : jar.loaded) {
    if (!now.contains(key)) shared.lines.erase(key);
  }
  for (const auto& [key, line] : now) {
    const auto before = jar.loaded.find(key);
    if (before == jar.loaded.end() || before->second != line) shared.lines[key] = line;
  }
  const bool wasCurrent = jar.loadedGeneration == shared.generation;
  ++shared.generation;
  if (wasCurrent) {
    jar.loaded = now;
    jar.loadedGeneration = shared.generation;
  } else {
    jar.loadedGeneration = 0;
  }
}

}  // namespace shopmover
