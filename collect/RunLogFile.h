#pragma once
// The whole log of a run kept beside its package, in "<package>.log": every
// line the run hands its front end, as the front end shows it (GBK, each
// line ending in CR LF). The window keeps only its last lines in view, so
// this file is where a long run's log stays whole. A run that takes up the
// journal of an earlier one goes on in that run's file; any other run starts
// the file afresh.
//
// It stands between a run and its front end: lines go to the file and on to
// the front end, everything else passes through, and the completion names
// the file. A file that cannot be written costs the run nothing but the file.
//
// Threads: keepFor on the thread that starts runs, never while a run of the
// host logs; log and the other RunHost calls from any thread, as RunHost
// allows. The front end's host must outlive this object.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "collect/RunHost.h"
#include "collect/package/PackageLocation.h"

namespace shopmover {

// "<package>.log" beside the package at `location`.
LocatedPath runLogPath(const PackageLocation& location);

class RunLogFile final : public RunHost {
 public:
  explicit RunLogFile(RunHost& frontEnd) : frontEnd_(frontEnd) {}

  // The lines from now on go to the log of the package at `location`:
  // appended to it when `resumed`, in place of it otherwise.
  void keepFor(const PackageLocation& location, bool resumed);

  void log(std::string line) override;
  int listedItemCount() override { return frontEnd_.listedItemCount(); }
  ListedItem listedItem(int rowNumber) override { return frontEnd_.listedItem(rowNumber); }
  Settings settings() override { return frontEnd_.settings(); }
  // Passes the completion on with the log's path (logPath) once the file
  // holds the run's lines.
  void runFinished(const RunCompletion& completion) override;

 private:
  RunHost& frontEnd_;
  std::mutex lock_;
  LocatedPath path_;
  std::ofstream file_;
  bool whole_ = false;  // every line since keepFor reached the file
};

}  // namespace shopmover
