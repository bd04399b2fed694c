// The fault matrix: every way a run can fail, each caused on the bench by
// the fault behind it and run as the whole program. Each row checks the exit
// code, the failing step's messages, the beeps, and what must hold however
// the run ended: the PROM pins off, the speaker silent, the keyboard flag
// byte as it was, no reboot after a failure, and the EEPROM untouched by
// every refusal that comes before the erase.
//
// Pins that stop switching in the middle of a run (flaky contacts) are
// armed through the bench's own fault fields: at the n-th write that switches
// the pins off, "stuck off" makes the next switch-on fail and "stuck on"
// makes that very switch-off fail. That reaches every failure of the pins
// after identification, and the short copies that follow a failed switch-off.
//
// Failures no bench fault can cause, and so not in the table:
// - heap exhaustion in the backup, the compare and the report: the bench
//   cannot make an allocation fail;
// - a flash or compare file that cannot be closed: it is only read;
// - a backup file that cannot be closed: the backup flushes after its write,
//   so a full disk shows as the write error (row backup_file_write_error);
// - the row of no part reaching the erase, protection or identity check:
//   identification stops the run before any of them;
// - the "Overridden" row reaching programming (0 bytes per page): the flash
//   refuses the override before identification;
// - the programming's 128-byte boundary and a compare that finds no image
//   after a flash: the check before the erase refuses every file whose
//   length is not the ROM size it declares, or that is no image;
// - the report's last switch-off failing: the copy before it has already
//   switched the pins off, so pins that stick on fail that copy first (row
//   flash_report_short_copy);
// - a report of an EEPROM without a valid image after a flash: the compare
//   before it validates the same bytes and fails first.
//
// Every row also says exactly which lines reach standard error: the reasons
// of the refusals before a flash, and the advice after a flash that failed
// once the part was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/image_builder.h"
#include "platform/sim/machine.h"
#include "support/device_nodes.h"
#include "support/expected_output.h"
#include "support/program_run.h"
#include "support/text_checks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// FailsAsItShould puts this byte into the machine before the run and expects exactly it
// afterwards. 0xB3 is 1011 0011, with bits both set and clear, so a program that zeroes the byte
// and one that leaves an extra bit on are both caught.
constexpr std::uint8_t KeyboardFlagsAtStart = 0xB3;  // Insert, Caps, Scroll, held keys
// The test checks every recorded tone against this pitch; rows therefore list lengths only.
constexpr std::uint32_t ToneHertz = 4000;

const std::string& UsageHead = expected::UsageHead;
const std::string& CycleFailed = expected::ProgrammingCycleFailed;
const std::string& FlashFailed = expected::FlashUpdateFailed;
// The name in it goes through Expand, so it matches only in rows that pass the file as "@new.rom";
// a row that passes "%new.rom" would print another path. It ends in one newline and so counts as
// one entry of errorLines.
const char* const FlashAgain =
    "tx_prom: the card may not start with what its EEPROM holds now; do not restart or switch "
    "off the PC, and flash a good image now: tx_prom -f @new.rom\n";
// Joins a reason to the advice that follows it, so it begins with a semicolon and ends with a
// space. Being a plain pointer, it can only be added to an expression that already holds a
// std::string, which is why the rows start theirs with one.
const char* const NothingWritten = "; nothing was written to the card. ";
// After the refusal of another board's image: where the way past it is.
const char* const AcceptBoardHint =
    "tx_prom: if this image is meant for this card (a damaged EEPROM, or a board of the same "
    "chip), see --accept-board in tx_prom(1); a board's memory and outputs may differ and the "
    "card may not start\n";
// The line before the YES prompt of a bare name.
const char* const AboutToWriteNewRom =
    "tx_prom: about to write %new.rom (BIOS version 04.00.00.01.07, ~CRC32 5A8AB6D4h) to the "
    "GeForce2 MX (device 0110h, subsystem ID 0000h) at bus 01h, device 00h, function 0\n";
const std::string& NoSignature = expected::NoRomSignature;

// The image the bench's default card holds, and one that belongs to the same
// card but differs from it, so that any write shows.
Bytes SampleImage() { return sim::BuildSampleImage(0x0110, 0x10DE, 0x0000); }

// Starts from the builder's defaults, which already hold a BMP structure, and changes only the
// version. 0x04000001 and 0x07 are what the program prints as 04.00.00.01.07. The ~CRC32 in
// AboutToWriteNewRom is that of the image built from these fields, so changing one here means
// changing that text too.
sim::ImageSpec NewImageSpec() {
  sim::ImageSpec fields;
  fields.bmp->biosVersion = 0x04000001;
  fields.bmp->fifthVersionByte = 0x07;
  return fields;
}

// 65536 bytes long, with a header that declares the same 65536. The length checks in
// CardSafetyRows count on this: one byte fewer is reported as 65535 against 65536.
Bytes NewImage() { return sim::BuildImage(NewImageSpec()); }

// Declared ahead because the two types need each other: a row holds a function that takes the
// fixture, and the fixture takes Row as its parameter type.
class FaultMatrix;
using Setup = void (*)(FaultMatrix&);

// One run and all that is expected of it. A row starts with Case, and the methods below add to it.
// What a row leaves out is still checked: no errorLines means standard error stays empty, no
// toneMs means the speaker is never used, and neither Unchanged nor Untouched means the first
// card's EEPROM must have been written.
struct Row {
  // Also becomes the last part of the test's name, so it must be unique over all groups and use
  // only letters, digits and underscores. The pointer is kept as it is and not copied, which suits
  // the string literals the rows pass.
  const char* name;
  // A plain function pointer, which cannot carry captured values. A bench that needs a value or a
  // change of its own gets it as a template argument instead, as ConfigReadFails<0x2C> does.
  Setup setup;
  // "@name" is a file of the test's own directory given by its full path,
  // "%name" the same file relative to the working directory (a bare
  // argument cannot start with '/'); messages name files the same way.
  std::vector<std::string> arguments;
  // Compared with what Run returns. The rows that ask for help or give no arguments expect -1
  // here, apart from the codes 0 to 10 of the other rows.
  int exitCode;
  std::vector<std::string> messages;    // in this order
  // An entry may be just a part of its line, as in flash_no_pci_data, but there must be one entry
  // for each line printed: the test compares the number of newlines on standard error with the
  // number of entries.
  std::vector<std::string> errorLines;  // standard error, in this order; none if empty
  std::vector<std::uint32_t> toneMs;    // every tone, in order
  // False does not mean "do not care". With a card on the bench, the test then demands that the
  // first card's EEPROM differs from what it held before, so a row that writes nothing must set
  // this.
  bool eepromUnchanged = false;
  // Stricter than eepromUnchanged: the counters of configuration reads and of reads and writes
  // through the card's window must all be zero. It fits runs that end while the command line is
  // still being judged.
  bool adapterUntouched = false;  // not a configuration read
  std::vector<std::string> absent;
  // For messages that a retry could repeat: messages alone would accept a second copy, as it only
  // looks for each text after the one before.
  std::vector<std::pair<std::string, int>> times;  // messages printed exactly n times
  std::string ending;                              // what the output ends with
  bool pinsStayOn = false;                         // the fault holds them on
  std::uint32_t pinsStickAtDisable = 0;            // arms a pins fault mid-run (0: never)
  bool pinsStickOn = false;
  // The default is the largest value the type holds, so output is not cut in rows that leave it
  // alone.
  std::size_t outputLimit = std::string::npos;  // standard output fails past it
  // Each file named here must be written by the row's setup, and with at least one byte: the test
  // reads it before the run and rejects an empty one.
  std::vector<std::string> filesKept;           // hold after the run what they held before
  std::vector<std::string> filesAbsent;         // do not exist after the run

