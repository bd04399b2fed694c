#!/usr/bin/env python3
"""tx_prom under Debian's amd64 kernel in QEMU, against virtual cards served
by tx_prom-vcard through QEMU's multi-process PCI proxy: what a real kernel
and its drivers do to a card while tx_prom holds it.

    tests/real-kernel/run_scenarios.py GUEST_FOLDER [--build DIR] [--jobs N]
                                       [--only NAME...] [--require-proxy]

GUEST_FOLDER holds vmlinuz and initrd.gz (tests/real-kernel/guest-image.sh).
Each scenario boots its own guest, one lane (CPU) each, with its cards and
a folder shared with the host (/host in the guest) for its files; it runs
its steps as shell scripts in the guest and checks their output and
statuses, and afterwards the cards' part files. A failure prints the serial
log, each step's output and each card's access log. Without the proxy in
this machine's QEMU the scenarios are skipped with the reason, or fail
with --require-proxy (as in CI).
"""

import argparse
import dataclasses
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "qemu"))
import harness  # noqa: E402

QEMU = "qemu-system-x86_64"
CARD_SLOTS = (0x04, 0x05)
DISPLAY_SLOTS = (0x02, 0x03)
SHARE_SLOT = 0x08
MEMORY_MB = 256


@dataclasses.dataclass(frozen=True)
class Card:
    """A virtual card: its part, board and what NV_PMC_BOOT_0 reads. It
    starts with the bench's sample image for it."""
    part: str = "39SF010"
    subsys: int = 0x0000
    boot0: int = 0


PAGE_CARD = Card(part="29EE010")


@dataclasses.dataclass(frozen=True)
class Step:
    """A shell script run in the guest (guest_lib.sh's functions at hand),
    the status it ends with, texts its output (standard output and error
    together) holds and texts it must not hold."""
    name: str
    script: str
    status: int = 0
    says: tuple = ()
    lacks: tuple = ()


@dataclasses.dataclass(frozen=True)
class LogCheck:
    """What a card's access log holds between two marks that a step set:
    each regular expression of holds at least once, none of lacks."""
    card: int
    first: str
    last: str
    holds: tuple = ()
    lacks: tuple = ()


@dataclasses.dataclass(frozen=True)
class Scenario:
    name: str
    steps: tuple
    cards: tuple = (Card(),)
    words: str = ""            # on the kernel command line
    modules: tuple = ()        # loaded as the guest starts
    displays: tuple = ()       # QEMU's own display adapters, at DISPLAY_SLOTS
    parts_after: tuple = ("old",)  # per card: "old" (as it started) or "new" (new.rom flashed)
    files: tuple = ()          # (a file the guest left in /host, "cardN" or "cardN:BYTES")
    logs: tuple = ()
    limit_s: int = 150


FLASHED = "Flash Update Successful."
CARD0 = "0000:00:04.0"

# nouveau's probe of a card it knows: PRAMIN at 700000h, the PROM window in
# dwords, the CRTC at 6013D4h. tx_prom reads the window byte by byte.
NOUVEAU_ACCESSES = (r"bar-read 00700[0-9A-F]{3}/4", r"bar-read 003[0-9A-F]{5}/4 ",
                    r"bar-write 006013D4/1")

# Another user's (a uid with no account, given them with busybox's chown,
# whose setpriv changes no user) link to a file of root's, file and FIFO in
# /tmp, with the kernel's protected_symlinks, protected_regular and
# protected_fifos as given.
OTHER_USERS_TARGETS = """echo %d >/proc/sys/fs/protected_symlinks
echo %d >/proc/sys/fs/protected_regular
echo %d >/proc/sys/fs/protected_fifos
echo "root's own" >/tmp/root.file
ln -s /tmp/root.file /tmp/link.rom
echo theirs >/tmp/theirs.rom
mkfifo /tmp/theirs.fifo
chown -h 54321:54321 /tmp/link.rom /tmp/theirs.rom /tmp/theirs.fifo
if echo "root's shell" 2>/dev/null >/tmp/link.rom; then echo "root's shell: written"; else echo "root's shell: refused"; fi
tx_prom -b /tmp/link.rom; echo "link: $?"
tx_prom -b /tmp/theirs.rom; echo "file: $?"
tx_prom -b /tmp/theirs.fifo; echo "fifo: $?"
echo "root's file: $(cat /tmp/root.file)"
test "$(cat /tmp/theirs.rom)" = theirs"""

