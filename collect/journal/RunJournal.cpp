#include "collect/journal/RunJournal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/runDirectory.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

constexpr std::string_view kVersionLead = "ShopMover run journal ";
constexpr std::string_view kVersionLine = "ShopMover run journal 1\n";

constexpr std::array<std::uint32_t, 256> crcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// CRC-32 as zip and PNG compute it, over bytes handed in piece by piece.
class Crc32 {
 public:
  void add(std::string_view bytes) {
    static constexpr std::array<std::uint32_t, 256> kTable = crcTable();
    for (const char byte : bytes)
      state_ = kTable[(state_ ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (state_ >> 8);
  }
  std::uint32_t value() const { return state_ ^ 0xFFFFFFFFu; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

std::uint32_t crc32(std::string_view bytes) {
  Crc32 crc;
  crc.add(bytes);
  return crc.value();
}

std::string hex8(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 0xF];
  return text;
}

void addField(std::string& payload, std::string_view name, std::string_view value) {
  payload += name;
  payload += ' ';
  payload += std::to_string(value.size());
  payload += ':';
  payload += value;
  payload += '\n';
}

// What stands before a payload of `length` bytes whose CRC-32 is `crc`.
std::string frameHead(std::uint64_t length, std::uint32_t crc) {
  return "@" + std::to_string(length) + " " + hex8(crc) + "\n";
}

std::string frame(std::string_view payload) {
  std::string bytes = frameHead(payload.size(), crc32(payload));
  bytes += payload;
  bytes += '\n';
  return bytes;
}

// A decimal count of at most 12 digits, nothing else.
std::optional<size_t> parseCount(std::string_view text) {
  size_t value = 0;
  if (text.empty() || text.size() > 12) return std::nullopt;
  const auto [last, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem != std::errc() || last != text.data() + text.size()) return std::nullopt;
  return value;
}

// The count in `text` from `at` up to the mark `end`; moves `at` past the mark.
std::optional<size_t> countBefore(std::string_view text, size_t& at, char end) {
  const size_t stop = text.find(end, at);
  if (stop == std::string_view::npos) return std::nullopt;
  const std::optional<size_t> value = parseCount(text.substr(at, stop - at));
  if (value) at = stop + 1;
  return value;
}

using Fields = std::vector<std::pair<std::string, std::string>>;
using FieldVisitor = std::function<void(std::string_view name, std::string_view value)>;

enum class FieldStart { whole, cutShort, malformed };

// Reads the field that starts at `at` in `text`: on `whole` it is in `name`
// and `value` and `at` stands after it; `cutShort` when `text` ends inside it.
FieldStart readField(std::string_view text, size_t& at, std::string_view& name,
                     std::string_view& value) {
  const size_t blank = text.find(' ', at);
  if (blank == std::string_view::npos) return FieldStart::cutShort;
  size_t cursor = blank + 1;
  // A value length has at most 12 digits, so a colon must come soon.
  const size_t colon = text.find(':', cursor);
  if (colon == std::string_view::npos) {
    return text.size() - cursor > 12 ? FieldStart::malformed : FieldStart::cutShort;
  }
  const std::optional<size_t> length = countBefore(text, cursor, ':');
  if (!length) return FieldStart::malformed;
  if (*length >= text.size() - cursor) return FieldStart::cutShort;
  if (text[cursor + *length] != '\n') return FieldStart::malformed;
  name = text.substr(at, blank - at);
  value = text.substr(cursor, *length);
  at = cursor + *length + 1;
  return FieldStart::whole;
}

// Hands each field of `payload` to `visit` in order, holding none of them;
// false when the payload is not a list of fields (the fields before the
// fault have been visited).
bool visitFields(std::string_view payload, const FieldVisitor& visit) {
  size_t at = 0;
  std::string_view name;
  std::string_view value;
  while (at < payload.size()) {
    if (readField(payload, at, name, value) != FieldStart::whole) return false;
    visit(name, value);
  }
  return true;
}

std::optional<Fields> parseFields(std::string_view payload) {
  Fields fields;
  const bool whole = visitFields(payload, [&](std::string_view name, std::string_view value) {
    fields.emplace_back(name, value);
  });
  if (!whole) return std::nullopt;
  return fields;
}

// FNV-1a, 64 bits: what tells one list's ids from another's.
constexpr std::uint64_t kDigestStart = 0xcbf29ce484222325u;

std::uint64_t digestOf(std::uint64_t digest, std::string_view bytes) {
  for (const char byte : bytes) {
    digest ^= static_cast<unsigned char>(byte);
    digest *= 0x100000001b3u;
  }
  return digest;
}

// Adds the id of the next row to the identity's count and digest; the
// length first, so that no two lists of ids run together alike.
void addItemId(RunIdentity& identity, std::string_view id) {
  ++identity.itemCount;
  identity.itemDigest = digestOf(identity.itemDigest, std::to_string(id.size()) + ":");
  identity.itemDigest = digestOf(identity.itemDigest, id);
}

// Reads a journal's frames one at a time from a stream of `size` bytes,
// holding no more than the frame in hand.
class FrameReader {
 public:
  FrameReader(std::istream& in, std::uint64_t size) : in_(in), size_(size) {}

  // Whether the stream starts with `line`; the reader stands after it.
  bool startsWith(std::string_view line) {
    std::string lead(std::min<std::uint64_t>(line.size(), size_), '\0');
    in_.read(lead.data(), static_cast<std::streamsize>(lead.size()));
    at_ = static_cast<std::uint64_t>(in_.gcount());
    lead.resize(at_);
    lead_ = lead;
    return lead == line;
  }
  // The first bytes of the stream, as startsWith read them.
  const std::string& lead() const { return lead_; }

  // Moves to the frame that starts at `at`.
  void seek(std::uint64_t at) {
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at));
    at_ = at;
  }

  std::uint64_t at() const { return at_; }

  // The payload of the next frame; nothing when it is cut short, damaged or
  // cannot be read, and the reader then stays where the frame starts.
  std::optional<std::string> next() {
    const std::optional<Head> head = readHead();
    if (!head) return rewind();
    std::string payload(head->length + 1, '\0');
    if (!in_.read(payload.data(), static_cast<std::streamsize>(payload.size())) ||
        payload.back() != '\n') {
      return rewind();
    }
    payload.pop_back();
    if (hex8(crc32(payload)) != head->checksum) return rewind();
    at_ = head->payloadAt + head->length + 1;
    return payload;
  }

  // Hands the fields of the next frame to `visit` as they are read, holding
  // a piece of the payload and no more, so that a frame as big as a long
  // list's identity is never in memory whole. False when the frame is cut
  // short, damaged, cannot be read or is not a list of fields; the reader
  // then stays where the frame starts, and fields up to the fault may have
  // been visited already.
  bool visitNext(const FieldVisitor& visit) {
    const std::optional<Head> head = readHead();
    if (!head) return rewindFailed();
    constexpr std::uint64_t kPiece = 64 * 1024;
    Crc32 crc;
    std::string pending;  // the bytes of a field not yet read whole
    std::string piece;
    std::string_view name;
    std::string_view value;
    for (std::uint64_t left = head->length; left > 0;) {
      piece.resize(std::min(left, kPiece));
      if (!in_.read(piece.data(), static_cast<std::streamsize>(piece.size()))) {
        return rewindFailed();
      }
      left -= piece.size();
      crc.add(piece);
      pending += piece;
      size_t at = 0;
      for (;;) {
        const size_t fieldAt = at;
        const FieldStart field = readField(pending, at, name, value);
        if (field == FieldStart::malformed) return rewindFailed();
        if (field == FieldStart::cutShort) {
          pending.erase(0, fieldAt);
          break;
        }
        visit(name, value);
      }
    }
    char end = 0;
    if (!pending.empty() || !in_.get(end) || end != '\n' || hex8(crc.value()) != head->checksum) {
      return rewindFailed();
    }
    at_ = head->payloadAt + head->length + 1;
    return true;
  }

 private:
  struct Head {
    size_t length = 0;
    std::string checksum;
    std::uint64_t payloadAt = 0;
  };

  // The head of the frame at the reading position: "@" + payload length +
  // " " + CRC-32 as 8 hex digits + LF, the payload fitting in the stream.
  std::optional<Head> readHead() {
    constexpr size_t kLongestHead = 1 + 12 + 1 + 8 + 1;
    std::string head;
    for (char c = 0; head.size() < kLongestHead && c != '\n';) {
      if (!in_.get(c)) return std::nullopt;
      head += c;
    }
    if (head.front() != '@' || head.back() != '\n') return std::nullopt;
    size_t cursor = 1;
    const std::optional<size_t> length = countBefore(head, cursor, ' ');
    if (!length || head.size() - cursor != 9) return std::nullopt;
    const std::uint64_t payloadAt = at_ + head.size();
    if (*length >= size_ - std::min(size_, payloadAt)) return std::nullopt;
    return Head{*length, head.substr(cursor, 8), payloadAt};
  }

  std::optional<std::string> rewind() {
    seek(at_);
    return std::nullopt;
  }
  bool rewindFailed() {
    seek(at_);
    return false;
  }

  std::istream& in_;
  const std::uint64_t size_;
  std::uint64_t at_ = 0;
  std::string lead_;
};

std::string_view fieldValue(const Fields& fields, std::string_view name) {
  for (const auto& [fieldName, value] : fields) {
    if (fieldName == name) return value;
  }
  return {};
}

// A record that names a row outside the list of `itemCount` rows is not one
// of this journal's: reading stops at it.
std::optional<ItemOutcome> readRecord(const Fields& fields, int itemCount) {
  if (fieldValue(fields, "kind") != "item") return std::nullopt;
  ItemOutcome outcome;
  const std::optional<size_t> number = parseCount(fieldValue(fields, "position"));
  if (!number || *number < 1 || *number > static_cast<size_t>(itemCount)) return std::nullopt;
  outcome.position = static_cast<int>(*number);
  outcome.itemId = fieldValue(fields, "id");
  const std::string_view result = fieldValue(fields, "outcome");
  if (result != "succeeded" && result != "failed") return std::nullopt;
  outcome.succeeded = result == "succeeded";
  outcome.row = fieldValue(fields, "row");
  for (const auto& [name, value] : fields) {
    if (name == "picture") outcome.pictureFiles.push_back(value);
  }
  // Journals written before pictures were counted carry no such field.
  outcome.picturesFailed =
      static_cast<int>(parseCount(fieldValue(fields, "picturesFailed")).value_or(0));
  outcome.descriptionPicturesFailed =
      static_cast<int>(parseCount(fieldValue(fields, "descriptionPicturesFailed")).value_or(0));
  return outcome;
}

// The option names as the configuration page captions them (UTF-8).
constexpr std::pair<std::string_view, std::string_view> kOptionCaptions[] = {
    {"layout", "数据包格式"},
    {"mallHost", "商城地址"},
    {"adjustPrice", "价格调整"},
    {"pricePercent", "价格调整"},
    {"priceDecimals", "价格小数位"},
    {"uniformStock", "统一库存"},
    {"stockCount", "统一库存"},
    {"replace", "替换词"},
    {"descPictures", "下载描述图片"},
    {"picturePolicy", "描述图片下载失败时"},
    {"pictureSpaceOnly", "只下载淘宝空间图片"},
};

std::string_view optionCaption(std::string_view name) {
  for (const auto& [optionName, caption] : kOptionCaptions) {
    if (name.starts_with(optionName)) return caption;
  }
  return name;
}

std::string flag(bool value) { return value ? "1" : "0"; }

}  // namespace

