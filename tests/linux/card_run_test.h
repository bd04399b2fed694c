// The fixture of whole runs against the simulated card that check what
// reached it: a page part holding the old image, the new image beside it,
// and the card's configuration space as it was before the run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "card_images.h"
#include "platform/linux/linux_host.h"
#include "simulated_card.h"

namespace card_runs {

constexpr const char* Part = "W29EE512";  // a page part, erased first
// Window writes of each step of a flash of that part.
constexpr std::uint64_t IdentificationWrites = 6;
constexpr std::uint64_t EraseWrites = 6;
constexpr std::uint64_t PageWrites = 3 + 128;
constexpr const char* Card = SimulatedCard::Name;

class CardRunTest : public ::testing::Test {
 protected:
  explicit CardRunTest(const std::string& upstream = "")
      : card(Part, card_images::OldImage(), upstream) {
    card_images::WriteImage(card.Path("new.rom"), card_images::NewImage());
    configBefore = card.tree.Config(Card);
  }
  ~CardRunTest() override { UseKernelRefusals(nullptr); }

  std::string NewFile() const { return card.Path("new.rom"); }
  std::string DriverFile(const char* driver, const char* file) const {
    return card.tree.Root().string() + "/bus/pci/drivers/" + driver + "/" + file;
  }
  // Nothing reached the card: no window write, the configuration as it was.
  void ExpectUntouched(const CardRunResult& run) const {
    EXPECT_EQ(run.windowWrites, 0u);
    EXPECT_EQ(card.tree.Config(Card), configBefore) << "the configuration space was written";
    EXPECT_TRUE(card_images::Begins(run.part, card_images::OldImage())) << "the part changed";
  }

  SimulatedCard card;
  std::vector<std::uint8_t> configBefore;
};

}  // namespace card_runs
