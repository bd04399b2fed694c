// The display adapters as tx_prom-info --cards reads them from sysfs, as a
// user who may read all of configuration space or only its first 64 bytes.
#include "platform/linux/display_functions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fake_sysfs.h"

namespace {

void Truncate(const std::filesystem::path& file, std::uintmax_t size) {
  std::filesystem::resize_file(file, size);
}

TEST(DisplayFunctions, ListsDisplayClassFunctionsWithTheirIdsBusAndDriver) {
  FakeSysfs tree;
  FakeFunctionSpec agp;
  agp.name = "0000:01:00.0";
  agp.deviceId = 0x0150;
  agp.subsystemVendorId = 0x107D;
  agp.subsystemId = 0x2801;
  const std::filesystem::path agpPath = tree.Add(agp);
  std::filesystem::create_directories(tree.Root() / "bus/pci/drivers/nouveau");
  std::filesystem::create_directory_symlink(tree.Root() / "bus/pci/drivers/nouveau",
                                            agpPath / "driver");
  FakeFunctionSpec pci;
  pci.name = "0000:02:00.0";
  pci.vendorId = 0x1234;
  pci.deviceId = 0x1111;
  pci.agp = false;
  tree.Add(pci);
  FakeFunctionSpec other = pci;  // not a display adapter
  other.name = "0000:03:00.0";
  const std::filesystem::path otherPath = tree.Add(other);
  std::vector<std::uint8_t> config = BuildConfigSpace(other);
  config[0x0B] = 0x02;  // a network controller
  std::ofstream(otherPath / "config", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(config.data()), static_cast<long>(config.size()));

  const std::vector<DisplayFunction> found = ListDisplayFunctions();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].location, 0x0100);
  EXPECT_EQ(found[0].vendorId, 0x10DE);
  EXPECT_EQ(found[0].deviceId, 0x0150);
  EXPECT_EQ(found[0].subsystemVendorId, 0x107D);
  EXPECT_EQ(found[0].subsystemId, 0x2801);
  EXPECT_EQ(found[0].bus, BusKind::Agp);
  EXPECT_EQ(found[0].driver, "nouveau");
  EXPECT_EQ(found[1].location, 0x0200);
  EXPECT_EQ(found[1].bus, BusKind::Pci);
  EXPECT_EQ(found[1].driver, "");
}

// A user who is not root reads 64 bytes: the AGP capability at 60h lies
// beyond them, but a card without a capability list is PCI all the same.
TEST(DisplayFunctions, ACapabilityListBeyondWhatCanBeReadIsUnknown) {
  FakeSysfs tree;
  FakeFunctionSpec agp;
  agp.name = "0000:01:00.0";
  Truncate(tree.Add(agp) / "config", 64);
  FakeFunctionSpec pci = agp;
  pci.name = "0000:02:00.0";
  pci.agp = false;
  Truncate(tree.Add(pci) / "config", 64);

  const std::vector<DisplayFunction> found = ListDisplayFunctions();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].bus, BusKind::UnknownNeedsRoot);
  EXPECT_EQ(found[1].bus, BusKind::Pci);
}

// --cards names the card the consoles are drawn on, and the kernel word
// that keeps its driver off, as the flash does.
TEST(DisplayFunctions, SayWhichDrawsTheConsoleAndWhatKeepsItsDriverOff) {
  FakeSysfs tree;
  FakeFunctionSpec boot;
  boot.name = "0000:01:00.0";
  tree.Add(boot);
  tree.BindDriver(boot.name, "nouveau", DriverKind::Drm);
  tree.SetBootVga(boot.name, true);
  FakeFunctionSpec framebuffer = boot;
  framebuffer.name = "0000:02:00.0";
  tree.Add(framebuffer);
  tree.BindDriver(framebuffer.name, "rivafb");
  tree.SetBootVga(framebuffer.name, false);
  tree.AddFramebuffer(framebuffer.name, true);
  FakeFunctionSpec other = boot;
  other.name = "0000:03:00.0";
  tree.Add(other);
  tree.BindDriver(other.name, "fbbuiltin", DriverKind::FramebufferBuiltIn);

  const std::vector<DisplayFunction> found = ListDisplayFunctions();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_TRUE(found[0].drawsConsole);
  EXPECT_EQ(found[0].kernelWord, "nomodeset");
  EXPECT_TRUE(found[1].drawsConsole);
  EXPECT_EQ(found[1].kernelWord, "modprobe.blacklist=rivafb");
  EXPECT_FALSE(found[2].drawsConsole);
  EXPECT_EQ(found[2].kernelWord, "video=fbbuiltin:off");
}

TEST(DisplayFunctions, NoneInAnEmptyTree) {
  FakeSysfs tree;
  EXPECT_TRUE(ListDisplayFunctions().empty());
}

}  // namespace
