// The card the consoles are drawn on, and the kernel command-line word that
// keeps a display driver off a card at the next start. Unbinding the driver
// of that card blanks or freezes the screen its owner types on (fbcon draws
// every virtual console on the same card, so another console does not
// help), so no advice names an unbind command for it.
#pragma once

#include <string>

// Whether the function draws the consoles: the firmware showed the boot
// console on it (its `boot_vga` reads 1), or fbcon is bound and the map of
// consoles to framebuffers has a console on a framebuffer of this function
// (a graphics/fbN entry). Where that map cannot be read (it needs the
// framebuffer's device node), a framebuffer of fbcon's is taken to draw
// them. Nothing is written to decide.
bool DrawsConsole(const std::string& functionPath);

// The word that keeps that driver off the card at the next start: nomodeset
// for a DRM driver (the function has a `drm` folder), modprobe.blacklist=
// MODULE for a framebuffer driver that is a loadable module (its module has
// an initstate), video=NAME:off for one built into the kernel.
std::string KernelWordAgainst(const std::string& functionPath, const std::string& driver);

// "start the PC once with WORD on the kernel command line (GRUB: ...)",
// with how to add it for one start.
std::string StartOnceWith(const std::string& word);

// For the card that draws the consoles, what takes its driver off it: the
// kernel word for one start, or to work from another PC over ssh or from a
// serial console.
std::string ConsoleCardWayOut(const std::string& functionPath, const std::string& driver);
