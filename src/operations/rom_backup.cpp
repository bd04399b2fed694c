#include "operations/rom_backup.h"

#include <cerrno>
#include <vector>

#include "host/console_output.h"
#include "operations/operation_file.h"
#include "operations/rom_copy.h"
#include "operations/shared_messages.h"

namespace {

constexpr RomCopyMessages BackupCopy{"Error: Getting ROM size.\n", "ROM size = %u bytes.\n",
                                     "Error: Cannot allocate memory for ROM image.\n",
                                     "Error: did not copy entire ROM.\n", false};

}  // namespace

bool ReadRomToFile(const Aperture& aperture, const Feedback& feedback, const EepromPart& part,
                   std::FILE* file, const char* name) {
  std::vector<std::uint8_t> rom;
  PromPins pins(aperture);
  if (!CopyRomFromEeprom(aperture, feedback, pins, part, BackupCopy, rom)) return false;

  // The block write may only fill the stream's buffer; flushing here makes a
  // full disk show up as a write error instead of a backup that looks saved.
  std::size_t written = std::fwrite(rom.data(), 1, rom.size(), file);
  if (written != rom.size() || std::fflush(file) != 0) {
    const int error = errno;
    ConsoleWrite(FileWriteFailed);
    ReportFileError("write", name, error);
    return false;
  }
  return pins.SwitchOff();
}
