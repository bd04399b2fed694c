// The flash: the checks of the image before anything is written, the
// confirmation, the LED bracket around erase and program, the compare and
// the report, and what to do when a step fails.
#include "operations/flash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/chip_table.h"
#include "adapter/detection.h"
#include "adapter/pci_config.h"
#include "eeprom/erase_protect.h"
#include "host/beep_lengths.h"
#include "host/console_output.h"
#include "host/host.h"
#include "operations/failure_beeps.h"
#include "operations/image_match.h"
#include "operations/operation_file.h"
#include "operations/part_identification.h"
#include "operations/rom_compare.h"
#include "operations/rom_program.h"
#include "operations/rom_report.h"
#include "operations/shared_messages.h"
#include "operations/write_confirmation.h"
#include "romimage/image_check.h"
#include "romimage/image_facts.h"
#include "text/shell_quote.h"

namespace {

// The flash goes on only with an image that can be written back whole: one
// a backup would accept, exactly as long as the ROM it declares, and no
// larger than the part. Nothing has been written to the part yet.
bool ImageFitsForFlash(const LoadedImage& image, const EepromPart& part, const char* name) {
  const ImageCheck check = CheckImageForFlash(image.bytes.data(), image.LoadedImageLength(),
                                              image.cutAtCapacity, part.capacity);
  if (check.problem == ImageProblem::None) return true;
  ConsoleErrorPrintf("%s; nothing was written to the card. %s",
                     DescribeImageProblem(check, ShownName(name)).c_str(),
                     AdviseOnImageProblem(check, name).c_str());
  return false;
}

// A system BIOS will not start a card whose ROM checksum is wrong: the
// flash says so, and goes on only after a typed YES. True when it is right.
bool WarnOnImageChecksum(const LoadedImage& image, const char* name) {
  const RomChecksum checksum = RomChecksumOf(image.bytes.data(), image.LoadedImageLength());
  if (checksum.Starts()) return true;
  ConsoleErrorPrintf(
      "warning: %s; a system BIOS will not start a card whose ROM checksum is wrong.",
      DescribeChecksumProblem(checksum, ShownName(name)).c_str());
  return false;
}

// Before the YES prompt: what is about to be written, and to which card.
// The version and ~CRC32 are the ones the report after the flash prints.
void NameWhatIsWritten(const RunState& run, const LoadedImage& image, const char* name) {
  const ImageFacts facts =
      DescribeImage(image.bytes.data(), image.LoadedImageLength(), image.cutAtCapacity);
  const ChipEntry& chip = SupportedChipTable[run.adapterInfo.chipIndex];
  const PciLocation at = run.adapterInfo.location;
  ConsoleErrorPrintf(
      "about to write %s (BIOS version %s, ~CRC32 %08Xh) to the %s (device %04Xh, subsystem "
      "ID %04Xh) at bus %02Xh, device %02Xh, function %X",
      ShownName(name).c_str(), facts.biosVersion ? facts.biosVersion->c_str() : "unknown",
      facts.crc32.value_or(0), chip.name, chip.deviceId, run.adapterInfo.subsystemId, PciBusOf(at),
      PciDeviceOf(at), PciFunctionOf(at));
}

// Standard input is the image itself (-f /dev/stdin, a pipe): the reply
// cannot come from there.
bool StandardInputIsTheImage(std::FILE* image) {
  struct stat input {};
  struct stat file {};
  return ::fstat(STDIN_FILENO, &input) == 0 && ::fstat(::fileno(image), &file) == 0 &&
         input.st_dev == file.st_dev && input.st_ino == file.st_ino;
}

// After a failure that may have left the part without a whole image: the
// card may not start from it, but the PC still runs, so this is the moment
// to flash a good image: the run's backup, else the image that failed when
// it was sound, so that a retry is worth it.
const char* GoodImage(const RunState& run, const char* name, bool imageSound) {
  const char* backup = run.options.BackupFile;
  return backup != nullptr ? backup : imageSound ? name : nullptr;
}

std::string FlashGoodImageCommand(const RunState& run, const char* name, bool imageSound) {
  const char* good = GoodImage(run, name, imageSound);
  return run.adviceCommand + " -f " + (good != nullptr ? ShellQuoted(good) : "FILE");
}

void AdviseAfterFailedFlash(const RunState& run, const char* name, bool imageSound) {
  if (!run.cardChange.CardWasChanged(run.aperture)) return;
  ConsoleErrorPrintf(
      "the card may not start with what its EEPROM holds now; do not restart or "
      "switch off the PC, and flash %s now: %s",
      GoodImage(run, name, imageSound) != nullptr ? "a good image"
                                                  : "the backup of this card or a known good image",
      FlashGoodImageCommand(run, name, imageSound).c_str());
}

// Where the screen may stay blank with nothing else to show the run is
// alive, the user must know how long to wait.
void WarnOfNoSignsOfLife(const EepromPart& part, const LoadedImage& image) {
  if (ConsoleSignsAvailable()) return;
  ConsoleErrorPrintf(
      "no lock LEDs or tone here; the screen may stay blank for about %u seconds; do not "
      "restart or switch off the PC until tx_prom says it has finished.",
      static_cast<unsigned>(CardChangeSeconds(part, image.LoadedImageLength())));
}

// A step that failed after the confirmation: its line, then whether the card
// itself stopped answering (when it may be why), then what to flash now.
struct FailedStep {
  std::string line;
  bool lineBeforeBeeps = false;  // the miscompare, said as the compare says it
  bool cardMayBeWhy = false;
  Stop stop = ExitEepromFailed;
};

Stop EndFailedFlash(const RunState& run, const char* name, bool imageSound,
                    const FailedStep& step) {
  if (step.lineBeforeBeeps) ConsoleWrite(step.line);
  EepromFailureBeeps(run.feedback);
  if (!step.lineBeforeBeeps) ConsoleWrite(step.line);
  if (step.cardMayBeWhy) ReportLostCardAccess(run.aperture);
  AdviseAfterFailedFlash(run, name, imageSound);
  return step.stop;
}

// The card change could not begin, or a step of it failed, because the card
// itself could no longer be reached.
Stop EndForLostAccess(Feedback& feedback) {
  EepromFailureBeeps(feedback);
  return ExitEepromFailed;
}

// Standard output failed before the card change could begin: the run stops
// with the part untouched.
bool StoppedBeforeCardChange(const RunState& run) {
  return ConsoleOutputFailed() && !run.cardChange.CardWasChanged(run.aperture);
}

// The lock LEDs run as progress from the erase to the end of programming:
// the byte is saved when the bracket opens, after the confirmation, and
// written back once, by Restore or, on any other way out, when it closes.
class LedBracket {
 public:
  explicit LedBracket(Feedback& feedback) : feedback_(feedback) { feedback_.LedProgress(LedSave); }
  ~LedBracket() { Restore(); }
  LedBracket(const LedBracket&) = delete;
  LedBracket& operator=(const LedBracket&) = delete;
  void Restore() {
    if (restored_) return;
    restored_ = true;
    feedback_.LedProgress(LedRestore);
  }

