// The name and version the three programs print. The build defines
// TXPROM_VERSION_TEXT ("03.19") from the project's version in CMakeLists.txt;
// the title is a macro as well, so that a program's own line can be one
// literal around it.
#pragma once

#define TXPROM_UTILITY_TITLE "Tarnex public Flash ROM utility v" TXPROM_VERSION_TEXT

inline constexpr char UtilityTitle[] = TXPROM_UTILITY_TITLE;
