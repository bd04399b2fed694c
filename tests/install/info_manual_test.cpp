// tx_prom-info's options, each with its paragraph in tx_prom-info(1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/info_command.h"
#include "install/manual_pages.h"

namespace {

using namespace manual_pages;

// Takes each option line of tx_prom-info's help and looks for its paragraph tag in the built
// manual page.
TEST(ManualOptions, EveryInfoOptionHasItsParagraphInTxPromInfo) {
  const std::vector<std::string> tags = ParagraphTags("tx_prom-info");
  int checked = 0;
  for (const std::string& line : Lines(InfoHelpText)) {
    if (line.rfind("  --", 0) != 0) continue;
    // "  --card=DEV    also judge ...", "  --json        one JSON array ..."
    const std::string word = FirstWord(line).substr(2);
    // "card=DEV" splits at 4 and needs a .BI tag for \-\-card=. "json" has no equals sign, so
    // substr takes the whole word and a .B tag is needed.
    const std::size_t equals = word.find('=');
    const std::string name = "\\-\\-" + Roff(word.substr(0, equals));
    EXPECT_TRUE(
        HasTag(tags, equals == std::string::npos ? name : name + "=", equals != std::string::npos))
        << "no paragraph for --" << word;
    ++checked;
  }
  // Without this, a help text in which no line matches would pass unchecked.
  EXPECT_GT(checked, 0) << "tx_prom-info's help has changed shape:\n" << InfoHelpText;
}

}  // namespace
