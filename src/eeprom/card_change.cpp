#include "eeprom/card_change.h"

#include "host/console_output.h"
#include "host/host.h"
#include "host/refresh_timing.h"

namespace {

using namespace refresh_timing;

constexpr std::uint32_t PageSize = 128;

// What reaches the card when its memory decoding is off, and who switches it
// off: the kernel's VGA arbiter, for another VGA client. Taking the
// arbiter's lock instead would move the legacy VGA resources away from the
// card that shows the console.
constexpr char DecodingOffAdvice[] =
    "Another VGA client (a display server on the other card) can make the kernel switch it off: "
    "run tx_prom from a text console with no display server running.";

void ReportAccess(CardAccess access, const char* outcome) {
  if (access == CardAccess::DecodingOff) {
    ConsoleErrorPrintf(
        "the card's memory decoding is off (the memory-space bit of its PCI command register is "
        "clear), so no write reaches the EEPROM%s. %s",
        outcome, DecodingOffAdvice);
  } else {
    ConsoleErrorPrintf(
        "the chip does not answer (its register 0 reads FFFFFFFFh), so no write reaches the "
        "EEPROM%s. Restart the PC and run tx_prom before anything else uses the card.",
        outcome);
  }
}

}  // namespace

bool CardChange::BeginCardChange(const Aperture& aperture) {
  if (changing) return true;
  // Whatever the user should have read must have reached them first.
  ConsoleFlush();
  if (ConsoleOutputFailed()) return false;
  if (!begun) {
    const CardAccess access = CheckCardAccess(aperture.RegisterAperture);
    if (access != CardAccess::Answers) {
      ReportAccess(access, "; nothing was written");
      accessLost = true;
      return false;
    }
  }
  CardChangeBegins();
  changing = true;
  if (!begun) writesBeforeChange = aperture.PromWritesSent();
  begun = true;
  return true;
}

int CardChange::EndCardChange() {
  if (!changing) return 0;
  changing = false;
  return CardChangeEnds();
}

bool CardChange::CardWasChanged(const Aperture& aperture) const {
  return begun && aperture.PromWritesSent() != writesBeforeChange;
}

void ReportLostCardAccess(const Aperture& aperture) {
  const CardAccess access = CheckCardAccess(aperture.RegisterAperture);
  if (access != CardAccess::Answers) ReportAccess(access, " now");
}

std::uint32_t CardChangeSeconds(const EepromPart& part, std::uint32_t length) {
  std::uint64_t toggles = 0;
  if (part.eraseBeforeWrite) {
    toggles += std::uint64_t{ErasePauses} * ErasePauseToggles +
               std::uint64_t{EraseSeconds} * EraseBeatsPerSecond * EraseBeatToggles;
  }
  // Each byte waits before its first poll; a page is never written before
  // its first wait between polls.
  if (part.writeUnit == PageSize) {
    toggles += std::uint64_t{length / PageSize} * PagePollToggles;
  } else {
    toggles += std::uint64_t{length} * ByteFirstPollToggles;
  }
  const std::uint64_t ns = toggles * static_cast<std::uint64_t>(RefreshTogglePeriod.count());
  return static_cast<std::uint32_t>((ns + 999'999'999) / 1'000'000'000);
}