  // Like the methods after it, this copies the row, changes the copy and returns it, so a chain
  // can run on the temporary from Case and no row is changed behind another's back. Says, Errs,
  // Tones and Lacks replace their whole list, and a second call would drop the first one's
  // entries; Keeps, NoFile and Times add one entry at a call.
  Row Says(std::vector<std::string> m) const {
    Row r = *this;
    r.messages = std::move(m);
    return r;
  }
  Row Errs(std::vector<std::string> e) const {
    Row r = *this;
    r.errorLines = std::move(e);
    return r;
  }
  Row Keeps(std::string f) const {
    Row r = *this;
    r.filesKept.push_back(std::move(f));
    return r;
  }
  Row NoFile(std::string f) const {
    Row r = *this;
    r.filesAbsent.push_back(std::move(f));
    return r;
  }
  Row OutputFailsAfter(std::size_t bytes) const {
    Row r = *this;
    r.outputLimit = bytes;
    return r;
  }
  Row Tones(std::vector<std::uint32_t> t) const {
    Row r = *this;
    r.toneMs = std::move(t);
    return r;
  }
  Row Unchanged() const {
    Row r = *this;
    r.eepromUnchanged = true;
    return r;
  }
  // Sets both flags because the test reads them separately. With adapterUntouched alone, the row
  // would still be asked to have written the EEPROM, which contradicts a card that was never
  // accessed.
  Row Untouched() const {
    Row r = *this;
    r.adapterUntouched = true;
    r.eepromUnchanged = true;
    return r;
  }
  Row Lacks(std::vector<std::string> a) const {
    Row r = *this;
    r.absent = std::move(a);
    return r;
  }
  Row Times(std::string m, int n) const {
    Row r = *this;
    r.times.emplace_back(std::move(m), n);
    return r;
  }
  Row EndsWith(std::string e) const {
    Row r = *this;
    r.ending = std::move(e);
    return r;
  }
  // For a fault that holds the pins on from the start. PinsStickOnAt sets the same flag itself, so
  // rows that use it need not call this as well.
  Row PinsStayOn() const {
    Row r = *this;
    r.pinsStayOn = true;
    return r;
  }
  // The count begins with the program's first switch-off, not with the operation under test. In
  // protect_pins_fail the value is 1: identification switches the pins on and off once, and the
  // protection's own switch-on is then the one that fails. The pins are off at that moment, so
  // pinsStayOn keeps its false.
  Row PinsStickOffAfter(int disable) const {
    Row r = *this;
    r.pinsStickAtDisable = disable;
    return r;
  }
  // Counts like PinsStickOffAfter, but the numbered switch-off itself fails. In
  // protect_pins_stay_on the value is 2: the first ends identification, the second ends the
  // protection sequence. The pins cannot go off again after that, so the row must also expect them
  // on at the end.
  Row PinsStickOnAt(int disable) const {
    Row r = *this;
    r.pinsStickAtDisable = disable;
    r.pinsStickOn = true;
    r.pinsStayOn = true;
    return r;
  }
};

// GoogleTest finds this by the argument's type when it prints a parameter. Without it a failing
// row would be shown as the raw bytes of the struct instead of by its name.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Takes the four things no row can do without; the empty braces set the rest to the defaults in
// Row. A row made of Case alone already claims a silent speaker, an empty standard error and a
// written EEPROM.
Row Case(const char* name, Setup setup, std::vector<std::string> arguments, int exitCode) {
  Row row{};
  row.name = name;
  row.setup = setup;
  row.arguments = std::move(arguments);
  row.exitCode = exitCode;
  return row;
}

// Round brackets matter here: Beeps(3) is three tones of 10 ms, while braces would make a list of
// the two numbers 3 and 10. In the tables three beeps go with exit code 4 and with a backup file
// that cannot be opened, two with most later failures, and one with a flash that succeeds.
std::vector<std::uint32_t> Beeps(int count) { return std::vector<std::uint32_t>(count, 10); }

// The erase's beeps: 60 ms at its start, 5 ms at each of its ten dots.
std::vector<std::uint32_t> EraseThen(std::vector<std::uint32_t> after) {
  // EraseThen(Beeps(2)) gives thirteen tones: 60, ten times 5, then 10 and 10. An erase that stops
  // before its dots does not fit this, so flash_erase_pins_fail writes out 60, 10, 10 by hand.
  std::vector<std::uint32_t> tones{60};
  tones.insert(tones.end(), 10, 5);
  tones.insert(tones.end(), after.begin(), after.end());
  return tones;
}

// Ties a bench to a row: ProgramRun brings the machine, the temporary directory and the run of the
// program, and WithParamInterface adds the row without bringing in a second test base class.
// Everything here is public, machine included, because the setups are free functions and not
// members.
class FaultMatrix : public ProgramRun, public ::testing::WithParamInterface<Row> {
 public:
  using ProgramRun::machine;

  // Called without fields this gives the card most rows assume: a GeForce2 MX, device 0110h,
  // subsystem 0000h, on bus 1. Its part is programmed byte by byte and has no software write
  // protection, as protect_byte_mode_part relies on.
  sim::Adapter& Card(const sim::AdapterSpec& fields = {}) { return AddAdapter(fields); }
  // The part is named by its two ID bytes in hexadecimal, so "12:34" is what the program prints as
  // (12,34); "none" leaves the socket empty. No rom and an empty rom are different things:
  // BlankEeprom passes an empty one to get a part without any image.
  sim::Adapter& CardWith(const std::string& part, std::optional<Bytes> rom = std::nullopt) {
    sim::AdapterSpec fields;
    fields.eeprom = part;
    fields.rom = std::move(rom);
    return AddAdapter(fields);
  }
  // The name is the one a row writes after @ or %. Flash and compare open their file before they
  // look at the EEPROM, so a setup must create it even where the fault under test comes later;
  // otherwise the row would end with exit code 3.
  void File(const std::string& name, const Bytes& bytes) { WriteFileBytes(TempPath(name), bytes); }
  // A device node of the test's own at that name, for the device of /dev.
  bool Device(const std::string& name, const std::string& system) {
    // TestDeviceNode reports failure by an empty path. The caller gets a bool and can fail the
    // row, which would otherwise go on with no device there.
    return !TestDeviceNode(TempPath(name), system).empty();
  }

  // Turns every @name and %name of a text into a path. Arguments and expected messages both pass
  // through here, so they agree on how a file is written. A name runs over letters, digits, '.',
  // '/' and '-'; an underscore ends it, so test files must not have one. Any @ or % is taken as
  // the start of a name, and there is no way to write either one literally.
  std::string Expand(const std::string& text) const {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '@' && text[i] != '%') {
        result.push_back(text[i]);
        continue;
      }
      std::size_t end = i + 1;
      // isalnum is undefined for negative values, and a char may be negative, hence the cast.
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                   text[end] == '.' || text[end] == '/' || text[end] == '-')) {
        ++end;
      }
      // A name's full stop before a line end belongs to the message.
      if (end > i + 1 && text[end - 1] == '.' && (end == text.size() || text[end] == '\n')) --end;
      // In "Cannot open file: @x.rom.\n" the scan takes "x.rom." and the line above gives the last
      // full stop back, so the path is built from "x.rom" and the stop is copied on the next turn.
      // In "@a.rom/.\n" the same step leaves "a.rom/", with the slash the row is about.
      std::string path = TempPath(text.substr(i + 1, end - i - 1));
      result += text[i] == '@' ? path : std::filesystem::relative(path).string();
      // The loop adds one, which lands on the first character after the name. With "@x.rom" at the
      // start of a text, end is 6, i becomes 5 and the next turn begins at 6.
      i = end - 1;
    }
    return result;
  }
};

// ---- benches ----

