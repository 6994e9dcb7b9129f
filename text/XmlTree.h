#pragma once
// The element table of one XML document, the loading pipeline that fills it
// and the path walk over it.
//
// The reader is small and byte-oriented, made for the gateway's replies: it
// splits the text at every "<", keeps elements, their attributes and the text
// right after each start tag, and decodes no entities ("&amp;" stays as it
// is). A document declared UTF-8 is converted to GBK first; CDATA sections are
// moved out of the text before splitting and put back as whole values.
//
// Elements are numbered from 1 in post-order: an element gets its number when
// it closes, so children come before their parents and the root of a
// well-formed document has the highest number. Number 0 stands for the root
// where an operation says so.
//
// Not thread-safe, reads included (a path walk remembers where its parent
// path led, since callers read field after field of one element): each
// thread uses its own tree. Records handed out are copies, but their values
// view the tree's text: they, like the views returned by cdataSections(), live
// until the next load or clear. A tree is neither copied nor moved, which
// would leave its values viewing the text of another.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shopmover {

struct XmlAttribute {
  std::string name;
  std::string value;  // as written, double quotes removed, entities kept
};

struct XmlNode {
  std::string name;
  // The raw text between the start tag's ">" and the next "<"; empty when it
  // is all white space; the whole CDATA content when it holds a section.
  std::string_view value;
  std::vector<XmlAttribute> attributes;
  std::vector<int> children;  // element numbers, document order
  int parent = 0;             // 0 for top-level elements and those whose parent never closed
  int number = 0;
};

class XmlTree {
 public:
  XmlTree() = default;
  XmlTree(const XmlTree&) = delete;
  XmlTree& operator=(const XmlTree&) = delete;

  // Replaces the tree by the document in `bytes`. False, leaving the tree
  // empty, when a piece has no ">", a closing tag ends in "/>" or does not
  // match the innermost open element, a tag has no name, or an attribute has
  // no "=". A text without elements loads as an empty tree (true); elements
  // left open at the end are dropped without error. `forceUtf8` converts from
  // UTF-8 whatever the declaration says; `quoteAwareSplit` keeps a "<" inside
  // double quotes from splitting the text.
  bool load(std::string_view bytes, bool forceUtf8 = false, bool quoteAwareSplit = false);
  void clear();

  // -1 for a number that names no element, 0 for the root, 1 for any other.
  int check(int number) const;
  // Copies element `number` (0 = the root) into `record`; false when none.
  bool node(int number, XmlNode& record) const;
  // The name of element `number` (0 = the root); empty when none.
  std::string nameOf(int number) const;
  int root() const { return root_; }
  int nodeCount() const { return static_cast<int>(nodes_.size()); }
  const std::vector<std::string>& cdataSections() const { return cdataSections_; }

  // Paths are components joined by "/": a child's name (the root's own name
  // first), "@N" for the N-th child (the root is "@1"), "@#N" for element
  // number N ("@#0" is the root). Names match byte for byte; a trailing "/"
  // is ignored; an empty component matches nothing.

  // One component from `current` (-1 above the root): the element number
  // reached, 0 for the root, -1 when not found.
  int step(int current, std::string_view component) const;
  // Copies the element at `path` into `record`; false when not found.
  bool resolve(std::string_view path, XmlNode& record) const;
  // The element at `path` in place, or nullptr; valid until the next load.
  const XmlNode* at(std::string_view path) const;
  // The number of the element at `path`, -1 when not found.
  int find(std::string_view path) const;
  // "@1" followed by "/@N" for each level below the root; empty for a number
  // that names no element under the root.
  std::string pathOf(int number) const;

 private:
  int extractCdata(std::string& bytes);
  bool parse(std::string_view bytes, bool quoteAwareSplit);
  bool parseTag(std::string_view piece, size_t gt, XmlNode& record, bool withValue) const;
  // The value for `bytes`: a view of them, or of the section they name.
  std::string_view resolveCdata(std::string_view bytes) const;
  // A name's length and first seven bytes in one number: equal names have
  // equal keys, and most different names of one parent's children different
  // ones.
  static uint64_t nameKey(std::string_view name);
  // Numbers a closed element, lists it among its open parent's children and
  // stores it.
  void store(XmlNode&& element, XmlNode& parent);
  // Element `number` (0 = the root) in place, or nullptr.
  const XmlNode* live(int number) const;
  // Steps through the components of `path` from `current` (-1 above the
  // root): the element number reached, -1 when a component is not found.
  int walk(int current, std::string_view path) const;

  std::vector<XmlNode> nodes_;  // element number n at index n - 1
  // nameKey() of each element's name, beside nodes_: a child search compares
  // these small numbers and reads a name only when they agree.
  std::vector<uint64_t> nameKeys_;
  std::string text_;  // the document as split, which values view
  std::vector<std::string> cdataSections_;
  std::string cdataMarker_;
  int root_ = 0;
  // The last parent path find() walked and where it led; forgotten on load.
  mutable bool parentWalked_ = false;
  mutable std::string lastParentPath_;
  mutable int lastParent_ = -1;
};

}  // namespace shopmover
