// What the restart that -h asks for shows, on every host: the announcement,
// a number a second, and the line when a key cancels it.
#pragma once

namespace restart_countdown {

inline constexpr int Seconds = 10;
// -h is the restart, not the help: the announcement says so.
inline constexpr char Announcement[] =
    "Restarting the PC in 10 seconds, as -h asks (tx_prom --help lists the options); press any "
    "key to cancel.\n";
inline constexpr char SecondFormat[] = "%d ";
inline constexpr char Cancelled[] = "Restart cancelled.\n";

}  // namespace restart_countdown
