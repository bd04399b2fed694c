#include "eeprom/card_change.h"

#include <csignal>

#include "adapter/card_access.h"
#include "host/console_output.h"
#include "host/host.h"
#include "host/refresh_timing.h"

namespace {

using namespace refresh_timing;

}  // namespace

bool CardChange::BeginCardChange(const Aperture& aperture) {
  if (changing) return true;
  if (ConsoleOutputFailed()) return false;
  if (!begun) {
    if (!CardStillOurs()) {
      accessLost = true;
      return false;
    }
    const CardAccess access = CheckCardAccess(aperture.RegisterAperture);
    if (access != CardAccess::Answers) {
      ReportCardAccess(access, "so no write reaches the EEPROM; nothing was written");
      accessLost = true;
      return false;
    }
  }
  CardChangeBegins();
  // Whatever the user should have read must have reached them first; from
  // inside the change, so that a job in the background gets it out too.
  ConsoleFlush();
  if (ConsoleOutputFailed()) {
    // A signal that came meanwhile ends the run now, with nothing written.
    if (const int held = CardChangeEnds()) std::raise(held);
    return false;
  }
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
  ReportCardAccessNow(aperture.RegisterAperture, "so no write reaches the EEPROM now");
}

std::uint32_t CardChangeSeconds(const EepromPart& part, std::uint32_t length) {
  std::uint64_t toggles = 0;
  if (part.eraseBeforeWrite) {
    toggles += std::uint64_t{ErasePauses} * ErasePauseToggles +
               std::uint64_t{EraseSeconds} * EraseBeatsPerSecond * EraseBeatToggles;
  }
  // Each byte waits before its first poll; a page is never written before
  // its first wait between polls.
  if (part.writeMode == WriteMode::Pages) {
    toggles += std::uint64_t{length / PageSize} * PagePollToggles;
  } else {
    toggles += std::uint64_t{length} * ByteFirstPollToggles;
  }
  const std::uint64_t ns = toggles * static_cast<std::uint64_t>(RefreshTogglePeriod.count());
  return static_cast<std::uint32_t>((ns + 999'999'999) / 1'000'000'000);
}
