// The trial the instructions describe: shopmover-sim prints the lines a
// seller pastes into the zip's services.ini, and with them the command line
// lists the simulated store whole (its pages link items at the item host it
// printed) and collects with the keys of the configuration server it named.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "cliRun.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string fileText(const fs::path& file) {
  std::string bytes;
  readWholeFile(file, bytes);
  return bytes;
}

// The sim's standard output once it holds `lines` lines, waiting up to 20 s.
std::string simOutput(const fs::path& outFile, size_t lines) {
  for (int tries = 0; tries < 200; ++tries) {
    const std::string out = redirectedText(fileText(outFile));
    if (static_cast<size_t>(std::count(out.begin(), out.end(), '\n')) >= lines) return out;
    std::this_thread::sleep_for(100ms);
  }
  return redirectedText(fileText(outFile));
}

TEST(Trial, PastedSimLinesLetTheZipsServicesListAndCollectTheStore) {
  const TestFolder folder;
  ChildProcess sim(SHOPMOVER_SIM, {"--items", "24", "--print-keys"}, folder.path() / "sim.out", {});
  ASSERT_TRUE(sim.started());
  const std::string out = simOutput(folder.path() / "sim.out", 13);
  std::istringstream lines(out);
  std::string base, store, comment;
  std::getline(lines, base);
  std::getline(lines, store);
  std::getline(lines, comment);
  ASSERT_TRUE(base.starts_with("http://127.0.0.1:")) << out;
  EXPECT_EQ(comment, "; options/services.ini, below its [services] line:");
  const std::string port = base.substr(base.rfind(':'));
  std::string pasted, line;
  while (std::getline(lines, line) && !line.starts_with(";")) pasted += line + "\r\n";
  EXPECT_EQ(pasted, "item_host=http://localhost" + port + "\r\nmall_host=http://localhost" + port +
                        "\r\ngateway_host=" + base + "\r\nconfig_server=" + base +
                        "\r\nhelp_page=" + base + "/help.htm\r\ntime_limit=30\r\n");
  std::string keys;
  while (std::getline(lines, line)) keys += line + "\r\n";
  EXPECT_TRUE(keys.starts_with("[keys]\r\nkey1=")) << keys;
  EXPECT_EQ(std::count(keys.begin(), keys.end(), '\n'), 4) << keys;  // the header and three keys

  // As the instructions say: below the [services] line of the zip's file.
  std::string services = fileText(SHOPMOVER_ZIP_SERVICES);
  const size_t below = services.find("[services]\n");
  ASSERT_NE(below, std::string::npos);
  services.insert(below + std::string_view("[services]\n").size(), pasted);
  const fs::path home = folder.path() / "home";
  fs::create_directories(home / "options");
  ASSERT_TRUE(writeFileAtomically(home / "options" / "services.ini", utf8ToGbk(services)));

  const CliResult list = runCli(home, {"list", "--mode", "store", base + "/index.htm", "--out",
                                       (folder.path() / "list.txt").string()});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  const std::string listed = fileText(folder.path() / "list.txt");
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 24) << list.err;
  const CliResult collect =
      runCli(home, {"collect", "--list", (folder.path() / "list.txt").string(), "--out",
                    (folder.path() / "shop.csv").string()});
  EXPECT_EQ(collect.exitCode, 0) << collect.err;
  EXPECT_TRUE(fs::exists(folder.path() / "shop.csv")) << collect.err;
}

}  // namespace
}  // namespace shopmover::e2e
