// The manual pages document every option the programs announce: each option
// of the usage text has its own paragraph in tx_prom(1), and each bench
// option, adapter key and fault of the bench's --help has one in
// tx_prom-sim(1). An option added to a program without a word in its page
// fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "host/console_output.h"
#include "install/manual_pages.h"
#include "platform/sim/bench_options.h"

namespace {

using namespace manual_pages;

TEST(ManualOptions, EveryUsageOptionHasItsParagraphInTxProm) {
  std::string usage;
  CaptureConsoleOutput(&usage);
  PrintUsage();
  CaptureConsoleOutput(nullptr);

  const std::vector<std::string> tags = ParagraphTags("tx_prom");
  int options = 0;
  for (const std::string& line : Lines(usage)) {
    std::string word = FirstWord(line);
    if (line.rfind(" -", 0) == 0 && word.size() >= 2) {
      // " -f<filename>", " -s#", " -c"
      std::string name = "\\-" + word.substr(1, 1);
      bool value = word.size() > 2;
      EXPECT_TRUE(HasTag(tags, name, value)) << "no paragraph for " << word;
      ++options;
    } else if (line.rfind(" <filename>", 0) == 0) {
      bool found = false;
      for (const std::string& tag : tags) found = found || tag == ".I file";
      EXPECT_TRUE(found) << "no paragraph for a bare file name";
      ++options;
    }
  }
  EXPECT_GT(options, 0) << "the usage text has changed shape:\n" << usage;

  // The long options that --help lists after the usage.
  std::string longHelp;
  CaptureConsoleOutput(&longHelp);
  PrintLongHelp();
  CaptureConsoleOutput(nullptr);
  int longOptions = 0;
  for (const std::string& line : Lines(longHelp.substr(usage.size()))) {
    if (line.rfind(" --", 0) != 0) continue;
    const std::string word = FirstWord(line);
    const std::size_t equals = word.find('=');
    EXPECT_TRUE(HasTag(tags,
                       Roff(word.substr(0, equals)) + (equals == std::string::npos ? "" : "="),
                       equals != std::string::npos))
        << "no paragraph for " << word;
    ++longOptions;
  }
  EXPECT_GT(longOptions, 0) << "--help lists no long option:\n" << longHelp;
  // The override that the usage text keeps quiet about.
  EXPECT_TRUE(HasTag(tags, "\\-o", true));
}

TEST(ManualOptions, EveryBenchOptionKeyAndFaultHasItsParagraphInTxPromSim) {
  const std::vector<std::string> tags = ParagraphTags("tx_prom-sim");
  const std::vector<std::string> help = Lines(BenchHelpText());

  enum Section { Other, AdapterKeys, Faults } section = Other;
  int checked = 0;
  for (const std::string& line : help) {
    if (line.rfind("  --", 0) == 0) {
      // "  --adapter=DEV[,KEY=VALUE...]  ...", "  --summary  ..."
      std::string word = FirstWord(line).substr(2);
      std::size_t equals = word.find('=');
      std::string name = "\\-\\-" + Roff(word.substr(0, equals));
      EXPECT_TRUE(HasTag(tags, equals == std::string::npos ? name : name + "=",
                         equals != std::string::npos))
          << "no paragraph for --" << word;
      ++checked;
      section = word.rfind("adapter", 0) == 0 ? AdapterKeys
                : word.rfind("fault", 0) == 0 ? Faults
                                              : Other;
      if (section == Faults) {
        std::size_t list = line.find("repeatable:");
        ASSERT_NE(list, std::string::npos) << line;
      }
    }
    std::vector<std::string> names;
    if (section == AdapterKeys && line.rfind("      ", 0) == 0 && line.size() > 6 &&
        line[6] != ' ') {
      // "      subsys=HHHH      subsystem ID", "      bus=N device=N function=N"
      std::istringstream words(line.substr(0, line.find("  ", 6)));
      for (std::string key; words >> key;) names.push_back(key);
    }
    if (section == Faults) {
      std::string list = line.substr(
          line.find("repeatable:") == std::string::npos ? 0 : line.find("repeatable:") + 11);
      for (char& c : list)
        if (c == ',') c = ' ';
      std::istringstream words(list);
      for (std::string fault; words >> fault;) names.push_back(fault);
    }
    for (const std::string& entry : names) {
      std::size_t equals = entry.find('=');
      std::string name = Roff(entry.substr(0, equals));
      bool found = false;
      for (const std::string& tag : tags) {
        // keys that share a line share a tag: ".BI bus= N\fR,\fP " device=" N"
        found = found || (equals == std::string::npos ? tag == ".B " + name
                                                      : tag.find(name + "=") != std::string::npos);
      }
      EXPECT_TRUE(found) << "no paragraph for " << entry;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0) << "the bench's help has changed shape:\n" << BenchHelpText();
}

}  // namespace
