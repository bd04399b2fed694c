# Sourced by the shell of a real-kernel scenario's guest (the harness types
# `. /host/guest_lib.sh`): what its steps call. The shared folder is /host;
# runs and their FIFOs stay in /tmp, the guest's own.
card0=/sys/bus/pci/devices/0000:00:04.0
card1=/sys/bus/pci/devices/0000:00:05.0

# NAME: steps/NAME.sh in a shell of its own in /tmp, its output in out/,
# then the line the harness waits for.
step() {
  (
    cd /tmp || exit 125
    STEP=$1
    . "/host/steps/$1.sh"
  ) >"/host/out/$1.out" 2>"/host/out/$1.err" </dev/null
  echo "@@step $1 ended with $?@@"
}

# TEXT FILE [SECONDS]: waits until FILE holds TEXT; false after the time.
wait_for() {
  tenths=$((${3:-120} * 10))
  until grep -qF -- "$1" "$2" 2>/dev/null; do
    tenths=$((tenths - 1))
    [ "$tenths" -gt 0 ] || return 1
    sleep 0.1
  done
}

# LINE: the harness does it and says how it went (card0 boot0 HHHHHHHH,
# card0 mark TEXT: what the virtual card's control socket takes).
host() {
  requests=$((${requests:-0} + 1))
  request=/host/requests/$STEP.$requests
  echo "$*" >"$request.tmp" && mv "$request.tmp" "$request"
  until [ -e "$request.done" ]; do sleep 0.05; done
  cat "$request.done"
}

# tx_prom ARGUMENTS in the background, its standard input a FIFO that
# `answer TEXT` writes to; `end_run` waits for it, prints its output and
# gives its status.
start_run() {
  rm -f run.in run.out run.err run.status
  mkfifo run.in
  exec 3<>run.in
  (tx_prom "$@" <run.in >run.out 2>run.err; echo $? >run.status) &
}
answer() { echo "$1" >&3; }
end_run() {
  until [ -s run.status ]; do sleep 0.1; done
  exec 3>&-
  cat run.out
  cat run.err >&2
  return "$(cat run.status)"
}
