// shopmover-cli: the command-line front end over the same core as the window.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cliCommon.h"
#include "cli/collectCommand.h"
#include "cli/listCommand.h"
#include "net/curlGlobal.h"
#include "platform/codePage.h"
#include "platform/commandLine.h"
#include "platform/memoryTrim.h"

namespace {

using shopmover::cli::CommandLine;

// One entry per subcommand; the name must match the typed command exactly.
struct Command {
  std::string_view name;
  int (*run)(const CommandLine&);
};

constexpr Command kCommands[] = {
    {"collect", shopmover::cli::collectCommand},
    {"list", shopmover::cli::listCommand},
};

// The flags stay as they are typed; the English line is for those who
// cannot read the rest.
constexpr std::string_view kUsage =
    "用法：shopmover-cli [--home 文件夹] 命令 ...\n"
    "  collect --list 清单.txt --out 数据包.csv   把清单里的宝贝采集成数据包\n"
    "      --resume    接着上次没有完成的、写同一数据包的采集继续\n"
    "      --restart   放弃上次没有完成的采集，全部重新采集\n"
    "      --retry-failed  把上次采集这个清单写同一数据包时失败的宝贝重新采集进同一数据包\n"
    "  list --mode item|list|store 地址... --out 清单.txt\n"
    "      把单个宝贝（item）、分类列表（list）或整个店铺（store）的宝贝加入清单文件\n"
    "  --help, -h    显示本说明        --version    显示版本\n"
    "--home 文件夹 是运行目录（其中有 options/options.ini 与 options/services.ini），\n"
    "默认是本程序所在的文件夹。\n"
    "退出码：0 完成（含个别宝贝失败）；1 结果（数据包或清单）无法写入；\n"
    "2 用法错误或无法开始（如没有应用密钥；加 --retry-failed 而数据包旁没有保留\n"
    "  这个清单有失败宝贝的采集记录），或交给 list 的地址有未识别的（其余的照样加入）；\n"
    "3 所有应用密钥的调用次数暂时用完，collect 已停止（稍后加 --resume 再运行）；\n"
    "4 开放平台不接受任何一个应用密钥，collect 已停止。\n"
    "(English: collect items into Taobao Assistant packages; exit codes 0 done, 1 result not "
    "written, 2 usage or start-up failure, 3 call quota used up, 4 no key accepted.)\n";

// Looks at every argument after the program's name. This means "collect --list -h" asks for help
// even though "-h" sits where the list file's name should be.
bool asks(const std::vector<std::string>& arguments,
          std::initializer_list<std::string_view> options) {
  return std::any_of(arguments.begin() + 1, arguments.end(), [&](const std::string& argument) {
    return std::find(options.begin(), options.end(), argument) != options.end();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = shopmover::commandLineArguments(argc, argv);
  // Both checks run before the line is parsed or networking starts, so help still works on a
  // malformed line. Help wins when both flags are given.
  if (asks(arguments, {"--help", "-h"})) {
    // kUsage is written in UTF-8, and printResult takes GBK.
    shopmover::cli::printResult(shopmover::utf8ToGbk(kUsage));
    return shopmover::cli::kExitDone;
  }
  if (asks(arguments, {"--version"})) {
    shopmover::cli::printResult(std::string("shopmover-cli ") + SHOPMOVER_VERSION + "\n");
    return shopmover::cli::kExitDone;
  }
  shopmover::keepHeapsCompact();
  shopmover::initNetworking();
  const std::optional<CommandLine> line = shopmover::cli::parseCommandLine(arguments);
  if (line) {
    // If parsing fails or the command matches no entry, control falls through to the usage text.
    for (const Command& command : kCommands) {
      if (command.name == line->command) return command.run(*line);
    }
  }
  // printUtf8 writes to standard error, while help goes to standard output through printResult.
  shopmover::cli::printUtf8(kUsage);
  return shopmover::cli::kExitStartFailed;
}