 private:
  Feedback& feedback_;
  bool restored_ = false;
};

// What the steps after the pre-flight share.
struct FlashPlan {
  const char* name = nullptr;
  const EepromPart* part = nullptr;
  bool imageSound = false;  // its checksum would let a system BIOS start the card
};

// Everything before a question is asked: the file opens, the part is
// identified, and the image is read once and judged; nothing is written.
Stop PreflightFlash(RunState& run, OpenFile& file, FlashPlan& plan) {
  Feedback& feedback = run.feedback;
  LoadedImage& image = run.loadedImage;
  plan.name = run.options.FlashFile;
  PrintChipInfo(run.adapterInfo.chipIndex);
  if (!OpenOperationFile(feedback, file, plan.name)) return ExitFileNotOpened;

  // Writing a part the program could not identify would be a guess.
  if (run.EepromDetectOverride) {
    ConsoleWrite("Error: EEPROM override not allowed for write operations.\n");
    return ExitCommandLine;
  }
  if (Stop stop = IdentifyForOperation(run, nullptr, AccessingEepromFailedNoStop, plan.part)) {
    return stop;
  }
  // The image is read once, here: what is judged next is what is programmed.
  // Before anything is written: a file for another board never reaches the
  // part, nor one that could not be written back whole.
  if (!LoadImageForOperation(*plan.part, file.stream, image, plan.name) ||
      !CheckFileMatchesAdapter(feedback, image, run.adapterInfo.chipIndex,
                               run.adapterInfo.subsystemId, run.options.acceptedBoard)) {
    WarnIfNoImage(image, plan.name);
    return ExitWrongAdapter;
  }
  if (!ImageFitsForFlash(image, *plan.part, plan.name)) return ExitImageRefused;
  plan.imageSound = WarnOnImageChecksum(image, plan.name);
  return GoOn;
}

// A bare file name, or an image whose checksum is wrong, asks for YES; a
// declined run ends here with nothing written.
Stop ConfirmFlash(RunState& run, const OpenFile& file, const FlashPlan& plan) {
  if (!run.ForceConfirmation && plan.imageSound) return GoOn;
  NameWhatIsWritten(run, run.loadedImage, plan.name);
  if (ConfirmWrite(StandardInputIsTheImage(file.stream))) return GoOn;
  if (!plan.imageSound) {
    ConsoleErrorPrintf(
        "%s was not flashed: a system BIOS would not start the card with its checksum; "
        "nothing was written. Use an image whose checksum is right, or type YES to flash it "
        "anyway.",
        ShownName(plan.name).c_str());
    return ExitImageRefused;
  }
  ConsoleError("not confirmed (type YES in capitals to flash); nothing was written");
  return ExitSuccess;  // declined: nothing more runs
}

// The erase and the programming, inside the card change and the LED
// bracket; the LEDs are back before a failure's beeps and line, and right
// after "Flash Update Successful.".
Stop EraseAndProgram(RunState& run, const FlashPlan& plan) {
  Feedback& feedback = run.feedback;
  const EepromPart& part = *plan.part;
  WarnOfNoSignsOfLife(part, run.loadedImage);
  // What the host says should the run be cut off from outside meanwhile.
  NoteCardChangeCommands(FlashGoodImageCommand(run, plan.name, plan.imageSound),
                         run.adviceCommand + " -k " + ShellQuoted(plan.name));
  LedBracket leds(feedback);
  if (!SoftwareEraseRom(run.aperture, feedback, run.cardChange, part)) {
    leds.Restore();
    if (StoppedBeforeCardChange(run)) return ExitConsoleFailed;
    if (run.cardChange.AccessLost()) return EndForLostAccess(feedback);
    run.cardChange.EndCardChange();
    return EndFailedFlash(run, plan.name, plan.imageSound,
                          {.line = "\nEEPROM erase Failed.\n", .cardMayBeWhy = true});
  }
  // Parts that need no erase change from their first programming write on.
  if (!run.cardChange.BeginCardChange(run.aperture)) {
    leds.Restore();
    if (run.cardChange.AccessLost()) return EndForLostAccess(feedback);
    return ExitConsoleFailed;
  }
  feedback.PrintProgress("Writing Flash with file %s.\n", plan.name);
  const bool programmed = ProgramRomFromFile(run.aperture, feedback, part, run.loadedImage);
  const int heldSignal = run.cardChange.EndCardChange();
  if (!programmed) {
    leds.Restore();
    return EndFailedFlash(
        run, plan.name, plan.imageSound,
        {.line = "\nFlash Update Failed.\n", .cardMayBeWhy = true, .stop = ExitProgrammingFailed});
  }
  feedback.PrintProgress("\nFlash Update Successful.\n");
  leds.Restore();
  // A signal that came while the part was changing ends the run now, with
  // the new image whole in the part.
  if (heldSignal != 0) {
    ConsoleErrorPrintf(
        "stopped by signal %d after programming: the EEPROM holds the new image "
        "whole, not yet compared; check it with: %s -k %s",
        heldSignal, run.adviceCommand.c_str(), ShellQuoted(plan.name).c_str());
    return 128 + heldSignal;
  }
  return GoOn;
}

// The whole ROM against the file's bytes as they were read, which a pipe
// could not give again.
Stop CompareFlashedRom(RunState& run, const FlashPlan& plan) {
  const LoadedImage& image = run.loadedImage;
  run.feedback.PrintProgress("Comparing entire ROM.\n");
  std::int32_t miscompareOffset = -1;
  if (!CompareRomWithFile(run.aperture, run.feedback, *plan.part, image.bytes.data(),
                          image.LoadedImageLength(), miscompareOffset)) {
    return EndFailedFlash(run, plan.name, plan.imageSound, {.line = ComparingWithFileFailed});
  }
  if (miscompareOffset != -1) {
    return EndFailedFlash(run, plan.name, plan.imageSound,
                          {.line = MiscompareLine(miscompareOffset),
                           .lineBeforeBeeps = true,
                           .stop = ExitMiscompare});
  }
  run.feedback.PrintProgress("Compared EEPROM with %s successfully, no miscompares.\n", plan.name);
  return GoOn;
}

Stop ReportFlashedRom(RunState& run, const FlashPlan& plan) {
  run.feedback.PrintProgress("Getting ROM version and ~CRC32.\n");
  if (ReportRomVersionAndCrc(run.aperture, run.feedback, *plan.part)) return GoOn;
  EepromFailureBeeps(run.feedback);
  return ExitEepromFailed;
}

}  // namespace

// Pre-flight, confirm, erase, program, compare, report, close, beep.
Stop RunFlash(RunState& run) {
  OpenFile file;
  FlashPlan plan;
  if (Stop stop = PreflightFlash(run, file, plan)) return stop;
  if (Stop stop = ConfirmFlash(run, file, plan)) return stop;
  if (Stop stop = EraseAndProgram(run, plan)) return stop;
  if (Stop stop = CompareFlashedRom(run, plan)) return stop;
  if (Stop stop = ReportFlashedRom(run, plan)) return stop;
  if (Stop stop = CloseReadFile(run.feedback, file, plan.name)) return stop;
  run.feedback.CompletionBeep(beep_lengths::CompletionBeepMs);
  return GoOn;
}
