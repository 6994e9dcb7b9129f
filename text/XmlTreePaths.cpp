// The path walk of XmlTree: step, find, resolve and pathOf.
#include <algorithm>
#include <charconv>
#include <optional>

#include "text/XmlTree.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// The number in an "@N" or "@#N" component, read as C atoi reads it: leading
// white space, an optional sign, then digits; no digits give 0. A number too
// large for an int names no element: nullopt.
std::optional<int> componentNumber(std::string_view text) {
  size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string_view::npos) return 0;
  bool negative = text[at] == '-';
  if (text[at] == '-' || text[at] == '+') ++at;
  if (at == text.size() || text[at] < '0' || text[at] > '9') return 0;
  int value = 0;
  if (std::from_chars(text.data() + at, text.data() + text.size(), value).ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

uint64_t XmlTree::nameKey(std::string_view name) {
  uint64_t key = name.size() & 0xFF;
  for (size_t i = 0; i < std::min<size_t>(name.size(), 7); ++i) {
    key |= uint64_t(static_cast<unsigned char>(name[i])) << (8 * (i + 1));
  }
  return key;
}

int XmlTree::step(int current, std::string_view component) const {
  const XmlNode* from = nullptr;
  if (current >= 0) {
    from = live(current);
    if (from == nullptr) return -1;
  }

  if (component.starts_with("@#")) {
    std::optional<int> number = componentNumber(component.substr(2));
    if (!number || *number < 0) return -1;
    if (*number == 0 && component != "@#0") return -1;
    return *number;  // whether it names a live element is checked when it is used
  }
  if (component.starts_with('@')) {
    if (component.size() == 1) return -1;
    std::optional<int> position = componentNumber(component.substr(1));
    if (!position) return -1;
    if (from == nullptr) return *position == 1 ? 0 : -1;
    if (*position < 1 || static_cast<size_t>(*position) > from->children.size()) return -1;
    return from->children[*position - 1];
  }

  if (from == nullptr) {
    if (root_ == 0) return -1;
    return nodes_[root_ - 1].name == component ? 0 : -1;
  }
  const uint64_t key = nameKey(component);
  auto named = std::find_if(from->children.begin(), from->children.end(), [&](int child) {
    return nameKeys_[child - 1] == key && nodes_[child - 1].name == component;
  });
  return named == from->children.end() ? -1 : *named;
}

int XmlTree::walk(int current, std::string_view path) const {
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    int reached = step(current, path.substr(start, slash - start));
    if (reached == -1) return -1;
    current = reached == 0 ? root_ : reached;
    if (slash == std::string_view::npos) return current;
    start = slash + 1;
  }
}

int XmlTree::find(std::string_view path) const {
  // «a/b/» is «a/b»; every other empty component stays and matches nothing.
  if (path.ends_with('/')) path.remove_suffix(1);
  int current = -1;
  const size_t lastSlash = path.rfind('/');
  if (lastSlash == std::string_view::npos) {
    current = walk(-1, path);
  } else {
    const std::string_view parentPath = path.substr(0, lastSlash);
    if (!parentWalked_ || parentPath != lastParentPath_) {
      lastParentPath_.assign(parentPath);
      lastParent_ = walk(-1, parentPath);
      parentWalked_ = true;
    }
    if (lastParent_ != -1) current = walk(lastParent_, path.substr(lastSlash + 1));
  }
  if (current <= 0 || check(current) == -1) return -1;
  return current;
}

bool XmlTree::resolve(std::string_view path, XmlNode& record) const {
  record.attributes.clear();
  record.children.clear();
  int number = find(path);
  return number != -1 && node(number, record);
}

const XmlNode* XmlTree::at(std::string_view path) const {
  const int number = find(path);
  return number == -1 ? nullptr : live(number);
}

std::string XmlTree::pathOf(int number) const {
  if (number == 0) number = root_;
  if (check(number) == -1) return {};
  // Positions from the element up to the root; parents always carry higher
  // numbers than their children, so the walk ends.
  std::vector<size_t> positions;
  for (int at = number; at != root_;) {
    int parent = nodes_[at - 1].parent;
    if (parent == 0) return {};  // a top-level element beside the root, or one never closed in
    const std::vector<int>& siblings = nodes_[parent - 1].children;
    positions.push_back(std::find(siblings.begin(), siblings.end(), at) - siblings.begin() + 1);
    at = parent;
  }
  std::string path = "@1";
  for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
    path += "/@";
    path += formatInteger(static_cast<long long>(*position));
  }
  return path;
}

}  // namespace shopmover
