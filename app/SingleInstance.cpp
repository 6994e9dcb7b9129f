#include "app/SingleInstance.h"

#include <fstream>
#include <system_error>

#include "platform/foregroundHandOver.h"

namespace shopmover {

SingleInstance::SingleInstance(const std::filesystem::path& runDirectory)
    : request_(runDirectory / "options" / "window.raise") {
  const std::filesystem::path options = request_.parent_path();
  std::error_code ignored;
  std::filesystem::create_directories(options, ignored);
  std::string error;
  switch (lock_.take(options / "window.lock", &error)) {
    case LockOutcome::taken:
      // A request left while no window ran is old news.
      std::filesystem::remove(request_, ignored);
      connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SingleInstance::takeRequest);
      watcher_.addPath(QString::fromStdU16String(options.u16string()));
      break;
    case LockOutcome::heldElsewhere:
      runsAlone_ = false;
      letAnotherProcessComeForward();
      std::ofstream(request_, std::ios::binary | std::ios::trunc).put('\n');
      break;
    case LockOutcome::failed:
      break;
  }
}

void SingleInstance::takeRequest() {
  std::error_code ignored;
  if (std::filesystem::remove(request_, ignored)) emit raiseRequested();
}

}  // namespace shopmover
