// The one place where a JEDEC command sequence is written to the part.
#include "eeprom/jedec_commands.h"

#include "adapter/aperture.h"

void SendJedecCommand(std::uint8_t command) {
  WritePromByte(UnlockAddress1, UnlockByte1);
  WritePromByte(UnlockAddress2, UnlockByte2);
  WritePromByte(UnlockAddress1, command);
}
