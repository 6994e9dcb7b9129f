#pragma once
// The simulated store of a benchmark in a child process of its own, which
// writes the command line's services (options/services.ini) and the store's
// whole item list (list.txt) into a run directory, and tells the address a
// seller would type for the store. A process started from
// the benchmark carries the benchmark's peak memory into its own, so the
// benchmark stays small: the store's memory is counted nowhere.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "itemlist/listFile.h"
#include "platform/atomicFile.h"
#include "sim/SimServer.h"

namespace shopmover::bench {

class ChildStore {
 public:
  // Ready to serve when the constructor returns. `options.keepRequests` is
  // best left off: nobody asks a benchmark's store for its requests.
  ChildStore(const sim::SimOptions& options, const std::filesystem::path& home,
             int timeLimitSeconds) {
    int ready[2];
    int stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(stop[1]);
      serve(options, home, timeLimitSeconds, ready[1], stop[0]);
    }
    close(ready[1]);
    close(stop[0]);
    stop_ = stop[1];
    // The store's address, then the end of the pipe.
    char chunk[256];
    for (ssize_t got; (got = read(ready[0], chunk, sizeof chunk)) > 0;) {
      storeAddress_.append(chunk, static_cast<size_t>(got));
    }
    close(ready[0]);
    if (storeAddress_.empty()) std::abort();
  }
  ~ChildStore() {
    close(stop_);
    waitpid(pid_, nullptr, 0);
  }
  ChildStore(const ChildStore&) = delete;
  ChildStore& operator=(const ChildStore&) = delete;

  // "http://127.0.0.1:PORT/index.htm"
  const std::string& storeAddress() const { return storeAddress_; }

 private:
  [[noreturn]] static void serve(const sim::SimOptions& options, const std::filesystem::path& home,
                                 int timeLimitSeconds, int ready, int stop) {
    sim::SimServer sim(options);
    std::filesystem::create_directories(home / "options");
    writeFileAtomically(home / "options" / "services.ini", sim.servicesIni(timeLimitSeconds));
    std::vector<ItemListRow> rows;
    for (const sim::SimItem& item : sim.catalogue().items) {
      rows.push_back({item.title, item.price, sim.itemPageAddress(item.id), item.id});
    }
    writeListFile(home / "list.txt", rows);
    const std::string address = sim.storeAddress();
    char ignored = 0;
    if (write(ready, address.data(), address.size()) != static_cast<ssize_t>(address.size()) ||
        close(ready) != 0 || read(stop, &ignored, 1) < 0) {
      _exit(1);
    }
    _exit(0);
  }

  pid_t pid_ = 0;
  int stop_ = -1;
  std::string storeAddress_;
};

}  // namespace shopmover::bench