SCENARIOS = [
    Scenario("check", (Step("check", "tx_prom -c",
                            says=("EEPROM man.ID,devcode (BF,B5) : SST 39SF010 5.0V 128Kx8",)),)),
    Scenario("backup", (Step("backup", "tx_prom -b b.rom && cp b.rom /host/backup.rom",
                             says=("Successfully created b.rom.",)),),
             files=(("backup.rom", "card0:65536"),)),
    Scenario("dump", (Step("dump", "tx_prom --dump=d.part && cp d.part /host/dump.part"),),
             files=(("dump.part", "card0"),)),
    Scenario("compare", (Step("compare", "cp /host/old.rom . && tx_prom -k old.rom",
                              says=("Compared EEPROM with old.rom ok, no miscompares.",)),)),
    Scenario("flash-byte-mode", (Step("flash", "cp /host/new.rom . && tx_prom -f new.rom",
                                      says=(FLASHED,)),),
             parts_after=("new",), limit_s=240),
    Scenario("flash-page-mode", (Step("flash", "cp /host/new.rom . && tx_prom -f new.rom",
                                      says=(FLASHED, "SST 29EE010 5.0V 128Kx8, page mode")),),
             cards=(PAGE_CARD,), parts_after=("new",)),
    Scenario("protection-on-and-off",
             (Step("protect", "tx_prom -w", says=("Write Protecting EEPROM.",)),
              Step("unprotect", "tx_prom -r", says=("Removing EEPROM Write Protect.",)),
              Step("marks", "host card0 mark checked")),
             cards=(PAGE_CARD,),
             logs=(LogCheck(0, "start", "checked",
                            holds=(r"eeprom: (protection-on, )?page-load",
                                   r"eeprom: protection-off\n")),)),
    Scenario("wrong-image-refused",
             (Step("flash", "cp /host/other-board.rom . && tx_prom -f other-board.rom", status=9,
                   says=("WARNING: ROMfile PCI Subsystem ID (1234h), doesn't match",
                         "The binary wasn't written for this graphics adapter.")),)),
    Scenario("two-cards-by-the-dialogue",
             (Step("flash", "cp /host/new.rom . && printf 1 | tx_prom -f new.rom",
                   says=("Found multiple supported devices", FLASHED)),),
             cards=(Card(), PAGE_CARD), parts_after=("old", "new")),
    Scenario("uio-pci-generic-bound-refused",
             (Step("bind", "echo 10de 0110 >/sys/bus/pci/drivers/uio_pci_generic/new_id && "
                           f"readlink $card0/driver", says=("drivers/uio_pci_generic",)),
              Step("flash", "cp /host/new.rom . && tx_prom -f new.rom", status=4,
                   says=(f"the kernel driver uio_pci_generic is bound to {CARD0}, the card that "
                         "draws the console", "modprobe.blacklist=uio_pci_generic"),
                   lacks=("Writing Flash",)),
              # The facts the kernel word rests on: a loadable module has an
              # initstate; a driver built in with parameters has a module
              # link too, and no initstate.
              Step("module-facts",
                   "test -e /sys/module/uio_pci_generic/initstate && "
                   "test -e /sys/bus/pci/drivers/shpchp/module && "
                   "! test -e /sys/module/shpchp/initstate")),
             modules=("uio_pci_generic",)),
    Scenario("pci-stub-bound-goes-on",
             (Step("flash", "echo 10de 0110 >/sys/bus/pci/drivers/pci-stub/new_id && "
                            "readlink $card0/driver && cp /host/new.rom . && tx_prom -f new.rom",
                   says=("drivers/pci-stub", FLASHED)),),
             cards=(PAGE_CARD,), modules=("pci-stub",), parts_after=("new",)),
    # nouveau, loaded while the card is no chip it knows, probes it again in
    # the pause; driver_override keeps it off. (After one failed probe
    # nouveau of 6.1 refuses the next with -EEXIST until it is loaded anew,
    # so the pause reloads it as well.)
    Scenario("nouveau-probe-in-the-pause-kept-off",
             (Step("flash", """cp /host/new.rom .
host card0 mark run-begins
start_run new.rom
wait_for 'Type "YES"' run.out
host card0 boot0 011000A1
rmmod nouveau; modprobe nouveau
echo %s >/sys/bus/pci/drivers_probe
answer YES
end_run; status=$?
host card0 mark run-ends
exit $status""" % CARD0, says=(FLASHED,)),),
             cards=(PAGE_CARD,), modules=("nouveau",), parts_after=("new",),
             logs=(LogCheck(0, "run-begins", "run-ends", lacks=NOUVEAU_ACCESSES),)),
    # The same probe with no tx_prom running reaches the card: the log can
    # show what the row above finds absent.
    Scenario("nouveau-probes-a-card-it-knows",
             (Step("probe", """host card0 mark probe-begins
host card0 boot0 011000A1
rmmod nouveau; modprobe nouveau
host card0 mark probe-ends"""),),
             cards=(PAGE_CARD,), modules=("nouveau",),
             logs=(LogCheck(0, "probe-begins", "probe-ends", holds=NOUVEAU_ACCESSES),)),
    Scenario("remove-in-the-pause",
             (Step("flash", """cp /host/new.rom .
start_run new.rom
wait_for 'Type "YES"' run.out
echo 1 >$card0/remove
answer YES
end_run""", status=6, says=(f"the kernel dropped the card at {CARD0} while tx_prom held it",),
                   lacks=("EEPROM erase Failed", "Writing Flash")),),
             cards=(PAGE_CARD,)),
    Scenario("remove-during-programming",
             (Step("flash", """cp /host/new.rom .
start_run -f new.rom
wait_for 'Writing Flash' run.out
echo 1 >$card0/remove
end_run""", says=(FLASHED, f"the kernel dropped the card at {CARD0} while its EEPROM was "
                                    "written")),
              Step("next-run", "echo 1 >/sys/bus/pci/rescan && tx_prom -c", status=4,
                   says=("from under an earlier run of tx_prom, process",))),
             cards=(PAGE_CARD,), parts_after=("new",)),
    # What a removed and rescanned function shows, with nouveau loaded, and
    # a second run while the first still holds the card.
    Scenario("remove-rescan-second-run-refused",
             (Step("flash", """cp /host/new.rom .
start_run new.rom
wait_for 'Type "YES"' run.out
echo 1 >$card0/remove
echo 1 >/sys/bus/pci/rescan
sleep 2
echo "override after the rescan: $(cat $card0/driver_override)"
echo "driver after the rescan: $(readlink $card0/driver)."
tx_prom -c
echo "second run: $?"
answer YES
end_run""", status=6, says=("override after the rescan: (null)", "driver after the rescan: .",
                            "is working on this adapter", "second run: 4",
                            f"the kernel dropped the card at {CARD0} while tx_prom held it"),
                   lacks=("EEPROM erase Failed", "Writing Flash")),),
             cards=(PAGE_CARD,), modules=("nouveau",)),
    Scenario("lockdown-integrity-refused",
             (Step("flash", "cp /host/new.rom . && tx_prom -f new.rom", status=4,
                   says=("the kernel is in lockdown (integrity)",)),),
             words="lockdown=integrity"),
    # Root's files in /tmp: another user's link, file and FIFO are refused by
    # tx_prom itself, with the kernel's protections on as Debian 12 sets them
    # (root's own shell is refused too) and with them off (it is not).
    Scenario("root-files-with-the-kernels-protections-on",
             (Step("backups", OTHER_USERS_TARGETS % (1, 2, 1),
                   says=("root's shell: refused", "link: 3", "file: 3", "fifo: 3",
                         "root's file: root's own", "/tmp/link.rom is a symbolic link of uid "
                         "54321 in /tmp", "/tmp/theirs.rom belongs to uid 54321 in /tmp")),)),
    Scenario("root-files-with-the-kernels-protections-off",
             (Step("backups", OTHER_USERS_TARGETS % (0, 0, 0),
                   says=("root's shell: written", "link: 3", "file: 3", "fifo: 3",
                         "root's file: root's shell", "/tmp/link.rom is a symbolic link of uid "
                         "54321 in /tmp")),)),
    # QEMU's VGA with the consoles on its fb0, and a bochs-display with
    # fb1: the second draws no console.
    Scenario("console-card-by-the-console-map",
             (Step("cards", "tx_prom-info --cards",
                   says=("00:02.0  1234:1111  subsystem 1AF4:1100  a chip tx_prom does not know  "
                         "bus: PCI  driver: bochs-drm  draws the console\n",
                         "00:03.0  1234:1111  subsystem 1AF4:1100  a chip tx_prom does not know  "
                         "bus: PCI  driver: bochs-drm\n")),),
             displays=("VGA", "bochs-display"), modules=("bochs",)),
]


