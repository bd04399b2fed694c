// The whole program against each part model: a flash of a fresh image must
// go through on every part the program knows, with the part's own timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/image_builder.h"
#include "platform/sim/part_facts.h"
#include "support/program_run.h"

namespace sim_test {
namespace {

std::vector<std::string> AllPartNames() {
  std::vector<std::string> names;
  sim::PartFactsTable table = sim::AllPartFacts();
  for (std::size_t i = 0; i < table.count; ++i) names.push_back(table.rows[i].name);
  return names;
}

class FlashOnPart : public ProgramRun, public ::testing::WithParamInterface<std::string> {};

TEST_P(FlashOnPart, AFreshImageIsProgrammedAndVerified) {
  const sim::PartFacts* facts = sim::FindPartFacts(GetParam());
  ASSERT_NE(facts, nullptr);
  sim::AdapterSpec fields;
  fields.eeprom = GetParam();
  fields.rom = std::vector<std::uint8_t>(facts->capacity, 0x00);  // an old image of all zero bits
  sim::Adapter& card = AddAdapter(fields);

  sim::ImageSpec image;
  image.bmp->biosVersion = 0x03050099;
  std::vector<std::uint8_t> bytes = sim::BuildImage(image);
  std::string path = TempPath("new.rom");
  WriteFileBytes(path, bytes);

  EXPECT_EQ(Run({"-s1", "-f", path}), 0) << output;
  const std::vector<std::uint8_t>& cells = sim::EepromContents(card);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), cells.begin()));
  EXPECT_FALSE(sim::PromPinsEnabled(card));
  EXPECT_FALSE(machine.speakerSounding);
  // A page part that needs no erase only could take the image because an
  // EEPROM replaces its bytes; a flash part only because it was erased.
  if (facts->family == sim::PartFamily::ByteProgramFlash) {
    EXPECT_GE(machine.nowNs, facts->chipEraseNs);
  }
}

INSTANTIATE_TEST_SUITE_P(AllParts, FlashOnPart, ::testing::ValuesIn(AllPartNames()),
                         [](const auto& test) {
                           std::string name;
                           for (char c : test.param)
                             name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
                           return name;
                         });

// Write protection switched on and off through the program, on a part that
// has it.
TEST_F(ProgramRun, ProtectionOnAndOffThroughTheProgram) {
  sim::AdapterSpec fields;
  fields.eeprom = "29EE010";
  sim::Adapter& card = AddAdapter(fields);
  std::vector<std::uint8_t> before = sim::EepromContents(card);
  ASSERT_FALSE(sim::SdpEnabled(card));
  EXPECT_EQ(Run({"-w"}), 0) << output;
  EXPECT_TRUE(sim::SdpEnabled(card));
  EXPECT_EQ(Run({"-r"}), 0) << output;
  EXPECT_FALSE(sim::SdpEnabled(card));
  EXPECT_EQ(sim::EepromContents(card), before);
}

}  // namespace
}  // namespace sim_test
