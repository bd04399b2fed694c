/*
 * Copies the ROM image from the EEPROM into memory, writes it to a stream the caller opened, then
 * computes its checksum. The warning judges that checksum afterwards and leaves the file alone.
 */
#include "operations/rom_backup.h"

#include <cerrno>
#include <vector>

#include "host/console_output.h"
#include "operations/operation_file.h"
#include "operations/rom_copy.h"
#include "operations/shared_messages.h"
#include "text/shell_quote.h"

namespace {

// The closing false leaves out the line of byte counts after a short copy.
constexpr RomCopyMessages BackupCopy{"Error: Getting ROM size.\n", "ROM size = %u bytes.\n",
                                     "Error: Cannot allocate memory for ROM image.\n",
                                     "Error: did not copy entire ROM.\n", false};

}  // namespace

bool ReadRomToFile(const Aperture& aperture, const Feedback& feedback, const EepromPart& part,
                   std::FILE* file, const char* name, RomChecksum& checksum) {
  std::vector<std::uint8_t> rom;
  // Declared before the copy so that the early returns below also end with the pins switched off.
  PromPins pins(aperture);
  if (!CopyRomFromEeprom(aperture, feedback, pins, part, BackupCopy, rom)) return false;

  // The block write may only fill the stream's buffer; flushing here makes a
  // full disk show up as a write error instead of a backup that looks saved.
  std::size_t written = std::fwrite(rom.data(), 1, rom.size(), file);
  if (written != rom.size() || std::fflush(file) != 0) {
    // Saved first, because the console write below may change errno before the reason is reported.
    const int error = errno;
    ConsoleWrite(FileWriteFailed);
    ReportFileError("write", name, error);
    return false;
  }
  checksum = RomChecksumOf(rom.data(), static_cast<std::uint32_t>(rom.size()));
  // A false here can come with the file fully written and checksum already set.
  return pins.SwitchOff();
}

void WarnIfBackupWouldNotStart(const RomChecksum& checksum, const char* name) {
  if (checksum.Starts()) return;
  const std::string shown = ShownName(name);
  ConsoleErrorPrintf(
      "the card's ROM as read would not start: %s. The backup holds it as read; tx_prom -k %s "
      "reads the card again and shows whether the read went wrong. Flashed as it is, this "
      "backup would not bring a card back.",
      DescribeChecksumProblem(checksum, shown).c_str(), ShellQuoted(name).c_str());
}