RunIdentity runIdentity(const ListedItems& items, const Settings& settings,
                        std::string_view mallHost) {
  RunIdentity identity;
  identity.itemDigest = kDigestStart;
  for (int row = 1; row <= items.count(); ++row) addItemId(identity, items.row(row).itemId);
  const bool pictures = settings.downloadDescPictures;
  auto& options = identity.options;
  options.emplace_back("layout", std::to_string(static_cast<int>(settings.packageFormat)));
  options.emplace_back("mallHost", mallHost);
  options.emplace_back("adjustPrice", flag(settings.adjustPrice));
  options.emplace_back("pricePercent", settings.adjustPrice ? settings.pricePercent : "");
  options.emplace_back("priceDecimals", settings.adjustPrice ? settings.priceDecimals : "");
  options.emplace_back("uniformStock", flag(settings.uniformStock));
  options.emplace_back("stockCount", settings.uniformStock ? settings.stockCount : "");
  for (size_t i = 0; i < settings.replaceFrom.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    options.emplace_back("replaceFrom" + number, settings.replaceFrom[i]);
    options.emplace_back("replaceTo" + number, settings.replaceTo[i]);
  }
  options.emplace_back("descPictures", flag(pictures));
  options.emplace_back(
      "picturePolicy",
      pictures ? std::to_string(static_cast<int>(settings.pictureFailurePolicy)) : "");
  options.emplace_back("pictureSpaceOnly", pictures ? flag(settings.taobaoSpaceOnly) : "");
  return identity;
}