void DefaultCard(FaultMatrix& m) { m.Card(); }
// The default card, and a full device of the test's own at @full.
void CardAndFullDevice(FaultMatrix& m) {
  m.Card();
  // Every write to this device fails with "No space left on device", which is how a row gets a
  // write error without filling a disk. ADD_FAILURE marks the row as failed but does not stop it,
  // so further messages may follow the real cause.
  if (!m.Device("full", "/dev/full")) ADD_FAILURE() << "no /dev/full";
}
// Leaves machine.adapters empty. The test's loops over the adapters then do nothing and no written
// EEPROM is demanded, so these rows need no Unchanged.
void NoCard(FaultMatrix&) {}
void UnsupportedChipOnly(FaultMatrix& m) {
  sim::AdapterSpec fields;
  fields.deviceId = 0x002A;  // listed, not supported
  m.Card(fields);
}
// The card added second is listed first: agp_capability_read_fails expects <0> for the TNT on bus
// 2 and <1> for the GeForce2 MX on bus 1. Both EEPROMs are compared after the run, whichever card
// is chosen.
void TwoCards(FaultMatrix& m) {
  m.Card();
  sim::AdapterSpec second;
  second.deviceId = 0x0020;
  second.bus = 2;
  m.Card(second);
}
// 27 is the Esc key, given as the only answer to the choice of card.
void TwoCardsEscape(FaultMatrix& m) {
  TwoCards(m);
  m.machine.keys = {27};
}
// Offset 34h is the PCI capabilities pointer, where the search for AGP starts. The fault hits both
// cards, so the menu shows the error text inside each entry. Key '0' then picks the TNT, which
// shows that the run goes on.
void TwoCardsAgpReadFails(FaultMatrix& m) {
  TwoCards(m);
  m.machine.keys = {'0'};
  m.machine.faults.configReadFails = 0x34;
}
// Makes one function for each offset, so that each can serve as a Setup. The offset chooses the
// message: 2Ch, 04h and 10h fail the lower word of a register and give "lsw", while 2Eh, 06h and
// 12h fail the upper word and give "msw".
template <std::uint16_t Offset>
void ConfigReadFails(FaultMatrix& m) {
  m.Card();
  m.machine.faults.configReadFails = Offset;
}
void MapFails(FaultMatrix& m) {
  m.Card();
  m.machine.faults.mapFails = true;
}
// An ID that is in no table. Both files are sound images for this card, so flash and compare pass
// their file checks and get as far as identification, where the run ends with exit code 5.
void UnknownPart(FaultMatrix& m) {
  m.CardWith("12:34");
  m.File("a.rom", SampleImage());
  m.File("new.rom", NewImage());
}
// Here the pins never switch on, from the first attempt. The faults that begin in the middle of a
// run are armed by the row itself, through PinsStickOffAfter and PinsStickOnAt.
void PinsStuckOff(FaultMatrix& m) {
  m.Card();
  m.machine.faults.pinsStuckOff = true;
  m.File("a.rom", SampleImage());
  m.File("new.rom", NewImage());
}
void PinsStuckOn(FaultMatrix& m) {
  m.Card();
  m.machine.faults.pinsStuckOn = true;
}
void RefreshStuck(FaultMatrix& m) {
  m.Card();
  m.machine.faults.refreshStuck = true;
}
// A part that ignores commands does not answer the one for its ID either, so the row that uses
// this passes -o1 to get past identification.
void PartIgnoresCommands(FaultMatrix& m) {
  m.CardWith("BF:5D");
  m.machine.faults.ignoreCommands = true;
}
// The change is made to the specification before the image is built, and the result is what the
// card already holds when the run starts. Mutate is a lambda without captures, passed as a
// template argument. The file a.rom stays the intact sample, so a compare fails on the EEPROM and
// not on the file.
template <auto Mutate>
void EepromHolds(FaultMatrix& m) {
  sim::ImageSpec fields;
  Mutate(fields);
  m.CardWith("BF:5D", sim::BuildImage(fields));
  m.File("a.rom", SampleImage());
}
void BlankEeprom(FaultMatrix& m) { m.CardWith("BF:5D", Bytes{}); }
void PagePart(FaultMatrix& m) { m.CardWith("BF:5D"); }
void BlankEepromAndBackup(FaultMatrix& m) {
  BlankEeprom(m);
  m.File("x.rom", SampleImage());
}
void EmptySocketAndBackup(FaultMatrix& m) {
  m.CardWith("none");
  m.File("x.rom", SampleImage());
}
// The shared stock of files for flash and compare on the default card. Each one is wrong in one
// way only, so that a row fails at the check it names and not at an earlier one.
void WithFiles(FaultMatrix& m) {
  m.Card();
  m.File("a.rom", SampleImage());
  m.File("new.rom", NewImage());
  m.File("e.rom", {});
  // Starts from the new image's fields, so device 0150h against the card's 0110h is the only
  // mismatch. The board image below does the same with subsystem 1234h against 0000h.
  sim::ImageSpec other = NewImageSpec();
  other.deviceId = 0x0150;
  m.File("chip.rom", sim::BuildImage(other));
  sim::ImageSpec board = NewImageSpec();
  board.subsystemId = 0x1234;
  m.File("board.rom", sim::BuildImage(board));
  // Offset 10 lies outside what the file checks look at, so the file passes as an image and only
  // the compare finds the changed bit, as "Miscompare at offset 10".
  Bytes differs = SampleImage();
  differs[10] ^= 0x01;
  m.File("differs.rom", differs);
  // All 65536 shared bytes are equal here, so the reported offset is the first one past the
  // shorter side: 65536 for this file of 65537 bytes, and 65535 for the one below, which lacks its
  // last byte.
  Bytes longer = SampleImage();
  longer.push_back(0x00);
  m.File("longer.rom", longer);
  Bytes shorter = SampleImage();
  shorter.pop_back();
  m.File("shorter.rom", shorter);
}
// Files that are no image at all, as downloads come.
void NotImages(FaultMatrix& m) {
  m.Card();
  // The files are zeros after their first few bytes, so there is nothing but the beginning for the
  // program to judge them by.
  Bytes archive(4096, 0x00);
  // Copies the zeros anew at each call, so no file keeps bytes of the one before it.
  const auto begin = [&archive](std::initializer_list<std::uint8_t> magic) {
    Bytes file = archive;
    std::copy(magic.begin(), magic.end(), file.begin());
    return file;
  };
  m.File("new.zip", begin({'P', 'K', 0x03, 0x04}));
  m.File("new.gz", begin({0x1F, 0x8B, 0x08}));
  m.File("flash.exe", begin({'M', 'Z', 0x90}));
  m.File("flash", begin({0x7F, 'E', 'L', 'F', 0x02}));
  // No known format begins like this. The program then names the first two bytes instead: 'B' and
  // 'I' are the 42h 49h in flash_other_bytes.
  m.File("notes.txt", begin({'B', 'I', 'O', 'S'}));
}
// Only capital YES confirms. WithFiles by itself queues no reply at all, which is how
// flash_declined_at_end_of_input gets its end of input.
void DeclinedWithNo(FaultMatrix& m) {
  WithFiles(m);
  m.machine.lines = {"no"};
}
// Fault is a lambda that sets fields of the machine's faults. Rows whose fault is armed through
// the pins counter pass an empty one and use this just for its page part and its file.
template <auto Fault>
void PagePartFault(FaultMatrix& m) {
  m.CardWith("BF:5D");
  Fault(m.machine.faults);
  m.File("new.rom", NewImage());
}
// The version is stored with its low byte first, so offset 020Ah goes from 10h to 01h; the row
// expects "Wrote 01h, read 10h". A stuck byte that is the same in both images would cause no
// failure.
void BytePartStuckByte(FaultMatrix& m) {
  m.CardWith("BF:B5");
  // The first byte of the BIOS version, which the new image changes.
  m.machine.faults.stuckBytes = {0x20A};
  m.File("new.rom", NewImage());
}
// Takes a byte-mode part because the rows about the erase need one: it is erased as a whole before
// programming, with the beeps and dots of EraseThen. The flash rows on the page part expect no
// erase beeps.
void BytePartNewImage(FaultMatrix& m) {
  m.CardWith("BF:B5");
  m.File("new.rom", NewImage());
}
// Changes the finished bytes, where EepromHolds changes the specification. Cutting or overwriting
// here leaves the header declaring what it did before, and that contradiction is what the length
// rows need.
template <auto Mutate>
void FlashFileIs(FaultMatrix& m) {
  m.CardWith("BF:5D");
  Bytes image = NewImage();
  Mutate(image);
  m.File("new.rom", image);
}
// A 64 KB byte-mode part and an image that declares the largest ROM size.
void LargestImageOnA64KPart(FaultMatrix& m) {
  // The declared length counts units of 512 bytes: 0xFF of them are 130560 bytes, against the
  // 65536 this part holds.
  m.CardWith("BF:D4");
  sim::ImageSpec fields = NewImageSpec();
  fields.lengthUnits = 0xFF;
  m.File("new.rom", sim::BuildImage(fields));
}
// The same ROM size declared by what a 64 KB part holds: its addresses wrap.
void PartHoldsALargerImage(FaultMatrix& m) {
  // The size is given apart from the declared length, so that the built image fits the part:
  // 0x10000 is 65536 bytes, while the header claims 130560.
  sim::ImageSpec fields;
  fields.size = 0x10000;
  fields.lengthUnits = 0xFF;
  m.CardWith("BF:D4", sim::BuildImage(fields));
}
// A 32 KB image without a BMP structure, flashed onto a page part that
// erases nothing: the old image's BMP structure stays in the upper half,
// and its display block makes the ROM in the part 64 KB, not 32.
void StaleBmpBeyondAShorterImage(FaultMatrix& m) {
  // 0x9000 is 36864, beyond the 32768 bytes (0x40 units of 512) of the new image, so the flash
  // does not reach the old structure. The compare then measures 65536 bytes in the part against a
  // file of 32768 and fails at offset 32768.
  sim::ImageSpec old;
  old.bmp->offset = 0x9000;
  old.bmp->displayBlock = sim::DisplayBlock{0xE000, 0x40};
  m.CardWith("BF:5D", sim::BuildImage(old));
  sim::ImageSpec fields = NewImageSpec();
  fields.lengthUnits = 0x40;
  fields.bmp.reset();
  m.File("new.rom", sim::BuildImage(fields));
}
// The length 8 covers the three letters, the NUL and the four that follow. Without it the string
// would end at the NUL, and the reply would be a plain YES that confirms the flash.
void ReplyWithNul(FaultMatrix& m) {
  WithFiles(m);
  m.machine.lines = {std::string("YES\0junk", 8)};
}

// ---- the rows ----

