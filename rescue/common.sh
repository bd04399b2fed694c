# What both stages of the rescue stick's start share (sourced, never run):
# the kernel command line's words, the screen, and the shells at the end.
# /lib/rescue/common.sh in the image.

# Kernel command-line words: txrescue.mode=rescue|shell|rehearse (the boot
# menu's labels). For tests only (tx_prom-rescue(7)): txrescue.countdown=N,
# txrescue.rounds=N, txrescue.fault=NAME[=VALUE], txrescue.subsys=HHHH,
# txrescue.bench=1 (the rescue label on the simulated PC) and
# txrescue.after-check=full|readonly (the medium filled or made read-only
# once its write-back is proven).
read_words() {
  mode=rescue countdown=10 rounds=0 fault= subsys= bench= after_check=
  for word in $(cat /proc/cmdline); do
    case $word in
      txrescue.mode=*) mode=${word#*=} ;;
      txrescue.countdown=*) countdown=${word#*=} ;;
      txrescue.rounds=*) rounds=${word#*=} ;;
      txrescue.fault=*) fault=${word#*=} ;;
      txrescue.subsys=*) subsys=${word#*=} ;;
      txrescue.bench=1) bench=yes ;;
      txrescue.after-check=*) after_check=${word#*=} ;;
    esac
  done
}

# What the stick says goes to the first screen and to /dev/console (the
# first serial port, the last console= of the boot entries).
open_screen() {
  mkfifo /run/screen
  tee /dev/tty1 </run/screen >/dev/console 2>/dev/null &
  exec >/run/screen 2>&1
}

# The result tones have ended: Ctrl-Alt-Del and SysRq act again, through
# busybox init, which also unmounts at a restart. $1: where the run's log
# is, or what the owner should know first.
shells() {
  cat /run/sysrq-was >/proc/sys/kernel/sysrq
  echo
  echo "Shells: here, on the second screen (Alt-F2) and on the first serial port."
  echo "$1"
  echo "rescue: shell ready"
  exec /bin/busybox init
}
