#include "collect/RunLogFile.h"

#include <utility>

namespace shopmover {

LocatedPath runLogPath(const PackageLocation& location) {
  std::filesystem::path path = location.package.path;
  path += ".log";
  return {location.package.text + ".log", std::move(path)};
}

void RunLogFile::keepFor(const PackageLocation& location, bool resumed) {
  std::lock_guard guard(lock_);
  file_.close();
  file_.clear();
  path_ = runLogPath(location);
  file_.open(path_.path, std::ios::binary | (resumed ? std::ios::app : std::ios::trunc));
  whole_ = file_.is_open();
}

void RunLogFile::log(std::string line) {
  {
    std::lock_guard guard(lock_);
    if (whole_) {
      file_.write(line.data(), static_cast<std::streamsize>(line.size()));
      if (!line.ends_with("\r\n")) file_.write("\r\n", 2);
      // Flushed line by line: a run that is killed leaves its log up to its
      // last line, for the run that takes it up to go on with.
      whole_ = static_cast<bool>(file_.flush());
    }
  }
  frontEnd_.log(std::move(line));
}

void RunLogFile::runFinished(const RunCompletion& completion) {
  RunCompletion named = completion;
  {
    std::lock_guard guard(lock_);
    if (whole_) named.logPath = path_.text;
  }
  frontEnd_.runFinished(named);
}

}  // namespace shopmover