std::string identityDifference(const RunIdentity& recorded, const RunIdentity& current) {
  if (recorded.itemCount != current.itemCount || recorded.itemDigest != current.itemDigest) {
    return gbk("宝贝列表与上次采集时不同（上次 " + formatInteger(recorded.itemCount) +
               " 个宝贝，现在 " + formatInteger(current.itemCount) + " 个）");
  }
  for (const auto& option : current.options) {
    if (std::find(recorded.options.begin(), recorded.options.end(), option) ==
        recorded.options.end()) {
      return gbk("选项“" + std::string(optionCaption(option.first)) + "”与上次采集时不同");
    }
  }
  if (recorded.options.size() != current.options.size()) return gbk("选项与上次采集时不同");
  return {};
}

namespace {

// Hands the identity frame's payload to `write` one field at a time.
void writeIdentityFields(const RunIdentity& identity, const ListedItems& items,
                         const std::function<void(std::string_view)>& write) {
  std::string field;
  const auto writeField = [&](std::string_view name, std::string_view value) {
    field.clear();
    addField(field, name, value);
    write(field);
  };
  writeField("kind", "run");
  for (int row = 1; row <= items.count(); ++row) writeField("item", items.row(row).itemId);
  for (const auto& [name, value] : identity.options) writeField("option." + name, value);
}

}  // namespace

