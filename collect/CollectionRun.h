#pragma once
// The collection run: five workers take the rows of the item list one at a
// time, read each item through the gateway, store its pictures and add its
// package row; the last worker to finish writes the package file.
//
// Threads: planRun, checkJournal, startRun, togglePause, stopRun and the
// queries are called from the front end's thread (one thread). The workers reach the front end only
// through the RunHost. Workers of a stopped run may still be ending when the
// next run starts; they hold their own run's state and never touch the next
// one's. The destructor stops whatever still runs and waits for every worker;
// it must not be called from inside a RunHost call. The host must outlive the
// CollectionRun.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "collect/RunHost.h"
#include "collect/RunLogFile.h"
#include "collect/journal/journalOpening.h"
#include "collect/package/PackageLocation.h"
#include "collect/presetKeys.h"
#include "net/ServiceConfig.h"

namespace shopmover {

struct CollectionRunState;

// What one start of a run works with, taken from the host once: how many
// items are listed and what identifies the run (the rows themselves stay
// with the host, which the run asks for each row as it comes to it), the
// options as the configuration page shows them, and where the package goes.
// The journal check and the start both work from it.
struct RunPlan {
  int itemTotal = 0;
  RunIdentity identity;
  Settings settings;
  PackageLocation location;
};

struct RunStart {
  bool started = false;
  // Why the run did not start (GBK, for a message box); empty when started or
  // when there was nothing to do (an empty item list).
  std::string refusal;
};

class CollectionRun {
 public:
  static constexpr int kWorkers = 5;

  // `services` give the gateway host, the item host (the pictures' Referer),
  // the mall host (the item link of layout 4), and the time limit and ca_file
  // of every request the run makes. `gatewaySecond` is how long one second
  // of the gateway's waits lasts (a key's rest after a call limit, the
  // retries after gateway trouble): shorter only in tests.
  CollectionRun(RunHost& host, const AppKeyList& keys, ServiceConfig services,
                std::chrono::nanoseconds gatewaySecond = std::chrono::seconds(1));
  ~CollectionRun();
  CollectionRun(const CollectionRun&) = delete;
  CollectionRun& operator=(const CollectionRun&) = delete;

  // Counts the item list as it stands now, reading each row once for the
  // run's identity, takes the options from the host, and locates the package
  // at `chosenPath` (GBK) in the options' layout.
  RunPlan planRun(const std::string& chosenPath);

  // The journal an earlier run left at the plan's location, as a run of the
  // plan would find it; none for a plan without a package path.
  JournalCheck checkJournal(const RunPlan& plan) const;

  // Starts a run of `plan`, writing the package and its pictures to the
  // plan's location. The run keeps a journal beside the package, and
  // `choice` says what becomes of one an earlier run left there. The options
  // are read into the run's values once, here.
  RunStart startRun(RunPlan plan, JournalChoice choice = JournalChoice::none);

  // Pauses the workers at their next step, or lets paused workers go on,
  // with a log line either way. Returns true when the run is now paused.
  bool togglePause();

  // Ends the run at once: its workers write no further line, add no row and
  // write no package; a fetch in flight is abandoned; the journal stays for a
  // later run to take up. Does not wait. A running run logs each item in hand
  // as failed and one line saying that no package was written. A run stops
  // itself the same way when no key can be used any more (RunHalt).
  void stopRun();

  bool running() const;
  bool paused() const;
  // The counts of the current or last run (failed is set once it ended).
  RunCompletion completion() const;
  // Items of the current or last run whose work has ended, for progress.
  int itemsDone() const;

 private:
  void joinEndedRuns();
  // The first `itemTotal` rows of the host's list, read when asked.
  ListedItems listedItems(int itemTotal);

  RunLogFile logFile_;  // between the runs and the front end
  RunHost& host_;
  const AppKeyList keys_;
  const ServiceConfig services_;
  const std::chrono::nanoseconds gatewaySecond_;
  std::shared_ptr<CollectionRunState> current_;
  // Stopped or ended runs whose workers have not been joined yet.
  std::vector<std::shared_ptr<CollectionRunState>> retired_;
};

}  // namespace shopmover