def sample_part(simulator, folder, card):
    """The whole part of a card that holds the bench's sample image for it."""
    saved = folder / "sample.part"
    subprocess.run([str(simulator), f"--adapter=0110,subsys={card.subsys:04X},eeprom={card.part}",
                    f"--save={saved}", "--", "-c"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    data = saved.read_bytes()
    saved.unlink()
    return data


def with_checksum(image):
    """The image with its last byte making its 8-bit sum 0."""
    image = bytearray(image)
    image[-1] = (image[-1] - sum(image)) & 0xFF
    return bytes(image)


def new_image(old):
    """The card's image with other bytes in its middle: what a flash changes."""
    image = bytearray(old[:65536])
    image[0x8000:0x8010] = b"a newer image..."
    return with_checksum(image)


def expected_part(card_part, name, images):
    if name == "old":
        return card_part
    return images["new.rom"] + card_part[len(images["new.rom"]):]


def serve_requests(share, cards):
    """Carries out what the guest's steps ask of the harness."""
    for request in sorted((share / "requests").glob("*")):
        if request.suffix in (".tmp", ".done") or request.with_suffix(request.suffix + ".done").exists():
            continue
        done = request.with_name(request.name + ".done")
        if done.exists():
            continue
        line = request.read_text().strip()
        card, _, command = line.partition(" ")
        index = int(card[4:]) if re.fullmatch(r"card\d", card) else -1
        answer = (cards[index].control(command) if 0 <= index < len(cards)
                  else f"error: no card '{card}'")
        done.write_text(answer + "\n")


def guest_arguments(scenario, guest, share, cards):
    words = f"console=ttyS0,115200 loglevel=1 {scenario.words}".strip()
    if scenario.modules:
        words += " txguest.modules=" + ",".join(scenario.modules)
    arguments = harness.shared_memory(MEMORY_MB) + [
        "-nodefaults", "-kernel", str(guest / "vmlinuz"), "-initrd", str(guest / "initrd.gz"),
        "-append", words,
        "-fsdev", f"local,id=share,path={share},security_model=none",
        "-device", f"virtio-9p-pci,fsdev=share,mount_tag=host,addr={SHARE_SLOT:02x}.0"]
    for display, slot in zip(scenario.displays, DISPLAY_SLOTS):
        arguments += ["-device", f"{display},addr={slot:02x}.0"]
    for card, slot in zip(cards, CARD_SLOTS):
        arguments += card.device(slot)
    return arguments


def check_outcome(scenario, share, cards, parts, images, problems):
    for index, (card, want) in enumerate(zip(cards, scenario.parts_after)):
        if card.part() != expected_part(parts[index], want, images):
            problems.append(f"card{index}'s part file does not hold the {want} image")
    for name, source in scenario.files:
        card, _, length = source.partition(":")
        want = cards[int(card[4:])].part()
        want = want[:int(length)] if length else want
        got = (share / name).read_bytes() if (share / name).exists() else None
        if got != want:
            problems.append(f"{name} is not {source}'s part" + (" (missing)" if got is None else ""))
    for check in scenario.logs:
        window = cards[check.card].between_marks(check.first, check.last)
        if window is None:
            problems.append(f"card{check.card}'s log has no marks {check.first}..{check.last}")
            continue
        for pattern in check.holds:
            if not re.search(pattern, window):
                problems.append(f"card{check.card}'s log lacks {pattern!r} "
                                f"between {check.first} and {check.last}")
        for pattern in check.lacks:
            if re.search(pattern, window):
                problems.append(f"card{check.card}'s log holds {pattern!r} "
                                f"between {check.first} and {check.last}")


def run_steps(scenario, machine, share, cards, deadline, problems):
    machine.type(". /host/guest_lib.sh\n")
    for step in scenario.steps:
        (share / "steps" / f"{step.name}.sh").write_text(step.script + "\n")
        machine.type(f"step {step.name}\n")
        found = machine.wait_for(rf"@@step {re.escape(step.name)} ended with (\d+)@@", deadline,
                                 idle=lambda: serve_requests(share, cards))
        if found is None:
            problems.append(f"step {step.name} did not end in time")
            return
        status = int(found.group(1))
        output = ((share / "out" / f"{step.name}.out").read_text(errors="replace") +
                  (share / "out" / f"{step.name}.err").read_text(errors="replace"))
        if status != step.status:
            problems.append(f"step {step.name} ended with {status}, expected {step.status}")
        problems += [f"step {step.name} does not say {text!r}" for text in step.says
                     if text not in output]
        problems += [f"step {step.name} says {text!r}" for text in step.lacks if text in output]


def run(scenario, cpu, options, images, work):
    folder = pathlib.Path(tempfile.mkdtemp(prefix=scenario.name + ".", dir=work))
    share = folder / "share"
    for sub in ("steps", "out", "requests"):
        (share / sub).mkdir(parents=True)
    shutil.copyfile(HERE / "guest_lib.sh", share / "guest_lib.sh")
    parts = [sample_part(options.simulator, folder, card) for card in scenario.cards]
    images["old.rom"] = parts[0][:65536]
    for name, data in images.items():
        (share / name).write_bytes(data)
    started = time.monotonic()
    deadline = started + scenario.limit_s
    cards = [harness.VirtualCard(options.vcard, folder, f"card{i}", cpu,
                                 adapter=f"0110,subsys={card.subsys:04X},eeprom={card.part}",
                                 part=parts[i], boot0=card.boot0)
             for i, card in enumerate(scenario.cards)]
    problems = []
    machine = None
    try:
        machine = harness.Machine(QEMU, folder, guest_arguments(scenario, options.guest, share, cards),
                                  cpu, pass_fds=[card.qemu_end.fileno() for card in cards])
        for card in cards:
            card.handed_over()
            card.control("mark start")
        if machine.wait_for(r"guest: ready", deadline) is None:
            problems.append("the guest did not start")
        else:
            run_steps(scenario, machine, share, cards, deadline, problems)
    finally:
        if machine:
            machine.stop()
        for index, card in enumerate(cards):
            if card.stop() != 0:
                problems.append(f"card{index} ended with {card.process.returncode}: "
                                f"{card.failure_text().strip()}")
    if not problems:
        check_outcome(scenario, share, cards, parts, images, problems)
    seconds = time.monotonic() - started
    report = ""
    if problems or options.show:
        report = "---- serial log\n" + (machine.log.decode(errors="replace").replace("\r", "")
                                        if machine else "")
        for out in sorted((share / "out").glob("*")):
            report += f"---- {out.name}\n{out.read_text(errors='replace')}"
        for index, card in enumerate(cards):
            report += f"---- card{index} log (last 60 lines)\n" + "\n".join(
                card.log().splitlines()[-60:]) + "\n"
        if machine:
            report += "---- QEMU's output\n" + machine.output()
    return problems, report, seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("guest")
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--jobs", type=int)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--show", action="store_true", help="print every log")
    parser.add_argument("--require-proxy", action="store_true",
                        help="fail, not skip, where QEMU lacks the proxy")
    options = parser.parse_args()
    options.guest = pathlib.Path(options.guest).resolve()
    build = pathlib.Path(options.build).resolve()
    options.simulator = build / "tx_prom-sim"
    options.vcard = build / "tx_prom-vcard"
    missing = harness.proxy_missing(QEMU)
    if missing:
        print(f"real-kernel scenarios {'FAILED' if options.require_proxy else 'skipped'}: {missing}")
        return 1 if options.require_proxy else 0
    for needed in (options.simulator, options.vcard, options.guest / "vmlinuz"):
        if not needed.exists():
            print(f"real-kernel scenarios: {needed} is missing")
            return 1
    chosen = [s for s in SCENARIOS if not options.only or s.name in options.only]
    unknown = set(options.only or ()) - {s.name for s in SCENARIOS}
    if unknown:
        print(f"real-kernel scenarios: no scenario {', '.join(sorted(unknown))}")
        return 1
    work = pathlib.Path(tempfile.mkdtemp(prefix="real-kernel."))
    default = sample_part(options.simulator, work, Card())
    other = sample_part(options.simulator, work, Card(subsys=0x1234))
    images = {"new.rom": new_image(default), "other-board.rom": other[:65536]}
    cpus = harness.lane_cpus(options.jobs)
    failed = 0
    started = time.monotonic()
    for scenario, (problems, report, seconds) in harness.run_in_lanes(
            chosen, lambda s, cpu: run(s, cpu, options, dict(images), work), cpus):
        print(f"{'FAIL' if problems else 'ok  '} {scenario.name} ({seconds:.0f} s)"
              + (": " + "; ".join(problems) if problems else ""))
        if report:
            print(report)
        failed += 1 if problems else 0
        sys.stdout.flush()
    print(f"real-kernel scenarios: {len(chosen) - failed} of {len(chosen)} passed in "
          f"{time.monotonic() - started:.0f} s on {len(cpus)} lanes")
    if failed == 0:
        shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
