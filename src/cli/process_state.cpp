/*
 * Clears state left by a run by calling a reset function for each module in turn, holding none
 * itself.
 */
#include "cli/process_state.h"

#include "adapter/aperture.h"
#include "adapter/detection.h"
#include "eeprom/card_change.h"
#include "eeprom/programming.h"
#include "cli/command_line.h"
#include "host/feedback.h"
#include "host/console_output.h"
#include "cli/driver.h"
#include "operations/loaded_image.h"

// A new process-wide variable carries over into the next run unless one of these resets covers it.
void ResetProcessState() {
  ResetCommandLineState();
  ResetConsoleState();
  ResetDriverState();
  ResetDetectionState();
  ResetApertureState();
  ResetProgrammingState();
  ResetLoadedImage();
  ResetCardChange();
  ResetConsoleOutput();
}
