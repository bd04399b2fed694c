/*
 * Gathers the modules' reset functions behind one call, which runs them in a fixed order, front
 * end first and console output last, and reports no failure.
 */
#include "frontend/process_state.h"

#include "adapter/aperture.h"
#include "adapter/detection.h"
#include "eeprom/card_change.h"
#include "eeprom/programming.h"
#include "frontend/command_line.h"
#include "frontend/console.h"
#include "frontend/console_output.h"
#include "frontend/driver.h"
#include "romimage/image_file.h"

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
