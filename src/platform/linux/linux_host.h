// What the Linux host offers beyond the host interface: the place of the PCI
// tree, the interrupt handling that main installs, and a fresh start for
// tests that run many cases in one process.
#pragma once

#include <string>

// The PCI functions are looked up under <root>/bus/pci/devices. The root is
// "/sys" unless a test points it at a tree of its own.
void SetSysfsRoot(const std::string& root);
const std::string& SysfsRoot();

// Ctrl-C, a quit key, SIGTERM, a hang-up or a closed output pipe end the run
// with status 128 + signal, after switching the PROM pins off, silencing the
// speaker and handing the LEDs and the terminal back. While the pins are on
// (the EEPROM is being read, erased or programmed) the signal is held until
// the program switches them off. A signal that was ignored at start (nohup)
// stays ignored.
void InstallInterruptHandlers();

// Whether the console's LEDs and speaker may be used at all. Tests switch
// them off so that a run never lights or sounds the console of the machine
// the tests run on; the flag byte is then kept in memory only.
void UseConsoleDevices(bool use);

// Unmaps every region, hands the terminal, LEDs and speaker back, drops
// pending input and forgets the flag byte: what a new process would find.
void ResetLinuxHost();