void writeJournalStart(const RunIdentity& identity, const ListedItems& items,
                       const std::function<void(std::string_view)>& write) {
  // The frame's head needs the payload's length and checksum: the fields are
  // made twice rather than held, as a long list's ids would take megabytes.
  Crc32 crc;
  std::uint64_t length = 0;
  writeIdentityFields(identity, items, [&](std::string_view field) {
    crc.add(field);
    length += field.size();
  });
  write(kVersionLine);
  write(frameHead(length, crc.value()));
  writeIdentityFields(identity, items, write);
  write("\n");
}

std::string journalStart(const RunIdentity& identity, const ListedItems& items) {
  std::string bytes;
  writeJournalStart(identity, items, [&](std::string_view piece) { bytes += piece; });
  return bytes;
}

std::string journalRecord(const ItemOutcome& outcome) {
  std::string payload;
  addField(payload, "kind", "item");
  addField(payload, "position", std::to_string(outcome.position));
  addField(payload, "id", outcome.itemId);
  addField(payload, "outcome", outcome.succeeded ? "succeeded" : "failed");
  if (outcome.succeeded) addField(payload, "row", outcome.row);
  for (const std::string& file : outcome.pictureFiles) addField(payload, "picture", file);
  if (outcome.picturesFailed > 0) {
    addField(payload, "picturesFailed", std::to_string(outcome.picturesFailed));
  }
  if (outcome.descriptionPicturesFailed > 0) {
    addField(payload, "descriptionPicturesFailed",
             std::to_string(outcome.descriptionPicturesFailed));
  }
  return frame(payload);
}

std::string journalPackageWritten() {
  std::string payload;
  addField(payload, "kind", "written");
  return frame(payload);
}