std::vector<Row> CommandLineRows() {
  const std::vector<std::string> refused{"Error: processing cmdline.\n", UsageHead};
  return {
      Case("unknown_option", DefaultCard, {"-c", "-z", "-w"}, 2)
          .Says(refused)
          .Errs({"tx_prom: -z is not an option of tx_prom; tx_prom --help lists the long "
                 "options.\n"})
          .Untouched(),
      Case("dash_alone", DefaultCard, {"-"}, 2)
          .Says(refused)
          .Errs({"tx_prom: - is not an option of tx_prom; tx_prom --help lists the long "
                 "options.\n"})
          .Untouched(),
      Case("slash_alone", DefaultCard, {"/"}, 2)
          .Says(refused)
          .Errs({"tx_prom: / is not an option of tx_prom; tx_prom --help lists the long "
                 "options.\n"})
          .Untouched(),
      // On Linux every absolute path begins with the prefix /: read as an
      // option, /root/new.rom would remove the part's write protection.
      Case("absolute_path_bare", DefaultCard, {"/root/new.rom"}, 2)
          .Says(refused)
          .Errs({"tx_prom: /root/new.rom is a path, not an option: give it after -f, -b or -k, "
                 "or as a path relative to this folder; tx_prom --help lists the long "
                 "options.\n"})
          .Untouched(),
      // A long option is its whole word: nothing may follow its name.
      Case("dump_run_together", DefaultCard, {"--dumpx.rom"}, 2)
          .Says(refused)
          .Errs({"tx_prom: --dumpx.rom is not an option of tx_prom; tx_prom --help lists the long "
                 "options.\n"})
          .Untouched(),
      // A name within two edits of a long option's is followed by that option.
      Case("long_option_mistyped", DefaultCard, {"--acept-board=1234:5678", "-k", "x.rom"}, 2)
          .Says(refused)
          .Errs({"tx_prom: --acept-board=1234:5678 is not an option of tx_prom; tx_prom --help "
                 "lists the long options.\n",
                 "tx_prom: did you mean --accept-board?\n"})
          .Untouched(),
      Case("help_with_a_value", DefaultCard, {"--help=x"}, 2)
          .Says(refused)
          .Errs({"tx_prom: --help=x is not an option of tx_prom; tx_prom --help lists the long "
                 "options.\n"})
          .Untouched(),
      Case("version_with_a_value", DefaultCard, {"--version=x"}, 2)
          .Says(refused)
          .Errs({"tx_prom: --version=x is not an option of tx_prom; tx_prom --help lists the "
                 "long options.\n"})
          .Untouched(),
      Case("dump_without_value", DefaultCard, {"--dump"}, 2)
          .Says(refused)
          .Errs({"tx_prom: --dump needs a value, as in --dump=FILE; tx_prom --help lists the "
                 "long options.\n"})
          .Untouched(),
      Case("no_arguments", DefaultCard, {}, -1).Says({UsageHead}).Lacks({"Error"}).Untouched(),
      Case("help", DefaultCard, {"-c", "-?", "-s9"}, -1)
          .Says({UsageHead})
          .Lacks({"Error"})
          .Untouched(),
      Case("silence_not_a_number", DefaultCard, {"-s3x", "-ox", "-c"}, 2)
          .Says({"Error: Cannot extract silence level from '3x'.\n", UsageHead})
          .Lacks({"override"})
          .Untouched(),
      Case("silence_out_of_range", DefaultCard, {"-s", "6", "-c"}, 2)
          .Says({"Error: silence level must be 1 through 5.\n", UsageHead})
          .Untouched(),
      Case("override_not_a_number", DefaultCard, {"-o1x", "-c"}, 2)
          .Says({"Error: Cannot extract override level from '1x'.\n", UsageHead})
          .Untouched(),
      Case("override_out_of_range", DefaultCard, {"-o4", "-c"}, 2)
          .Says({"Error: override level must be 1 through 3.\n", UsageHead})
          .Untouched(),
      Case("no_operation", DefaultCard, {"-l", "-s2", "-o1"}, 2)
          .EndsWith("Please use - or / to start command line parameters.")
          .Lacks({UsageHead})
          .Untouched(),
  };
}

// Failures before a card is in use: exit code 4 and three beeps, and in the rows that choose or
// map a card, no "Chip name=" line. The last row is the exception, as its failed read costs the
// run nothing.
std::vector<Row> DetectionRows() {
  const char* noDevice = "Supported device not found. Supported devices are:\n";
  return {
      Case("no_adapter", NoCard, {"-c"}, 4)
          .Says({noDevice, "NV20 (203h)      (PCI DeviceID=0203h)\n"})
          .Tones(Beeps(3)),
      Case("no_adapter_no_reboot", NoCard, {"-h"}, 4).Says({noDevice}).Tones(Beeps(3)),
      Case("unsupported_chip_only", UnsupportedChipOnly, {"-c"}, 4)
          .Says({noDevice})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("escape_in_choice", TwoCardsEscape, {"-c"}, 4)
          .Says({"Found multiple supported devices...\n", "Select a number, or ESC to quit ",
                 " Quitting\n"})
          .Lacks({"Chip name="})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("subsystem_lsw_read_fails", ConfigReadFails<0x2C>, {"-c"}, 4)
          .Says({"Reading PCI config lsw failed\n"})
          .Lacks({"Chip name="})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("subsystem_msw_read_fails", ConfigReadFails<0x2E>, {"-c"}, 4)
          .Says({"Reading PCI config msw failed\n"})
          .Lacks({"lsw", "Chip name="})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("command_read_fails", ConfigReadFails<0x04>, {"-c"}, 4)
          .Says({"Reading PCI config lsw failed\n"})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("status_read_fails", ConfigReadFails<0x06>, {"-c"}, 4)
          .Says({"Reading PCI config msw failed\n"})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("bar0_lsw_read_fails", ConfigReadFails<0x10>, {"-c"}, 4)
          .Says({"Reading PCI config lsw failed\n"})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("bar0_msw_read_fails", ConfigReadFails<0x12>, {"-c"}, 4)
          .Says({"Reading PCI config msw failed\n"})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("mapping_fails", MapFails, {"-c"}, 4)
          .Says({"DPMI mapping physical address failed.\n",
                 "ERROR: Cannot map GeForce2 MX, PCI DeviceID=0x110.\n"})
          .Lacks({"Chip name="})
          .Tones(Beeps(3))
          .Unchanged(),
      // A failed read while telling AGP from PCI only makes the card count as
      // PCI; the run goes on.
      Case("agp_capability_read_fails", TwoCardsAgpReadFails, {"-c"}, 0)
          .Says({"Found multiple supported devices...\n",
                 "<0> TNT              Bus=02h Reading PCI config lsw failed\nPCI, Device=00h, "
                 "Function=00h\n",
                 "<1> GeForce2 MX      Bus=01h Reading PCI config lsw failed\nPCI, Device=00h, "
                 "Function=00h\n",
                 "Selected <0> : TNT"})
          .Unchanged(),
  };
}

