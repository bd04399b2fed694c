// The one place where a JEDEC command sequence is written to the part.
#include "eeprom/jedec_commands.h"

void SendJedecCommand(Aperture& aperture, std::uint8_t command) {
  aperture.WritePromByte(UnlockAddress1, UnlockByte1);
  aperture.WritePromByte(UnlockAddress2, UnlockByte2);
  aperture.WritePromByte(UnlockAddress1, command);
}
