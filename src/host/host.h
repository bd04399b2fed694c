// The services the program needs from the PC it runs on. The logic calls
// these and defines none of them; each host library (the simulated PC, Linux)
// defines all of them, and an executable links exactly one host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One PCI function: bus in bits 15..8, device in bits 7..3, function in 2..0.
using PciLocation = std::uint16_t;

// PCI BIOS services. Each returns true on success; the out-value is written
// only then.
bool PciFindDevice(std::uint16_t vendorId, std::uint16_t deviceId, std::uint16_t index,
                   PciLocation& location);
bool PciReadConfigWord(PciLocation location, std::uint16_t offset, std::uint16_t& value);
bool PciWriteConfigWord(PciLocation location, std::uint16_t offset, std::uint16_t value);

// Called before the program first writes to the adapter at location, with
// whether the run asks for an operation that changes the part. Refused: the
// host has printed why (another run holds the adapter, the user may not
// write to it, the kernel keeps it for itself) and nothing has been written.
// NoRegisters: the adapter's register space cannot be mapped (its BAR0 is
// unassigned); the host has said why and printed the mapping failure line
// of MapPhysicalRegion, and nothing has been written either.
enum class AdapterClaim { Claimed, Refused, NoRegisters };
AdapterClaim ClaimAdapter(PciLocation location, bool changesPart);

// Whether the open adapter still decodes its memory and answers at its
// registers (register 0 reads something other than all ones); registers is
// what MapPhysicalRegion returned. A host whose adapters cannot lose their
// decoding answers from its own model.
enum class CardAccess { Answers, DecodingOff, NoAnswer };
CardAccess CheckCardAccess(std::uintptr_t registers);

// What the user can do about a card that decodes its memory but does not
// answer, as far as the host can tell why (a bridge that does not forward,
// a card powered down): one or more sentences.
std::string NoAnswerAdvice();

// Just before the card change begins: whether the card and the PC are still
// the run's to write to. False after a line that says why (a driver bound to
// the card meanwhile, a shutdown scheduled, the kernel dropped the card):
// nothing has been written.
bool CardStillOurs();

// After the run's last line: what the host saw happen to the card during
// the card change that outlasts the run (the kernel dropped the card while
// it was written), in one line on standard error; nothing when all is well.
void ReportRunAftermath();

// The commands the host gives when the run is cut off from outside (the
// kernel takes the card's registers away, a driver binds meanwhile), typed
// in full as the other advice is: the run's own command line, and, from just
// before the card change, the flash of a good image and the compare of the
// card with the new one.
void NoteRunCommand(const std::string& command);
void NoteCardChangeCommands(const std::string& flashGoodImage, const std::string& compareImage);

// After the lines that no supported device was found: a host that could not
// see the bus at all says so.
void ExplainNoDeviceFound();

// Before the dialogue that lists several adapters: a host that knows says,
// one line each, which of them a driver holds or the console is drawn on.
void ReportAdapterUse(PciLocation location);

// Maps a physical region for reads and writes through the Mmio accessors.
// On failure the host prints MappingFailedLine (a host may print a line with
// its own reason before it) and returns 0.
inline constexpr const char* MappingFailedLine = "DPMI mapping physical address failed.\n";
std::uintptr_t MapPhysicalRegion(std::uint32_t physicalAddress, std::uint32_t size);

// Single accesses of the stated width at an address that MapPhysicalRegion
// returned plus an offset. The logic never dereferences the mapping itself.
std::uint8_t MmioRead8(std::uintptr_t address);
void MmioWrite8(std::uintptr_t address, std::uint8_t value);
std::uint32_t MmioRead32(std::uintptr_t address);
void MmioWrite32(std::uintptr_t address, std::uint32_t value);

// The adapter's PROM pins: PromPinsSwitchingOn comes just before the write
// that switches them on, with the address of their control register (write
// 1 there to switch them off); PromPinsSwitchedOff just after the write that
// switches them off. A host whose run can be ended from outside switches
// pins left on off before the program ends.
void PromPinsSwitchingOn(std::uintptr_t controlRegister);
void PromPinsSwitchedOff();

// Only port 61h is read; its bit 4 flips with every memory-refresh request
// (about every 15.085 us) and paces the EEPROM waits.
std::uint8_t ReadPort(std::uint16_t port);

// Waits for the next change of bit 4 of port 61h, then for count further
// changes, ending at the first read that sees the last one: what a loop of
// ReadPort calls does, which the real hosts run and the simulated PC works
// out in one step. False when the bit did not change within this many reads
// (a stopped refresh clock).
inline constexpr std::uint32_t RefreshReadsWithoutChange = 1'000'000;
bool WaitPortToggles(std::uint32_t count);

// The BIOS keyboard flag byte at 0040:0017. Bits 4, 5, 6 are the Scroll, Num
// and Caps Lock states; the next KeyAvailable sets the keyboard LEDs to match.
std::uint8_t ReadKeyboardFlags();
void WriteKeyboardFlags(std::uint8_t flags);

// Console input. KeyAvailable leaves a pending key pending. ReadKey returns a
// key without echo; 0 announces an extended key whose code comes next.
bool KeyAvailable();
std::uint8_t ReadKey();

// One line of standard input without its line end, at most capacity - 1
// characters and a terminator; the rest of a longer line is consumed and
// dropped. At the end of input the buffer holds what was read, maybe nothing.
// Returns the count of characters stored, which a NUL byte in the line does
// not end.
std::size_t ReadLine(char* buffer, std::size_t capacity);

// The same from the user's terminal, for when standard input is taken (the
// image itself comes through it); 0 and an empty buffer when there is none.
std::size_t ReadTerminalLine(char* buffer, std::size_t capacity);

// The PC speaker.
void SpeakerOn(std::uint32_t hertz);
void SpeakerOff();

// Waits for about that many milliseconds.
void DelayMs(std::uint32_t milliseconds);

// Restarts the PC. If it cannot, or the user cancels it, it returns and the
// caller goes on.
void RebootMachine();

// How the user types this program again in the advice the program prints
// (flash again, compare), from the argument 0 it was started with.
std::string CommandForAdvice(const char* argumentZero);

// Whether the keyboard's lock LEDs and the speaker reach the user, the only
// signs of life while the screen may be blank.
bool ConsoleSignsAvailable();

// The card change, from the erase command (or the first programming write)
// to the last programming write: a signal that would end the program waits
// meanwhile. CardChangeEnds returns the number of one that came, 0 if none;
// the caller ends the run for it.
void CardChangeBegins();
int CardChangeEnds();

// Around one page's command and its byte loads, which the part must receive
// without a pause: the host may keep other work off the processor meanwhile.
void PageLoadBegins();
void PageLoadEnds();