// Sets each operation against the same two faults. A part that is not supported gives exit code 5
// and pins that do not switch on give 6, and only the wording around them changes with the
// operation.
std::vector<Row> IdentificationRows() {
  const char* unsupported = "Supported EEPROM not found.\n";
  const std::string& pins = expected::PinsNotEnabled;
  const char* access = "Error: accessing EEPROM.\n";
  // The two texts differ by the full stop before the newline, so neither contains the other. Rows
  // that expect this one can therefore also demand that the one with the stop is absent.
  const char* accessNoStop = "Error: accessing EEPROM\n";
  return {
      Case("backup_unsupported", UnknownPart, {"-b", "@x.rom"}, 5)
          .Says({unsupported})
          .Lacks({"Error:"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("compare_unsupported", UnknownPart, {"-k", "@a.rom"}, 5)
          .Says({unsupported})
          .Lacks({"Error:"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("check_unsupported", UnknownPart, {"-c"}, 5)
          .Says({"EEPROM man.ID,devcode (12,34) : ", unsupported})
          .Lacks({"Error:"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("protect_unsupported", UnknownPart, {"-w"}, 5)
          .Says({unsupported})
          .EndsWith("Error: Cannot write protect unsupported EEPROM")
          .Tones(Beeps(2))
          .Unchanged(),
      Case("unprotect_unsupported", UnknownPart, {"-r"}, 5)
          .Says({"Removing EEPROM Write Protect.\n", unsupported})
          .EndsWith("Error: Cannot unwrite protect unsupported EEPROM")
          .Tones(Beeps(2))
          .Unchanged(),
      Case("flash_unsupported", UnknownPart, {"-f", "@new.rom"}, 5)
          .Says({unsupported})
          .Lacks({"Error:", "Writing Flash"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("backup_pins_stuck_off", PinsStuckOff, {"-b", "@x.rom"}, 6)
          .Says({pins, access})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("compare_pins_stuck_off", PinsStuckOff, {"-k", "@a.rom"}, 6)
          .Says({pins, access})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("check_pins_stuck_off", PinsStuckOff, {"-c"}, 6)
          .Says({pins, access})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("protect_pins_stuck_off", PinsStuckOff, {"-w"}, 6)
          .Says({pins, access})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("unprotect_pins_stuck_off", PinsStuckOff, {"-r"}, 6)
          .Says({pins, accessNoStop})
          .Lacks({access})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("flash_pins_stuck_off", PinsStuckOff, {"-f", "@new.rom"}, 6)
          .Says({pins, accessNoStop})
          .Lacks({access})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("pins_stuck_on", PinsStuckOn, {"-c"}, 6)
          .Says({"Error: Could not disable the PROM pins.\n", access})
          .Tones(Beeps(2))
          .Unchanged()
          .PinsStayOn(),
      Case("refresh_clock_stopped", RefreshStuck, {"-c"}, 6)
          .Says({"Error: The refresh timer (port 61h) is not running.\n", access})
          .Tones(Beeps(2))
          .Unchanged(),
      // With the override an unknown part goes on as the "Overridden" row.
      Case("check_overridden", UnknownPart, {"-o1", "-c"}, 0)
          .Says({unsupported, "Overriding EEPROM detection.\n"})
          .Unchanged(),
  };
}

std::vector<Row> ImageAndBackupRows() {
  const char* readFailed = "ERROR: Reading EEPROM to file.\n";
  const char* getSize = "Error: Getting ROM size.\n";
  return {
      Case("backup_cannot_create", DefaultCard, {"-b", "@missing/x.rom"}, 3)
          .Says({"Cannot open file: @missing/x.rom.\n"})
          .Errs({"tx_prom: cannot open @missing/x.rom: No such file or directory\n"})
          .Lacks({"EEPROM man.ID"})
          .Tones(Beeps(3))
          .Unchanged(),
      // A name that cannot be written fails at its open, before the part is read.
      Case("backup_empty_name", DefaultCard, {"-b", ""}, 3)
          .Says({"Cannot open file: .\n"})
          .Errs({"tx_prom: cannot open : No such file or directory\n"})
          .Lacks({"EEPROM man.ID"})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("backup_name_of_a_folder", DefaultCard, {"-b", "/tmp"}, 3)
          .Says({"Cannot open file: /tmp.\n"})
          .Errs({"tx_prom: cannot open /tmp: Is a directory\n"})
          .Lacks({"EEPROM man.ID"})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("backup_name_ending_in_a_slash", WithFiles, {"-b", "@a.rom/"}, 3)
          .Says({"Cannot open file: @a.rom/.\n"})
          .Errs({"tx_prom: cannot open @a.rom/: Is a directory\n"})
          .Lacks({"EEPROM man.ID"})
          .Tones(Beeps(3))
          .Unchanged(),
      Case("backup_blank_eeprom", BlankEeprom, {"-b", "@x.rom"}, 6)
          .Says({NoSignature, getSize, readFailed})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("backup_swapped_signature", EepromHolds<[](sim::ImageSpec& s) {
             s.signature0 = 0xAA;
             s.signature1 = 0x55;
           }>,
           {"-b", "@x.rom"}, 6)
          .Says({NoSignature, getSize, readFailed})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("backup_no_pci_signature",
           EepromHolds<[](sim::ImageSpec& s) { s.pciSignature = false; }>, {"-b", "@x.rom"}, 6)
          .Says({"Error: PCI signature not found.\n", getSize, readFailed})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("backup_zero_size", EepromHolds<[](sim::ImageSpec& s) {
             s.size = 0x10000;
             s.lengthUnits = 0;
             s.lengthHigh = 1;
           }>,
           {"-b", "@x.rom"}, 6)
          .Says({"Error: PCI signature found, but ROM size is zero.\n", getSize, readFailed})
          .Tones(Beeps(2))
          .Unchanged(),
      // A missing BMP structure is a warning for the size alone.
      Case("backup_without_bmp", EepromHolds<[](sim::ImageSpec& s) { s.bmp.reset(); }>,
           {"-b", "@x.rom"}, 0)
          .Says({"Warning: Did not find EEPROM BMP structure.\n", "Successfully created @x.rom.\n"})
          .Unchanged(),
      // A ROM whose checksum a system BIOS refuses is saved as read, with a word.
      Case("backup_checksum_wrong", EepromHolds<[](sim::ImageSpec& s) { s.checksum = false; }>,
           {"-b", "@x.rom"}, 0)
          .Says({"Successfully created @x.rom.\n"})
          .Errs({"tx_prom: the card's ROM as read would not start: the 8-bit checksum of @x.rom "
                 "over its first 65536 bytes (byte 02h x 512) is 48h, not 00h. The backup holds "
                 "it as read; tx_prom -k @x.rom reads the card again and shows whether the read "
                 "went wrong. Flashed as it is, this backup would not bring a card back.\n"})
          .Unchanged(),
      Case("backup_file_write_error", CardAndFullDevice, {"-b", "@full"}, 6)
          .Says({"Error: file write error.\n", readFailed})
          .Errs({"tx_prom: cannot write @full: No space left on device\n"})
          .Lacks({"Closing"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("dump_file_write_error", CardAndFullDevice, {"--dump=@full"}, 6)
          .Says({"Error: file write error.\n"})
          .Errs({"tx_prom: cannot write @full: No space left on device\n"})
          .Lacks({"Saved all"})
          .Tones(Beeps(2))
          .Unchanged(),
  };
}

// Ordered as a compare goes: opening the file (3), judging it as an image for this card (9),
// reading the EEPROM (6) and comparing the bytes (8). Beeps come only with the last two; the rows
// that fail on the file are silent.
std::vector<Row> CompareRows() {
  const char* compareFailed = "ERROR: Comparing EEPROM with file.\n";
  return {
      Case("compare_cannot_open", WithFiles, {"-k", "@missing.rom"}, 3)
          .Says({"Cannot open file: @missing.rom.\n"})
          .Errs({"tx_prom: cannot open @missing.rom: No such file or directory\n"})
          .Lacks({"EEPROM man.ID"})
          .Unchanged(),
      Case("compare_gzip_file", NotImages, {"-k", "@new.gz"}, 9)
          .Says({"The binary wasn't written for this graphics chip. The program will abort.\n"})
          .Errs({"tx_prom: @new.gz is no video BIOS image: it does not begin with 55h AAh, and its "
                 "first bytes are those of a gzip file; unpack it first and give tx_prom the "
                 "image inside.\n"})
          .Unchanged(),
      Case("compare_linux_program", NotImages, {"-k", "@flash"}, 9)
          .Errs({"tx_prom: @flash is no video BIOS image: it does not begin with 55h AAh, and its "
                 "first bytes are those of a Linux program; take the image out of its download "
                 "first and give tx_prom the image itself.\n"})
          .Unchanged(),
      Case("compare_empty_file", WithFiles, {"-k", "@e.rom"}, 9)
          .Says({"ERROR! Error reading file into buffer.\n"})
          .Lacks({"ROM size"})
          .Unchanged(),
      Case("compare_other_chip", WithFiles, {"-k", "@chip.rom"}, 9)
          .Says({"WARNING: ROMfile PCI Vendor, Device ID (10DEh,0150h), doesn't match\n",
                 "            chip PCI Vendor, Device ID (10DEh,0110h)\n",
                 "The binary wasn't written for this graphics chip. The program will abort.\n"})
          .Lacks({"Subsystem"})
          .Unchanged(),
      Case("compare_other_board", WithFiles, {"-k", "@board.rom"}, 9)
          .Says({"ROM file and chip PCI Vendor, Device IDs match.\n",
                 "WARNING: ROMfile PCI Subsystem ID (1234h), doesn't match\n",
                 "            chip PCI Subsystem ID (0000h)\n",
                 "The binary wasn't written for this graphics adapter. The program will abort.\n"})
          .Errs({AcceptBoardHint})
          .Unchanged(),
      Case("compare_no_image_in_eeprom",
           EepromHolds<[](sim::ImageSpec& s) { s.signature0 = 0x00; }>, {"-k", "@a.rom"}, 6)
          .Says({NoSignature, "Error: Could not get ROM size.\n", compareFailed})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("compare_byte_differs", WithFiles, {"-k", "@differs.rom"}, 8)
          .Says({"Error: EEPROM miscompared with file.\n", "Error: Miscompare at offset 10\n"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("compare_file_longer", WithFiles, {"-k", "@longer.rom"}, 8)
          .Says({"Error: File size [65537] > EEPROM size [65536].\n",
                 "Error: Miscompare at offset 65536\n"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("compare_file_shorter", WithFiles, {"-k", "@shorter.rom"}, 8)
          .Says({"Error: File size [65535] < EEPROM size [65536].\n",
                 "Error: Miscompare at offset 65535\n"})
          .Tones(Beeps(2))
          .Unchanged(),
  };
}

std::vector<Row> ProtectionRows() {
  return {
      // A part that ignores the command is not noticed: the sequence went out.
      Case("protect_ignored_by_part", PartIgnoresCommands, {"-o1", "-w", "-r"}, 0)
          .Says({"Overriding EEPROM detection.\n", "Removing EEPROM Write Protect.\n"})
          .Lacks({"Error"})
          .Unchanged(),
  };
}

std::vector<Row> FlashRows() {
  return {
      Case("flash_zip_archive", NotImages, {"-f", "@new.zip"}, 9)
          .Says({"The binary wasn't written for this graphics chip. The program will abort.\n"})
          .Lacks({"CONFIRM"})
          .Errs({"tx_prom: @new.zip is no video BIOS image: it does not begin with 55h AAh, and "
                 "its first bytes are those of a zip archive; unpack it first and give tx_prom "
                 "the image inside.\n"})
          .Unchanged(),
      Case("flash_windows_program", NotImages, {"-f", "@flash.exe"}, 9)
          .Errs({"tx_prom: @flash.exe is no video BIOS image: it does not begin with 55h AAh, and "
                 "its first bytes are those of a DOS or Windows program; take the image out of "
                 "its download first and give tx_prom the image itself.\n"})
          .Unchanged(),
      Case("flash_other_bytes", NotImages, {"-f", "@notes.txt"}, 9)
          .Errs({"tx_prom: @notes.txt is no video BIOS image: it does not begin with 55h AAh but "
                 "with 42h 49h; give tx_prom the image itself (unpack it first if it came in an "
                 "archive).\n"})
          .Unchanged(),
      Case("flash_cannot_open", WithFiles, {"-f", "@missing.rom"}, 3)
          .Says({"Cannot open file: @missing.rom.\n"})
          .Errs({"tx_prom: cannot open @missing.rom: No such file or directory\n"})
          .Lacks({"EEPROM man.ID"})
          .Unchanged(),
      Case("flash_with_override", WithFiles, {"-o1", "-f", "@new.rom"}, 2)
          .Says({"Opened @new.rom successfully.\n", "Checking for supported EEPROM...\n",
                 "Error: EEPROM override not allowed for write operations.\n"})
          .Lacks({"EEPROM man.ID"})
          .Unchanged(),
      Case("flash_empty_file", WithFiles, {"-f", "@e.rom"}, 9)
          .Says({"ERROR! Error reading file into buffer.\n"})
          .Lacks({"Writing Flash"})
          .Unchanged(),
      // A folder opens, and its read fails: the system's reason follows.
      Case("flash_a_folder", WithFiles, {"-f", "@."}, 9)
          .Says({"ERROR! Error reading file into buffer.\n"})
          .Errs({"tx_prom: cannot read @.: Is a directory\n"})
          .Lacks({"Writing Flash"})
          .Unchanged(),
      Case("flash_other_chip", WithFiles, {"-f", "@chip.rom"}, 9)
          .Says({"The binary wasn't written for this graphics chip. The program will abort.\n"})
          .Lacks({"Writing Flash", "CONFIRM"})
          .Unchanged(),
      Case("flash_other_board", WithFiles, {"%board.rom"}, 9)
          .Says({"The binary wasn't written for this graphics adapter. The program will abort.\n"})
          .Errs({AcceptBoardHint})
          .Lacks({"Writing Flash", "CONFIRM"})
          .Unchanged(),
      Case("flash_declined", DeclinedWithNo, {"%new.rom", "-h"}, 0)
          .Says({"Type \"YES\" to confirm (all caps):  "})
          .Errs({AboutToWriteNewRom,
                 "tx_prom: not confirmed (type YES in capitals to flash); nothing was written\n"})
          .Lacks({"Writing Flash", "erase"})
          .Unchanged(),
      Case("flash_declined_at_end_of_input", WithFiles, {"-h", "%new.rom"}, 0)
          .Says({"Type \"YES\" to confirm (all caps):  "})
          .Errs({AboutToWriteNewRom,
                 "tx_prom: not confirmed (type YES in capitals to flash); nothing was written\n"})
          .Lacks({"Writing Flash"})
          .Unchanged(),
      Case("flash_reply_with_nul", ReplyWithNul, {"%new.rom"}, 0)
          .Says({"Type \"YES\" to confirm (all caps):  "})
          .Errs({AboutToWriteNewRom,
                 "tx_prom: not confirmed (type YES in capitals to flash); nothing was written\n"})
          .Lacks({"Writing Flash"})
          .Unchanged(),
      Case("flash_byte_timeout", BytePartStuckByte, {"-f", "@new.rom"}, 1)
          .Says({"Software EEPROM erase finished.\n",
                 "\nError: Timeout writing a byte at ROM offset 020Ah; Wrote 01h, read 10h.\n",
                 "Error: Byte programming failed. Aborting.\n", CycleFailed, FlashFailed})
          .Tones(EraseThen(Beeps(2)))
          .Errs({FlashAgain}),
      Case("flash_page_timeout", PagePartFault<[](sim::Faults& f) { f.pageTimeouts = {0x1000}; }>,
           {"-f", "@new.rom"}, 1)
          .Says({"\nError: Exceeded Max wait time to program a single page: 195 msec\n",
                 "ERROR! 128 byte Sector programming failed ... Aborting.\n", CycleFailed,
                 FlashFailed})
          .Times("Exceeded Max wait time", 1)
          .Tones(Beeps(2))
          .Errs({FlashAgain}),
      Case("flash_page_miscompare",
           PagePartFault<[](sim::Faults& f) { f.pageMiscompares = {0x1005}; }>, {"-f", "@new.rom"},
           1)
          .Says({"\nError: Miscompare in 128 byte page-mode programming.\n",
                 "ERROR! 128 byte Sector programming failed ... Aborting.\n", CycleFailed,
                 FlashFailed})
          .Times("Miscompare in 128 byte", 1)
          .Tones(Beeps(2))
          .Errs({FlashAgain}),
      // A page that fails once and then works costs nothing but a retry.
      Case("flash_page_flaky", PagePartFault<[](sim::Faults& f) { f.pageFlaky = {0x1000}; }>,
           {"-f", "@new.rom"}, 0)
          .Says({"\nFlash Update Successful.\n", "ROM BIOS version is : 04.00.00.01.07\n"})
          .Lacks({"Error", "ERROR"})
          .Tones(Beeps(1)),
      Case("flash_miscompare", StaleBmpBeyondAShorterImage, {"-f", "@new.rom"}, 8)
          .Says({"\nFlash Update Successful.\n",
                 "Error: File size [32768] < EEPROM size [65536].\n",
                 "Error: Miscompare at offset 32768\n"})
          .Lacks({"ROM BIOS version"})
          .Tones(Beeps(2))
          .Errs({FlashAgain}),
      Case("flash_report_without_bmp", FlashFileIs<[](Bytes& b) {
             sim::ImageSpec fields = NewImageSpec();
             fields.bmp.reset();
             b = sim::BuildImage(fields);
           }>,
           {"-f", "@new.rom"}, 6)
          .Says({"successfully, no miscompares.\n", "Getting ROM version and ~CRC32.\n",
                 "Error: Did not find ROM BIOS Control Block start signature.\n"})
          .Lacks({"ROM BIOS ~CRC32"})
          .Tones(Beeps(2)),
  };
}

// The numbers depend on how often each step switches the pins off. With a page part, 1 ends
// identification and 2 the programming, 3 and 4 belong to the compare, and 5 ends the report's
// copy. With a byte part, 2 ends the erase. Adding or removing a switch-off in the program moves
// the fault to another step, so these numbers must be counted again.
std::vector<Row> PinsMidRunRows() {
  const std::string& on = expected::PinsNotEnabled;
  const char* off = "Error: Could not disable the PROM pins.\n";
  return {
      Case("protect_pins_fail", PagePart, {"-w"}, 6)
          .PinsStickOffAfter(1)
          .Says({"EEPROM man.ID", on, "Error: Protecting EEPROM\n"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("protect_pins_stay_on", PagePart, {"-w"}, 6)
          .PinsStickOnAt(2)
          .Says({"EEPROM man.ID", off, "Error: Protecting EEPROM\n"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("unprotect_pins_fail", PagePart, {"-r"}, 6)
          .PinsStickOffAfter(1)
          .Says({"EEPROM man.ID", on, "Error: Unprotecting EEPROM\n"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("unprotect_pins_stay_on", PagePart, {"-r"}, 6)
          .PinsStickOnAt(2)
          .Says({"EEPROM man.ID", off, "Error: Unprotecting EEPROM\n"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("backup_pins_fail", DefaultCard, {"-b", "@x.rom"}, 6)
          .PinsStickOffAfter(1)
          .Says({"EEPROM man.ID", on, "ERROR: Reading EEPROM to file.\n"})
          .Lacks({"ROM size"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("backup_short_copy", DefaultCard, {"-b", "@x.rom"}, 6)
          .PinsStickOnAt(2)
          .Says({"ROM size = 65536 bytes.\n", off, "Error: did not copy entire ROM.\n",
                 "ERROR: Reading EEPROM to file.\n"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("compare_pins_fail", WithFiles, {"-k", "@a.rom"}, 6)
          .PinsStickOffAfter(1)
          .Says({"ROM file and chip PCI Subsystem IDs match.\n", on,
                 "ERROR: Comparing EEPROM with file.\n"})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("compare_short_copy", WithFiles, {"-k", "@a.rom"}, 6)
          .PinsStickOnAt(2)
          .Says({"ROM size = 65536 bytes\n", off, "Error: did not copy entire ROM.\n",
                 "       bytes copied=0, bytes from ROM[2] = 65536.\n",
                 "ERROR: Comparing EEPROM with file.\n"})
          .Tones(Beeps(2))
          .Unchanged(),
      // The erase gives up before its command: nothing is written.
      Case("flash_erase_pins_fail", BytePartNewImage, {"-f", "@new.rom"}, 6)
          .PinsStickOffAfter(1)
          .Says({"\nVGA will go *BLANK* for about 10 seconds during software EEPROM erase.\n", on,
                 "\nEEPROM erase Failed.\n"})
          .Lacks({"Writing Flash"})
          .Tones({60, 10, 10})
          .Unchanged(),
      Case("flash_erase_pins_stay_on", BytePartNewImage, {"-f", "@new.rom"}, 6)
          .PinsStickOnAt(2)
          .Says({"..........", off, "\nEEPROM erase Failed.\n"})
          .Lacks({"Writing Flash"})
          .Tones(EraseThen(Beeps(2)))
          .Errs({FlashAgain}),
      Case("flash_program_pins_fail", PagePartFault<[](sim::Faults&) {}>, {"-f", "@new.rom"}, 1)
          .PinsStickOffAfter(1)
          .Says({"Writing Flash with file @new.rom.\n", on, CycleFailed, FlashFailed})
          .Tones(Beeps(2))
          .Unchanged(),
      // Reading the part back for the compare fails: the part may hold what
      // does not start, so the advice to flash again comes too.
      Case("flash_compare_pins_fail", PagePartFault<[](sim::Faults&) {}>, {"-f", "@new.rom"}, 6)
          .PinsStickOffAfter(2)
          .Says({"Comparing entire ROM.\n", on, "ERROR: Comparing EEPROM with file.\n"})
          .Tones(Beeps(2))
          .Errs({FlashAgain}),
      Case("flash_report_pins_fail", PagePartFault<[](sim::Faults&) {}>, {"-f", "@new.rom"}, 6)
          .PinsStickOffAfter(4)
          .Says({"Getting ROM version and ~CRC32.\n", on})
          .Lacks({"EEPROM size"})
          .Tones(Beeps(2)),
      Case("flash_report_short_copy", PagePartFault<[](sim::Faults&) {}>, {"-f", "@new.rom"}, 6)
          .PinsStickOnAt(5)
          .Says({"EEPROM size = 65536 bytes\n", off,
                 "Error: did not copy entire EEPROM into buffer.\n"})
          .Lacks({"ROM BIOS"})
          .Tones(Beeps(2)),
  };
}

// What the flash checks before it erases, and the files no failure may lose.
std::vector<Row> CardSafetyRows() {
  // A std::string and not a pointer, so that the rows can add their reasons to it with +. The text
  // after it must begin with a character that ends a name for Expand, such as the space they all
  // use.
  const std::string refused = "tx_prom: @new.rom";
  // The prompt, the erase and the programming each leave one of these in the output, so their
  // absence shows how early the refusal came.
  const std::vector<std::string> noWrite{"CONFIRM", "erase", "Writing Flash"};
  const std::string byteMode =
      "tx_prom: the SST 39SF010 is a flash part without software write protection; nothing was "
      "sent to it.\n";
  const std::string sameFile =
      "tx_prom: the backup file @new.rom and the image to flash @new.rom are the same file; the "
      "backup would overwrite the image before it is read. Give -b another name.\n";
  return {
      Case("flash_file_cut_short", FlashFileIs<[](Bytes& b) { b.resize(40000); }>,
           {"-f", "@new.rom"}, 9)
          .Errs({refused +
                 " is 40000 bytes, but the ROM inside it declares 65536 bytes: the file is "
                 "cut short" +
                 NothingWritten + "Download or copy the image again.\n"})
          .Lacks(noWrite)
          .Unchanged(),
      Case("flash_file_one_byte_short", FlashFileIs<[](Bytes& b) { b.pop_back(); }>, {"%new.rom"},
           9)
          .Errs({"is 65535 bytes, but the ROM inside it declares 65536 bytes"})
          .Lacks(noWrite)
          .Unchanged(),
      Case("flash_whole_part_dump", FlashFileIs<[](Bytes& b) { b.resize(0x20000, 0xFF); }>,
           {"-f", "@new.rom"}, 9)
          .Errs({refused + " is 131072 bytes, but the ROM inside it is 65536 bytes" +
                 NothingWritten +
                 "To flash just the ROM, keep its first 65536 bytes: head -c 65536 @new.rom > "
                 "@new-rom-only.rom\n"})
          .Lacks(noWrite)
          .Unchanged(),
      // A second image after the first (an option ROM of several): no cut is advised.
      Case("flash_option_rom_of_two_images", FlashFileIs<[](Bytes& b) {
             // Copied before anything is changed: the second image keeps its mark as the last one,
             // and a vector's own range may not be inserted into itself. The file becomes 131072
             // bytes, as long as the padded dump in the row above, yet it must get different
             // advice.
             const Bytes second = b;
             // The header's pointer to the PCI data structure is 0080h in this image, so its low
             // byte alone is enough. The byte changed is at 0x80 + 0x15 = 0x95, the indicator that
             // tells whether another image follows.
             b[b[0x18] + 0x15] = 0x00;  // the first is no longer the last
             b.insert(b.end(), second.begin(), second.end());
           }>,
           {"-f", "@new.rom"}, 9)
          .Errs({refused + " is 131072 bytes, but the ROM inside it is 65536 bytes" +
                 NothingWritten +
                 "Further images follow the first (an option ROM of several, as other cards "
                 "have): cutting them away would not make it this card's image. Use an image "
                 "made for this card.\n"})
          .Lacks(noWrite)
          .Unchanged(),
      Case("flash_stray_bytes_after_rom",
           FlashFileIs<[](Bytes& b) { b.resize(65536 + 512, 0x00); }>, {"-f", "@new.rom"}, 9)
          .Errs({" is 66048 bytes, but the ROM inside it is 65536 bytes"})
          .Lacks(noWrite)
          .Unchanged(),
      Case("flash_no_signature", FlashFileIs<[](Bytes& b) { b[0] = 0x00; }>, {"-f", "@new.rom"}, 9)
          .Errs({refused +
                 " does not begin with the ROM signature 55h AAh (it begins 00h AAh), so it "
                 "is no video BIOS image" +
                 NothingWritten + "Use the video BIOS image itself, unpacked and undamaged.\n"})
          .Lacks(noWrite)
          .Unchanged(),
      Case("flash_no_pci_data", FlashFileIs<[](Bytes& b) { b[0x80] = 0x00; }>, {"-f", "@new.rom"},
           9)
          .Errs({refused +
                 " has no PCI data structure (\"PCIR\") at offset 0080h, where its header points"})
          .Lacks(noWrite)
          .Unchanged(),
      Case("flash_zero_rom_size", FlashFileIs<[](Bytes& b) { b[0x90] = 0x00; }>, {"-f", "@new.rom"},
           9)
          .Errs({refused + " declares a ROM size of 0 in its PCI data structure"})
          .Lacks(noWrite)
          .Unchanged(),
      Case("flash_larger_than_part", LargestImageOnA64KPart, {"-f", "@new.rom"}, 9)
          .Errs({refused +
                 " holds a ROM of 130560 bytes, more than the 65536 bytes this card's EEPROM "
                 "holds" +
                 NothingWritten + "Use an image made for this card and its EEPROM.\n"})
          .Lacks(noWrite)
          .Unchanged(),
      Case("backup_larger_than_part", PartHoldsALargerImage, {"-b", "@x.rom"}, 6)
          .Says({"ROM size = 130560 bytes.\n", "ERROR: Reading EEPROM to file.\n"})
          .Errs(
              {"tx_prom: the image in the EEPROM declares 130560 bytes, more than the 65536 bytes "
               "the "
               "SST 39VF512 holds; it is damaged or was made for a larger part, and cannot be read "
               "as one image.\n"})
          .Tones(Beeps(2))
          .Unchanged()
          .NoFile("@x.rom"),
      Case("flash_backup_same_file", WithFiles, {"-f", "@new.rom", "-b", "@new.rom"}, 2)
          .Errs({sameFile})
          .Lacks({UsageHead})
          .Untouched()
          .Keeps("@new.rom"),
      Case("flash_backup_same_file_relative", WithFiles, {"-b", "@new.rom", "%new.rom"}, 2)
          .Errs({"are the same file"})
          .Untouched()
          .Keeps("@new.rom"),
      Case("flash_backup_same_file_help_wins", WithFiles,
           {"-f", "@new.rom", "-b", "@new.rom", "-?"}, -1)
          .Says({UsageHead})
          .Untouched()
          .Keeps("@new.rom"),
      Case("backup_blank_keeps_old_file", BlankEepromAndBackup, {"-b", "@x.rom"}, 6)
          .Says({NoSignature})
          .Tones(Beeps(2))
          .Unchanged()
          .Keeps("@x.rom"),
      Case("backup_empty_socket_keeps_old_file", EmptySocketAndBackup, {"-b", "@x.rom"}, 5)
          .Says({"Supported EEPROM not found.\n"})
          .Tones(Beeps(2))
          .Unchanged()
          .Keeps("@x.rom"),
      Case("backup_pins_leave_no_file", PinsStuckOff, {"-b", "@x.rom"}, 6)
          .Tones(Beeps(2))
          .Unchanged()
          .NoFile("@x.rom"),
      Case("protect_byte_mode_part", DefaultCard, {"-w"}, 6)
          .Says({"Write Protecting EEPROM.\n", "Error: Protecting EEPROM\n"})
          .Errs({byteMode})
          .Tones(Beeps(2))
          .Unchanged(),
      Case("unprotect_byte_mode_part", DefaultCard, {"-r", "-c"}, 0)
          .Says({"Checking for EEPROM.\n", "Removing EEPROM Write Protect.\n"})
          .Lacks({"Error"})
          .Errs({byteMode})
          .Unchanged(),
      Case("console_fails_before_erase", BytePartNewImage, {"-f", "@new.rom"}, 10)
          .OutputFailsAfter(100)
          .Errs({"tx_prom: standard output could not be written (No space left on device)\n"})
          .Unchanged(),
  };
}

// A new group of rows must be added to this list, or its rows never run.
std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (auto group : {CommandLineRows, DetectionRows, IdentificationRows, ImageAndBackupRows,
                     CompareRows, ProtectionRows, FlashRows, PinsMidRunRows, CardSafetyRows}) {
    // Held in a variable because both iterators must come from the same vector; calling the
    // function once for each would give two different ones.
    std::vector<Row> part = group();
    rows.insert(rows.end(), part.begin(), part.end());
  }
  return rows;
}

// Runs one row: builds the bench, records what it holds, arms the pins, runs the program and
// compares. The checks are EXPECTs, so a wrong exit code does not hide what else went wrong, such
// as pins left on or a changed EEPROM.
TEST_P(FaultMatrix, FailsAsItShould) {
  const Row& row = GetParam();
  // Comes first, because it adds the cards and writes the files that the snapshots below record.
  row.setup(*this);
  machine.keyboardFlags = KeyboardFlagsAtStart;
  // One snapshot for each adapter, in the machine's order, so that index i means the same card
  // after the run.
  std::vector<Bytes> before;
  for (const sim::Adapter& adapter : machine.adapters)
    before.push_back(sim::EepromContents(adapter));

  // Set after the setup, so the row's values replace anything a setup may have put in these two
  // fields. With the default of 0 no fault is armed.
  machine.faults.pinsStickAtDisable = row.pinsStickAtDisable;
  machine.faults.pinsStickOn = row.pinsStickOn;

  std::vector<Bytes> keptBefore;
  for (const std::string& file : row.filesKept) keptBefore.push_back(ReadFileBytes(Expand(file)));

  std::vector<std::string> arguments;
  for (const std::string& argument : row.arguments) arguments.push_back(Expand(argument));
  outputLimit = row.outputLimit;
  // The output and the errors are printed along with a wrong exit code, since the code alone
  // seldom tells which step failed.
  EXPECT_EQ(Run(arguments), row.exitCode) << output << errors;

  std::vector<std::string> errorLines;
  for (const std::string& line : row.errorLines) errorLines.push_back(Expand(line));
  if (errorLines.empty()) {
    EXPECT_EQ(errors, "");
  } else {
    EXPECT_TRUE(InOrder(errors, errorLines)) << "on standard error";
    // InOrder accepts extra lines between those it looks for; counting the newlines turns an
    // unexpected message into a failure.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), static_cast<long>(errorLines.size()))
        << "one line each\n"
        << errors;
  }
  for (std::size_t i = 0; i < row.filesKept.size(); ++i) {
    EXPECT_EQ(ReadFileBytes(Expand(row.filesKept[i])), keptBefore[i])
        << row.filesKept[i] << " changed";
    // Guards the row itself: a file that was empty or never written beforehand would prove nothing
    // by being unchanged.
    EXPECT_FALSE(keptBefore[i].empty());
  }
  for (const std::string& file : row.filesAbsent) {
    EXPECT_FALSE(std::filesystem::exists(Expand(file))) << file << " was left behind";
  }
  // No temporary file of a backup is left behind either.
  for (const auto& entry : std::filesystem::directory_iterator(TempPath(""))) {
    // The temporary files have names that start with a dot and no setup makes such a file, so any
    // found here was left by the run. This is checked for every row, not just for those that write
    // a backup.
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }

  std::vector<std::string> messages;
  for (const std::string& message : row.messages) messages.push_back(Expand(message));
  EXPECT_TRUE(InOrder(output, messages));
  for (const std::string& absent : row.absent) {
    EXPECT_EQ(output.find(Expand(absent)), std::string::npos) << "unexpected [" << absent << "]\n"
                                                              << output;
  }
  for (const auto& [message, count] : row.times) {
    EXPECT_EQ(Occurrences(output, message), count) << message << "\n" << output;
  }
  if (!row.ending.empty()) {
    EXPECT_TRUE(EndsWith(output, row.ending)) << output;
  }

  std::vector<std::uint32_t> toneMs;
  for (const sim::SpeakerTone& tone : machine.tones) {
    EXPECT_EQ(tone.hertz, ToneHertz);
    // Rounds to the nearest millisecond: 9,600,000 ns counts as 10 and 5,499,999 ns as 5. Small
    // differences in the simulated timing therefore do not fail a row.
    toneMs.push_back(static_cast<std::uint32_t>((tone.lengthNs + 500'000) / 1'000'000));
  }
  EXPECT_EQ(toneMs, row.toneMs);
  // The list of tones tells how long each lasted; this makes sure that none is still on when the
  // program has ended.
  EXPECT_FALSE(machine.speakerSounding);

  // Holds for every card on the bench, so with two of them the one that was not chosen must have
  // its pins off too.
  for (const sim::Adapter& adapter : machine.adapters) {
    EXPECT_EQ(sim::PromPinsEnabled(adapter), row.pinsStayOn);
  }
  EXPECT_EQ(machine.keyboardFlags, KeyboardFlagsAtStart);
  // Expected of every row, including those that exit with 0, so a row for a run that ends in a
  // reboot does not belong in this table.
  EXPECT_FALSE(machine.rebooted);
  if (row.eepromUnchanged) {
    for (std::size_t i = 0; i < machine.adapters.size(); ++i) {
      EXPECT_TRUE(sim::EepromContents(machine.adapters[i]) == before[i])
          << "EEPROM " << i << " changed";
    }
  } else if (!machine.adapters.empty()) {
    // A row that may write must have written: else it tests less than it says.
    EXPECT_FALSE(sim::EepromContents(machine.adapters[0]) == before[0]) << "EEPROM not written";
  }
  // Both counters are unsigned and are added up, so a sum of zero means that neither a read nor a
  // write went through the window.
  if (row.adapterUntouched) {
    EXPECT_EQ(machine.counters.configReads, 0u);
    EXPECT_EQ(machine.counters.windowReads + machine.counters.windowWrites, 0u);
  }
}

// Gives each row its own test, named after it, so a single one can be run with a filter such as
// EveryFailure/FaultMatrix.FailsAsItShould/flash_declined.
INSTANTIATE_TEST_SUITE_P(EveryFailure, FaultMatrix, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<Row>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
