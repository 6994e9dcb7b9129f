#include "text/XmlDocument.h"

namespace shopmover {

bool XmlDocument::load(std::string_view bytes, bool forceUtf8, bool quoteAwareSplit) {
  return tree_.load(bytes, forceUtf8, quoteAwareSplit);
}

void XmlDocument::clear() { tree_.clear(); }

bool XmlDocument::rootName(std::string& name) const {
  name = tree_.nameOf(0);
  return !name.empty();
}

bool XmlDocument::childCountAt(std::string_view path, int& count) const {
  bool found = false;
  count = childCount(path, &found);
  return found;
}

bool XmlDocument::childNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  XmlNode record;
  if (!tree_.resolve(path, record)) return false;
  for (int child : record.children) names.push_back(tree_.nameOf(child));
  return true;
}

std::string XmlDocument::valueAt(std::string_view path) const {
  const XmlNode* element = tree_.at(path);
  return element ? std::string(element->value) : std::string();
}

bool XmlDocument::attributeNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  XmlNode record;
  if (!tree_.resolve(path, record)) return false;
  for (XmlAttribute& attribute : record.attributes) names.push_back(std::move(attribute.name));
  return true;
}

bool XmlDocument::attributeValue(std::string_view path, std::string_view name,
                                 std::string& value) const {
  const XmlNode* element = tree_.at(path);
  if (element == nullptr) return false;
  for (const XmlAttribute& attribute : element->attributes) {
    if (attribute.name == name) {
      value = attribute.value;
      return true;
    }
  }
  return false;
}

std::string XmlDocument::rootNameText(bool* found) const {
  std::string name;
  bool isThere = rootName(name);
  if (found != nullptr) *found = isThere;
  return name;
}

int XmlDocument::childCount(std::string_view path, bool* found) const {
  const XmlNode* element = tree_.at(path);
  if (found != nullptr) *found = element != nullptr;
  return element ? static_cast<int>(element->children.size()) : 0;
}

int XmlDocument::attributeCount(std::string_view path, bool* found) const {
  const XmlNode* element = tree_.at(path);
  if (found != nullptr) *found = element != nullptr;
  return element ? static_cast<int>(element->attributes.size()) : 0;
}

}  // namespace shopmover
