#include "adapter/card_access.h"

#include "host/console_output.h"

namespace {

// What reaches the card when its memory decoding is off, and who switches it
// off: the kernel's VGA arbiter, for another VGA client. Taking the
// arbiter's lock instead would move the legacy VGA resources away from the
// card that shows the console.
constexpr char DecodingOffAdvice[] =
    "Another VGA client (a display server on the other card) can make the kernel switch it off: "
    "run tx_prom from a text console with no display server running.";

}  // namespace

void ReportCardAccess(CardAccess access, const char* consequence) {
  switch (access) {
    case CardAccess::Answers:
      return;
    case CardAccess::DecodingOff:
      ConsoleErrorPrintf(
          "the card's memory decoding is off (the memory-space bit of its PCI command register "
          "is clear), %s. %s",
          consequence, DecodingOffAdvice);
      return;
    case CardAccess::NoAnswer:
      ConsoleErrorPrintf("the chip does not answer (its register 0 reads FFFFFFFFh), %s. %s",
                         consequence, NoAnswerAdvice().c_str());
      return;
  }
}

void ReportCardAccessNow(std::uintptr_t registers, const char* consequence) {
  ReportCardAccess(CheckCardAccess(registers), consequence);
}
