#include "text/XmlTree.h"

#include <charconv>

#include "text/gbkText.h"
#include "text/xmlLoadSteps.h"

namespace shopmover {

bool XmlTree::load(std::string_view bytes, bool forceUtf8, bool quoteAwareSplit) {
  clear();
  if (!normaliseEncoding(bytes, text_, forceUtf8)) text_.assign(bytes);
  extractCdata(text_);
  return parse(text_, quoteAwareSplit);
}

void XmlTree::clear() {
  nodes_.clear();
  nameKeys_.clear();
  cdataSections_.clear();
  text_.clear();
  cdataMarker_.clear();
  root_ = 0;
  parentWalked_ = false;
}

int XmlTree::check(int number) const {
  if (number <= 0 || number > nodeCount()) return -1;
  return number == root_ ? 0 : 1;
}

const XmlNode* XmlTree::live(int number) const {
  if (number == 0) number = root_;
  return check(number) == -1 ? nullptr : &nodes_[number - 1];
}

bool XmlTree::node(int number, XmlNode& record) const {
  const XmlNode* found = live(number);
  if (found == nullptr) return false;
  record = *found;
  return true;
}

std::string XmlTree::nameOf(int number) const {
  const XmlNode* found = live(number);
  return found == nullptr ? std::string() : found->name;
}

namespace {

constexpr std::string_view kCdataOpen = "<![CDATA[";

// The next "<![CDATA[" at or after `from`. Looks for its "[" first: a reply
// has a "<" before every tag but hardly ever a "[" outside these sections.
size_t findCdataOpen(std::string_view bytes, size_t from) {
  for (size_t bracket = bytes.find('[', from + 2); bracket != std::string_view::npos;
       bracket = bytes.find('[', bracket + 1)) {
    if (bytes.substr(bracket - 2, kCdataOpen.size()) == kCdataOpen) return bracket - 2;
  }
  return std::string_view::npos;
}

}  // namespace

// Each section «<![CDATA[content]]>» becomes «@MARKER,n.» (n counting from 1)
// and its content goes to cdataSections_; the replacement holds no "<" or ">",
// so markup inside a section cannot disturb the split. A "<![CDATA[" without
// a later "]]>" leaves the rest of the text as it is.
int XmlTree::extractCdata(std::string& bytes) {
  static constexpr std::string_view kClose = "]]>";
  size_t open = findCdataOpen(bytes, 0);
  if (open == std::string::npos) return 0;
  cdataMarker_ = makeMarker(bytes);
  if (cdataMarker_.empty()) return 0;

  std::string out;
  out.reserve(bytes.size());
  size_t copied = 0;
  for (; open != std::string::npos; open = findCdataOpen(bytes, copied)) {
    size_t contentStart = open + kCdataOpen.size();
    size_t close = bytes.find(kClose, contentStart);
    if (close == std::string::npos) break;
    cdataSections_.emplace_back(bytes, contentStart, close - contentStart);
    out.append(bytes, copied, open - copied);
    out += cdataMarker_;
    out += ',';
    out += formatInteger(static_cast<long long>(cdataSections_.size()));
    out += '.';
    copied = close + kClose.size();
  }
  out.append(bytes, copied);
  bytes = std::move(out);
  return static_cast<int>(cdataSections_.size());
}

// A value holding a section's marker is replaced by that section's content
// as a whole; the text around the marker is dropped.
std::string_view XmlTree::resolveCdata(std::string_view bytes) const {
  if (cdataSections_.empty()) return bytes;
  size_t at = bytes.find(cdataMarker_);
  if (at == std::string_view::npos) return bytes;
  size_t digits = at + cdataMarker_.size() + 1;  // past the marker and its ","
  size_t dot = bytes.find('.', digits);
  if (dot == std::string_view::npos) return bytes;
  size_t section = 0;
  auto [end, error] = std::from_chars(bytes.data() + digits, bytes.data() + dot, section);
  if (error != std::errc() || end != bytes.data() + dot || section < 1 ||
      section > cdataSections_.size()) {
    return bytes;
  }
  return cdataSections_[section - 1];
}

// Pieces are the text between "<"s. Open elements wait on a stack whose
// bottom entry collects the top-level elements and is never stored; an
// element is stored, and numbered, when it closes.
bool XmlTree::parse(std::string_view bytes, bool quoteAwareSplit) {
  const std::vector<std::string_view> pieces =
      quoteAwareSplit ? splitOutsideQuotes(bytes, '<') : splitAtByte(bytes, '<');
  nodes_.reserve(pieces.size() / 2 + 1);  // a start tag and an end tag per element, mostly
  nameKeys_.reserve(nodes_.capacity());
  std::vector<XmlNode> open(1);
  auto fail = [this] {
    clear();
    return false;
  };

  for (std::string_view piece : pieces) {
    // Declarations, processing instructions, comments and DOCTYPE are skipped.
    if (isXmlBlank(piece) || piece[0] == '?' || piece[0] == '!') continue;
    // The last ">", found forwards: a long value after the tag is then
    // scanned by memchr rather than byte by byte from its end.
    size_t gt = piece.find('>');
    if (gt == std::string_view::npos) return fail();
    for (size_t next; (next = piece.find('>', gt + 1)) != std::string_view::npos;) gt = next;
    bool closing = piece[0] == '/';
    bool selfClosing = gt > 0 && piece[gt - 1] == '/';

    if (closing) {
      if (selfClosing || open.size() == 1 || !closesElement(piece, open.back().name)) return fail();
      XmlNode element = std::move(open.back());
      open.pop_back();
      for (int child : element.children) nodes_[child - 1].parent = nodeCount() + 1;
      if (isXmlBlank(element.value)) element.value = {};
      store(std::move(element), open.back());
    } else if (selfClosing) {
      XmlNode element;
      if (!parseTag(piece, gt, element, false)) return fail();
      store(std::move(element), open.back());
    } else {
      XmlNode element;
      if (!parseTag(piece, gt, element, true)) return fail();
      open.push_back(std::move(element));
    }
  }
  root_ = nodeCount();
  return true;
}

void XmlTree::store(XmlNode&& element, XmlNode& parent) {
  element.number = nodeCount() + 1;
  // Room for a few children at once: a reply's parents have several each.
  if (parent.children.empty()) parent.children.reserve(8);
  parent.children.push_back(element.number);
  nameKeys_.push_back(nameKey(element.name));
  nodes_.push_back(std::move(element));
}

// A start or self-closing tag: the name, then attribute words of the form
// name=value, separated by spaces outside double quotes. Only spaces
// separate: a TAB or line break stays inside the word it stands in.
bool XmlTree::parseTag(std::string_view piece, size_t gt, XmlNode& record, bool withValue) const {
  std::string normalised;
  std::string_view head = piece.substr(0, gt);
  if (head.find('=') != std::string_view::npos) {
    normalised = normaliseEquals(head);
    head = normalised;
  }
  // The "/" of a self-closing tag ends the last word.
  size_t headEnd = !head.empty() && head.back() == '/' ? head.size() - 1 : head.size();

  bool named = false;
  auto takeWord = [&](std::string_view word) {
    bool loneSlash = word.find('/') != std::string_view::npos && stripWhitespace(word) == "/";
    if (isXmlBlank(word) || loneSlash) return true;
    if (!named) {
      record.name = word;
      named = true;
      return true;
    }
    size_t equals = word.find('=');
    if (equals == std::string_view::npos) return false;
    XmlAttribute& attribute = record.attributes.emplace_back();
    attribute.name = word.substr(0, equals);
    attribute.value = word.substr(equals + 1);
    std::erase(attribute.value, '"');
    return true;
  };

  bool insideQuotes = false;
  size_t wordStart = 0;
  for (size_t i = 0; i < headEnd; ++i) {
    if (head[i] == '"') {
      insideQuotes = !insideQuotes;
    } else if (head[i] == ' ' && !insideQuotes) {
      if (!takeWord(head.substr(wordStart, i - wordStart))) return false;
      wordStart = i + 1;
    }
  }
  if (!takeWord(head.substr(wordStart, headEnd - wordStart))) return false;
  if (!named) return false;  // «<>» and the like
  if (withValue) record.value = resolveCdata(piece.substr(gt + 1));
  return true;
}

}  // namespace shopmover
