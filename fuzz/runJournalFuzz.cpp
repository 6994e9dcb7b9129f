// The run journal reader, two ways. The first byte chooses:
// - even: the rest is a journal as a crash may have left it. Whatever it
//   reads, it reads the same from the bytes up to its whole length alone,
//   and a journal written anew from what it read reads back the same.
// - odd: the rest describes a run and its records, which are written with
//   journalStart and journalRecord and read back equal; then the bytes are
//   cut short or one byte is changed, and the reader must keep exactly the
//   records whose frames lie wholly before the damage, none after it.
// The frames' bounds come from the lengths of what the public writers give,
// so the checks hold whatever the frames carry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "collect/journal/RunJournal.h"
#include "fuzz/fuzzSupport.h"

namespace {

using shopmover::ItemOutcome;
using shopmover::JournalReading;
using shopmover::RunIdentity;
using shopmover::fuzz::ExactBytes;
using shopmover::fuzz::require;

JournalReading readExactly(std::string_view bytes) {
  const ExactBytes exact(bytes);
  return shopmover::readJournalBytes(exact.view());
}

bool sameReading(const JournalReading& a, const JournalReading& b) {
  return a.state == b.state && a.identity == b.identity && a.records == b.records &&
         a.wholeLength == b.wholeLength;
}

// The bytes of a readable journal's version line and identity frame.
size_t startLength(std::string_view bytes) {
  const size_t head = bytes.find('\n') + 1;
  const size_t blank = bytes.find(' ', head);
  const size_t payloadAt = bytes.find('\n', blank) + 1;
  return payloadAt + std::stoul(std::string(bytes.substr(head + 1, blank - head - 1))) + 1;
}

void checkAnyBytes(std::string_view bytes) {
  const JournalReading reading = readExactly(bytes);
  require(reading.wholeLength <= bytes.size(), "the whole length lies within the bytes");
  if (reading.state != JournalReading::State::read) {
    require(reading.records.empty() && !reading.problem.empty(),
            "an unreadable journal keeps no record and says why");
    return;
  }
  require(sameReading(readExactly(bytes.substr(0, reading.wholeLength)), reading),
          "the bytes up to the whole length read the same");
  // The identity holds the ids only as a digest: the start is kept as it
  // stands and the records are written anew after it.
  std::string rewritten(bytes.substr(0, startLength(bytes)));
  for (const ItemOutcome& record : reading.records) rewritten += shopmover::journalRecord(record);
  const JournalReading again = readExactly(rewritten);
  require(again.state == JournalReading::State::read && again.identity == reading.identity &&
              again.records == reading.records && again.wholeLength == rewritten.size(),
          "what was read, written anew, reads back the same");
}

std::string someText(FuzzedDataProvider& input) { return input.ConsumeRandomLengthString(48); }

void checkWrittenJournal(FuzzedDataProvider& input) {
  // The identity as runs make it: any item ids and any texts the seller typed.
  std::vector<shopmover::ListedItem> items(input.ConsumeIntegralInRange<size_t>(1, 6));
  for (shopmover::ListedItem& item : items) item.itemId = someText(input);
  shopmover::Settings settings;
  settings.downloadDescPictures = input.ConsumeBool();
  settings.taobaoSpaceOnly = input.ConsumeBool();
  settings.pictureFailurePolicy =
      static_cast<shopmover::PictureFailurePolicy>(input.ConsumeIntegralInRange<int>(0, 3));
  settings.adjustPrice = input.ConsumeBool();
  settings.pricePercent = someText(input);
  settings.priceDecimals = someText(input);
  settings.uniformStock = input.ConsumeBool();
  settings.stockCount = someText(input);
  for (std::string& word : settings.replaceFrom) word = someText(input);
  for (std::string& word : settings.replaceTo) word = someText(input);
  const RunIdentity identity = shopmover::runIdentity(items, settings, someText(input));
  const size_t itemCount = items.size();
  std::vector<ItemOutcome> records(input.ConsumeIntegralInRange<size_t>(0, 5));
  for (ItemOutcome& record : records) {
    record.position = input.ConsumeIntegralInRange<int>(1, static_cast<int>(itemCount));
    record.itemId = items[static_cast<size_t>(record.position) - 1].itemId;
    record.succeeded = input.ConsumeBool();
    // A failed item has no row to record.
    if (record.succeeded) record.row = someText(input);
    const size_t pictures = input.ConsumeIntegralInRange<size_t>(0, 3);
    for (size_t i = 0; i < pictures; ++i) record.pictureFiles.push_back(someText(input));
    record.picturesFailed = input.ConsumeIntegralInRange<int>(0, 1000);
    record.descriptionPicturesFailed = input.ConsumeIntegralInRange<int>(0, 1000);
  }

  std::string bytes = shopmover::journalStart(identity, items);
  const size_t startEnd = bytes.size();
  std::vector<size_t> frameEnds;  // of each record's frame
  for (const ItemOutcome& record : records) {
    bytes += shopmover::journalRecord(record);
    frameEnds.push_back(bytes.size());
  }

  const JournalReading whole = readExactly(bytes);
  require(whole.state == JournalReading::State::read, "a written journal is read");
  require(whole.identity == identity, "the identity reads back equal");
  require(whole.records == records, "the records read back equal");
  require(whole.wholeLength == bytes.size(), "a written journal is whole");

  const size_t damageAt = input.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1);
  const bool cut = input.ConsumeBool();
  const auto change = input.ConsumeIntegralInRange<std::uint8_t>(1, 255);
  std::string damaged = bytes;
  if (cut) {
    damaged.resize(damageAt);
  } else {
    damaged[damageAt] = static_cast<char>(damaged[damageAt] ^ change);
  }
  // The records wholly before the damage: a cut keeps a frame that ends
  // where it cuts; a changed byte damages the frame it falls in.
  size_t kept = 0;
  while (kept < frameEnds.size() && frameEnds[kept] <= damageAt) ++kept;
  const JournalReading reading = readExactly(damaged);
  if (damageAt < startEnd) {
    require(reading.state != JournalReading::State::read && reading.records.empty(),
            "a journal damaged in its start is not read");
    return;
  }
  require(reading.state == JournalReading::State::read, "damage after the start keeps the start");
  require(reading.identity == identity, "damage after the start keeps the identity");
  require(reading.records == std::vector<ItemOutcome>(records.begin(), records.begin() + kept),
          "exactly the records before the damage are kept");
  require(reading.wholeLength == (kept == 0 ? startEnd : frameEnds[kept - 1]),
          "the whole length ends at the last record before the damage");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    checkAnyBytes({reinterpret_cast<const char*>(data) + 1, size - 1});
  } else {
    FuzzedDataProvider input(data + 1, size - 1);
    checkWrittenJournal(input);
  }
  return 0;
}