namespace {

// The stream's length in bytes; its reading position goes back to the start.
std::uint64_t streamSize(std::istream& in) {
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

JournalReading scanStream(std::istream& in, const RecordVisitor& visit) {
  JournalReading reading;
  reading.state = JournalReading::State::unreadable;
  FrameReader frames(in, streamSize(in));
  if (!frames.startsWith(kVersionLine)) {
    const std::string& lead = frames.lead();
    if (lead.empty()) {
      reading.problem = gbk("采集记录是空的");
    } else {
      const bool otherVersion = lead.starts_with(kVersionLead);
      reading.problem =
          otherVersion ? gbk("采集记录来自另一个版本的程序") : gbk("这不是本程序的采集记录");
    }
    return reading;
  }
  // The identity is read as a stream of fields, so that a big list's ids are
  // held only as one hash each, for telling the records of its rows.
  std::optional<std::string> kind;
  std::vector<std::uint64_t> idHashes;
  reading.identity.itemDigest = kDigestStart;
  const bool whole = frames.visitNext([&](std::string_view name, std::string_view value) {
    if (name == "kind" && !kind) kind = value;
    if (name == "item") {
      addItemId(reading.identity, value);
      idHashes.push_back(digestOf(kDigestStart, value));
    }
    if (name.starts_with("option.")) reading.identity.options.emplace_back(name.substr(7), value);
  });
  if (!whole || kind != "run") {
    reading.identity = {};
    reading.problem = gbk("采集记录的开头不完整");
    return reading;
  }
  reading.state = JournalReading::State::read;
  reading.wholeLength = frames.at();
  for (;;) {
    const std::uint64_t frameAt = frames.at();
    const std::optional<std::string> payload = frames.next();
    if (!payload) break;
    const std::optional<Fields> fields = parseFields(*payload);
    if (fields && fieldValue(*fields, "kind") == "written") {
      reading.packageWritten = true;
      reading.wholeLength = frames.at();
      continue;
    }
    // A record of another item than the list has at its row is not one of
    // this journal's either.
    const std::optional<ItemOutcome> outcome =
        fields ? readRecord(*fields, reading.identity.itemCount) : std::nullopt;
    if (!outcome ||
        digestOf(kDigestStart, outcome->itemId) != idHashes[size_t(outcome->position - 1)]) {
      break;
    }
    visit(*outcome, frameAt);
    reading.packageWritten = false;
    reading.wholeLength = frames.at();
  }
  return reading;
}

JournalReading unreadableJournal() {
  JournalReading reading;
  reading.state = JournalReading::State::unreadable;
  reading.problem = gbk("采集记录无法读取");
  return reading;
}

}  // namespace

JournalReading scanJournal(const std::filesystem::path& file, const RecordVisitor& visit) {
  std::error_code ignored;
  if (!std::filesystem::exists(file, ignored)) return {};
  std::ifstream in(longPathForm(file), std::ios::binary);
  if (!in) return unreadableJournal();
  JournalReading reading = scanStream(in, visit);
  if (in.bad()) return unreadableJournal();
  return reading;
}

JournalReading readJournalBytes(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::vector<ItemOutcome> records;
  JournalReading reading = scanStream(
      in, [&](const ItemOutcome& outcome, std::uint64_t) { records.push_back(outcome); });
  reading.records = std::move(records);
  return reading;
}

JournalReading readJournal(const std::filesystem::path& file) {
  std::vector<ItemOutcome> records;
  JournalReading reading = scanJournal(
      file, [&](const ItemOutcome& outcome, std::uint64_t) { records.push_back(outcome); });
  reading.records = std::move(records);
  return reading;
}

bool JournalRecordReader::open(const std::filesystem::path& file, const RunIdentity& identity) {
  in_.open(longPathForm(file), std::ios::binary);
  size_ = streamSize(in_);
  itemCount_ = identity.itemCount;
  return static_cast<bool>(in_);
}

std::optional<ItemOutcome> JournalRecordReader::recordAt(std::uint64_t frameAt) {
  FrameReader frames(in_, size_);
  frames.seek(frameAt);
  const std::optional<std::string> payload = frames.next();
  const std::optional<Fields> fields = payload ? parseFields(*payload) : std::nullopt;
  return fields ? readRecord(*fields, itemCount_) : std::nullopt;
}

bool RunJournal::create(const std::filesystem::path& file, const RunIdentity& identity,
                        const ListedItems& items, std::string* error) {
  // Written in pieces of about a megabyte, each synced.
  constexpr size_t kPiece = 1024 * 1024;
  std::lock_guard lock(lock_);
  if (!file_.open(file, 0, error)) return false;
  std::string piece;
  bool written = true;
  const auto writePiece = [&] {
    written = file_.append(piece, error);
    piece.clear();
  };
  writeJournalStart(identity, items, [&](std::string_view bytes) {
    if (!written) return;
    piece += bytes;
    if (piece.size() >= kPiece) writePiece();
  });
  if (written) writePiece();
  // A start cut short by a full disk is emptied, as no start at all.
  std::string ignored;
  if (!written) file_.open(file, 0, &ignored);
  return written;
}

bool RunJournal::resume(const std::filesystem::path& file, std::uint64_t wholeLength,
                        std::string* error) {
  std::lock_guard lock(lock_);
  return file_.open(file, wholeLength, error);
}

bool RunJournal::append(std::span<const ItemOutcome> outcomes, std::string* error) {
  std::string bytes;
  for (const ItemOutcome& outcome : outcomes) bytes += journalRecord(outcome);
  std::lock_guard lock(lock_);
  return file_.append(bytes, error);
}

bool RunJournal::markPackageWritten(std::string* error) {
  std::lock_guard lock(lock_);
  return file_.append(journalPackageWritten(), error);
}

void RunJournal::close() {
  std::lock_guard lock(lock_);
  file_.close();
}

}  // namespace shopmover
