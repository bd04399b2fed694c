// The program's fixed texts as the tests expect them, written once: what
// every run prints first, the list printed when no adapter is found, and the
// lines that tests of several layers look for.
// Header-only, so that the Linux host's tests can use it without the bench.
#pragma once

#include <string>

namespace expected {

inline const std::string Banner = "\nTarnex public Flash ROM utility v03.19\n";
inline const std::string FlickerWarning =
    "The attached monitor may flicker\n"
    "as the PROM pins are enabled and disabled!\n"
    "\n";

inline const std::string NoDeviceList =
    "Supported device not found. Supported devices are:\n"
    "TNT              (PCI DeviceID=0020h)\n"
    "TNT2             (PCI DeviceID=0028h)\n"
    "TNT2 Ultra       (PCI DeviceID=0029h)\n"
    "Vanta            (PCI DeviceID=002ch)\n"
    "TNT2 M64         (PCI DeviceID=002dh)\n"
    "GeForce256 SDR   (PCI DeviceID=0100h)\n"
    "GeForce DDR      (PCI DeviceID=0101h)\n"
    "NV10 (102h)      (PCI DeviceID=0102h)\n"
    "Quadro           (PCI DeviceID=0103h)\n"
    "GeForce2 MX      (PCI DeviceID=0110h)\n"
    "NV11 (111h)      (PCI DeviceID=0111h)\n"
    "NV11 (112h)      (PCI DeviceID=0112h)\n"
    "Quadro2 MXR      (PCI DeviceID=0113h)\n"
    "GeForce2 GTS     (PCI DeviceID=0150h)\n"
    "NV15 (151h)      (PCI DeviceID=0151h)\n"
    "GeForce2 Ultra   (PCI DeviceID=0152h)\n"
    "Quadro2          (PCI DeviceID=0153h)\n"
    "NV20             (PCI DeviceID=0200h)\n"
    "NV20 (201h)      (PCI DeviceID=0201h)\n"
    "NV20 (202h)      (PCI DeviceID=0202h)\n"
    "NV20 (203h)      (PCI DeviceID=0203h)\n";

inline const std::string UsageHead = "Example of use: tx_prom BIOS.ROM \n";
inline const std::string PinsNotEnabled = "Error: Could not enable the PROM pins.\n";
inline const std::string NoRomSignature =
    "Error: No ROM signature found (ROM is probably blank or nonfunctional).\n";
inline const std::string ProgrammingCycleFailed =
    "Error: Programming cycle had an error ... Aborting.\n";
inline const std::string FlashUpdateFailed = "\nFlash Update Failed.\n";

}  // namespace expected
