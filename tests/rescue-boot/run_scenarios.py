#!/usr/bin/env python3
"""Boots the rescue stick's images in QEMU, one scenario a row, and checks
what its owner would see, hear and find on the stick afterwards, and what a
virtual card (tx_prom-vcard behind QEMU's multi-process PCI proxy) holds
where a row flashes a real card.

    tests/rescue-boot/run_scenarios.py IMAGE_FOLDER [--jobs N] [--only NAME...]
                                       [--build DIR] [--require-proxy]

IMAGE_FOLDER holds tx-prom-rescue-VERSION.img and .iso (scripts/rescue-image.sh).
The images are copied for each scenario; the originals are never written.
Each scenario has a hard time limit and runs on a lane (CPU) of its own; on
a failure its serial log is printed. The PC speaker is recorded (a recording
keeps the tones, not the silences), so the tones are compared as the runs of
one pitch that they make. Rows with a virtual card are skipped with the
reason where QEMU lacks the proxy, or fail with --require-proxy (as in CI).
"""

import argparse
import dataclasses
import enum
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "qemu"))
import harness  # noqa: E402
from tones import CANCELLED, SUCCESS, changed, digits, merged, ticks, tone_runs, tones_match, untouched  # noqa: E402

QEMU = "qemu-system-i386"
TIME_LIMIT_S = 150
CARD_SLOT = 0x10  # the virtual cards' PCI slots from here, clear of QEMU's own devices

# Images the rows put on the stick, by name: a valid image for the bench's
# default card (10DE:0110, subsystem 0000), one with other bytes for the
# same card, and one for another board of that chip.
GOOD_ROM = "good.rom"
NEW_ROM = "new.rom"
OTHER_BOARD_ROM = "other-board.rom"

CRLF_TXT = b"accept-board=0000:1234\r\n"
UNREADABLE_TXT = b"\xef\xbb\xbfadapter=01:00.0\r\nflash=yes\r\n"


class Drive(enum.Enum):
    """How the PC sees the images: the first drive is the one it boots."""
    IMG_EHCI = "the stick image on EHCI"
    IMG_UHCI = "the stick image on UHCI"
    IMG_IDE = "the stick image as an IDE disk"
    ISO_CD = "the ISO as an IDE CD"
    ISO_EHCI = "the ISO as a stick on EHCI"
    ROM_STICK = "a second stick, a FAT labelled TXRESCUE, that holds the files"
    TWIN_STICK = "a second stick of the same image"


class PcAfter(enum.Enum):
    """What QEMU (run with -no-reboot, so a restart ends it) does by the end."""
    NOT_CHECKED = "not checked"
    KEEPS_RUNNING = "keeps running"
    RESTARTED = "restarted"


class FileState(enum.Enum):
    ABSENT = "absent"
    ALL_FF = "every byte FFh"
    THE_IMAGE = "the image put on the stick as RESCUE.ROM"
    HOLDS = "holds a text"
    THE_OLD_PART = "what the first card's part held before the run"


@dataclasses.dataclass(frozen=True)
class After:
    """A file of the stick's FAT after the run."""
    name: str
    state: FileState
    text: str = ""


def absent(name):
    return After(name, FileState.ABSENT)


def holds(name, text):
    return After(name, FileState.HOLDS, text)


@dataclasses.dataclass(frozen=True)
class Key:
    """A key (a QEMU sendkey name) pressed once the serial log shows a text."""
    after: str
    key: str


@dataclasses.dataclass(frozen=True)
class ShellCommand:
    """Typed into the serial shell once the shells are there; its output must
    hold says."""
    text: str
    says: str


@dataclasses.dataclass(frozen=True)
class Card:
    """A virtual card: its part and board; it holds the bench's sample image
    for them. after: what its part file begins with at the end: "old" (as it
    started) or "rom" (the stick's RESCUE.ROM)."""
    part: str = "29EE010"
    subsys: int = 0x0000
    after: str = "old"


@dataclasses.dataclass(frozen=True)
class Scenario:
    name: str
    drives: tuple
    label: str                     # typed at the boot prompt: rescue, shell or rehearse
    words: str = ""                # test words typed after it
    files: tuple = ()              # (name, bytes or an image's name) put on the FAT first
    keys: tuple = ()
    result: str = None             # the last "rescue: result" line; None: none is awaited
    tones: tuple = ()              # expected from the start of the recording
    screen: str = None             # a text the serial log must show
    reaches_shells: bool = True    # "rescue: shell ready" comes
    in_shell: tuple = ()
    shell_key: str = None          # sent once the shells are there
    pc_after: PcAfter = PcAfter.NOT_CHECKED
    flashes: int = None            # how often the flash began; None: not checked
    tx_prom_runs: bool = None      # whether tx_prom's banner shows; None: not checked
    after: tuple = ()
    memory: int = 128
    cpu: str = "pentium2"
    countdown: int = 2
    cards: tuple = ()              # virtual cards, the PC's supported cards
    vga: bool = True               # QEMU's own VGA; without it the PC has no other display

    def __post_init__(self):
        if self.label not in ("rescue", "shell", "rehearse"):
            raise ValueError(f"{self.name}: no boot label {self.label!r}")
        if not self.drives or not all(isinstance(drive, Drive) for drive in self.drives):
            raise ValueError(f"{self.name}: drives must be Drive values")


STICK = (Drive.IMG_EHCI,)
BENCH = "txrescue.bench=1"
FLASHED = (absent("RESCUE.ROM"), After("FLASHED.ROM", FileState.THE_IMAGE))

SCENARIOS = [
    Scenario("ehci-stick-bench-flash", STICK, "rescue", BENCH, files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 0", tones=ticks(2) + SUCCESS,
             after=(holds("RESCUE.LOG", "tx_prom ended with status 0"),
                    After("BEFORE.BIN", FileState.ALL_FF), absent("REHEARSE.LOG")) + FLASHED),
    Scenario("second-run-keeps-before", STICK, "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM), ("BEFORE.BIN", b"the first run's backup")),
             result="status 0", tones=ticks(2) + SUCCESS,
             after=(holds("BEFORE.BIN", "the first run's backup"),
                    After("BEFORE2.BIN", FileState.ALL_FF),
                    After("FLASHED.ROM", FileState.THE_IMAGE))),
    Scenario("uhci-stick-rehearse", (Drive.IMG_UHCI,), "rehearse", files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 0", tones=ticks(2) + SUCCESS,
             after=(holds("REHEARSE.LOG", "tx_prom ended with status 0"), absent("RESCUE.LOG"),
                    absent("BEFORE.BIN"), After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("ide-disk-bench-fault", (Drive.IMG_IDE,), "rescue",
             f"{BENCH} txrescue.fault=stuck-byte=0x100", files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 1", tones=ticks(2) + changed(digits(1)),
             after=(holds("RESCUE.LOG", "tx_prom ended with status 1"),
                    After("RESCUE.ROM", FileState.THE_IMAGE), absent("FLASHED.ROM")),
             pc_after=PcAfter.KEEPS_RUNNING),
    Scenario("enter-flashes-again", STICK, "rescue", f"{BENCH} txrescue.fault=stuck-byte=0x100",
             files=(("RESCUE.ROM", GOOD_ROM),), keys=(Key("Press Enter to flash again", "ret"),),
             result="status 1", flashes=2,
             after=(holds("RESCUE.LOG", "=== again"), After("RESCUE.ROM", FileState.THE_IMAGE),
                    After("BEFORE2.BIN", FileState.ALL_FF))),
    Scenario("board-mismatch", STICK, "rehearse", "txrescue.subsys=1234",
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 9",
             tones=ticks(2) + untouched(digits(9)),
             after=(holds("REHEARSE.LOG", "--accept-board in tx_prom(1)"),
                    After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("board-accepted-crlf", STICK, "rescue", f"{BENCH} txrescue.subsys=1234",
             files=(("RESCUE.ROM", GOOD_ROM), ("RESCUE.TXT", CRLF_TXT)), result="status 0",
             tones=ticks(2) + SUCCESS,
             after=(holds("RESCUE.LOG", "--accept-board: flashing an image for board 0000 onto a "
                                        "card that reports 1234"),
                    After("FLASHED.ROM", FileState.THE_IMAGE))),
    Scenario("settings-not-understood", STICK, "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM), ("RESCUE.TXT", UNREADABLE_TXT)), result="refused",
             tones=untouched(digits(0)), tx_prom_runs=False,
             after=(holds("RESCUE.LOG", "line 2 is not understood"), absent("BEFORE.BIN"),
                    After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("key-cancels", STICK, "rescue", BENCH, countdown=5, files=(("RESCUE.ROM", GOOD_ROM),),
             keys=(Key("Flashing in 3 s", "spc"),), result="cancelled",
             tones=ticks(2) + CANCELLED, tx_prom_runs=False,
             after=(holds("RESCUE.LOG", "Cancelled by a key"), absent("BEFORE.BIN"),
                    After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("ctrl-alt-del-and-sysrq-ignored", STICK, "rescue", BENCH, countdown=3,
             files=(("RESCUE.ROM", GOOD_ROM),),
             keys=(Key("Flashing in 2 s", "ctrl-alt-delete"),
                   Key("rescue: flash begins", "ctrl-alt-delete"),
                   Key("rescue: result status 0", "alt-sysrq-b")),
             result="status 0", tones=ticks(3), pc_after=PcAfter.KEEPS_RUNNING,
             after=(After("FLASHED.ROM", FileState.THE_IMAGE),)),
    Scenario("own-vga-card-refused", STICK, "rescue", files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 4", tones=ticks(2) + untouched(digits(4)),
             after=(holds("RESCUE.LOG", "Supported device not found"), absent("BEFORE.BIN"),
                    After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("adapter-named-is-no-supported-card", STICK, "rescue",
             files=(("RESCUE.ROM", GOOD_ROM), ("RESCUE.TXT", b"adapter=00:02.0\n")),
             result="refused", tones=untouched(digits(0)), tx_prom_runs=False,
             after=(holds("RESCUE.LOG", "names adapter=00:02.0, and no supported card is there"),
                    After("RESCUE.ROM", FileState.THE_IMAGE), absent("BEFORE.BIN"))),
    # In the shells Alt-SysRq-B restarts again, as the kernel has it.
    Scenario("no-rom-help-and-shells", STICK, "rescue", screen="No RESCUE.ROM on",
             after=(absent("RESCUE.LOG"),), shell_key="alt-sysrq-b", pc_after=PcAfter.RESTARTED),
    Scenario("cd-with-rom-stick", (Drive.ISO_CD, Drive.ROM_STICK), "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 0", tones=ticks(2) + SUCCESS,
             after=(holds("RESCUE.LOG", "tx_prom ended with status 0"),
                    After("BEFORE.BIN", FileState.ALL_FF),
                    After("FLASHED.ROM", FileState.THE_IMAGE))),
    Scenario("cd-alone-help", (Drive.ISO_CD,), "rescue",
             screen="no FAT stick or floppy labelled TXRESCUE"),
    Scenario("iso-on-a-stick-rehearse-with-rom-stick", (Drive.ISO_EHCI, Drive.ROM_STICK),
             "rehearse", files=(("RESCUE.ROM", GOOD_ROM),), result="status 0",
             tones=ticks(2) + SUCCESS,
             after=(holds("REHEARSE.LOG", "status 0"), After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("two-sticks-refused", (Drive.IMG_EHCI, Drive.TWIN_STICK), "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM),), result="refused", tones=untouched(digits(0)),
             tx_prom_runs=False,
             after=(After("RESCUE.ROM", FileState.THE_IMAGE), absent("BEFORE.BIN"))),
    Scenario("64-mb-rehearse", STICK, "rehearse", memory=64, files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 0", tones=ticks(2) + SUCCESS,
             after=(holds("REHEARSE.LOG", "status 0"),)),
    Scenario("pentium2-without-pae", STICK, "rehearse", cpu="pentium2,-pae",
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 0", tones=ticks(2) + SUCCESS,
             after=(holds("REHEARSE.LOG", "status 0"),)),
    # The kernel stops before the start script: no shells.
    Scenario("pentium-refused-cmov", STICK, "rehearse", "earlyprintk=serial,ttyS0,115200",
             cpu="pentium", screen="cmov", reaches_shells=False),

    # The real card: the rescue label with no test word flashes a virtual
    # card, the only display adapter of a PC that boots blind.
    Scenario("real-card-flashed-blind", STICK, "rescue", files=(("RESCUE.ROM", NEW_ROM),),
             cards=(Card(after="rom"),), vga=False, result="status 0", tones=ticks(2) + SUCCESS,
             after=(holds("RESCUE.LOG", "tx_prom ended with status 0"),
                    After("BEFORE.BIN", FileState.THE_OLD_PART)) + FLASHED),
    Scenario("real-card-of-another-board-untouched", STICK, "rescue",
             files=(("RESCUE.ROM", OTHER_BOARD_ROM),), cards=(Card(),), vga=False,
             result="status 9", tones=ticks(2) + untouched(digits(9)),
             after=(After("RESCUE.ROM", FileState.THE_IMAGE), absent("FLASHED.ROM"),
                    After("BEFORE.BIN", FileState.THE_OLD_PART))),
    Scenario("real-card-of-another-board-accepted", STICK, "rescue",
             files=(("RESCUE.ROM", OTHER_BOARD_ROM), ("RESCUE.TXT", b"accept-board=1234:0000\r\n")),
             cards=(Card(after="rom"),), vga=False, result="status 0", tones=ticks(2) + SUCCESS,
             after=FLASHED),
    # The shell label's tx_prom, 32-bit and static, under the stick's kernel.
    Scenario("shell-label-reaches-the-real-card", STICK, "shell", cards=(Card(),),
             in_shell=(ShellCommand("tx_prom -c; echo @@status=$?@@",
                                    "SST 29EE010 5.0V 128Kx8, page mode"),
                       ShellCommand("echo @@status=$?@@", "@@status=0@@"))),
]


def mtools_env():
    env = dict(os.environ)
    env["MTOOLS_SKIP_CHECK"] = "1"
    return env


def fat_of(image):
    # The stick's FAT partition starts at sector 2048; a ROM stick is a bare FAT.
    return f"{image}@@1M" if image.suffix == ".img" else str(image)


def put_files(fat, files, images, folder):
    for name, content in files:
        source = folder / (name + ".content")
        source.write_bytes(images[content] if isinstance(content, str) else content)
        subprocess.run(["mcopy", "-o", "-i", fat, str(source), "::/" + name], check=True,
                       env=mtools_env())


def read_file(fat, name):
    result = subprocess.run(["mtype", "-i", fat, "::/" + name], capture_output=True,
                            env=mtools_env())
    return result.stdout if result.returncode == 0 else None


def drive_arguments(drives, img, iso, rom_stick):
    stick_on = {Drive.IMG_EHCI: ("ehci", img), Drive.IMG_UHCI: ("uhci", img),
                Drive.ISO_EHCI: ("ehci", iso)}
    first = drives[0]
    arguments = []
    controllers = set()

    def controller(name):
        if name not in controllers:
            controllers.add(name)
            arguments.extend(["-device", "usb-ehci,id=ehci" if name == "ehci"
                              else "piix3-usb-uhci,id=uhci"])

    if first in stick_on:
        name, image = stick_on[first]
        controller(name)
        arguments += ["-drive", f"if=none,id=stick,format=raw,file={image}",
                      "-device", f"usb-storage,bus={name}.0,drive=stick,bootindex=0"]
    elif first == Drive.IMG_IDE:
        arguments += ["-drive", f"if=ide,index=0,format=raw,file={img}"]
    elif first == Drive.ISO_CD:
        arguments += ["-drive", f"if=ide,index=2,media=cdrom,format=raw,file={iso}", "-boot", "d"]
    for extra in drives[1:]:
        # A second stick that the BIOS does not boot from.
        controller("ehci")
        image = rom_stick if extra == Drive.ROM_STICK else img.with_name("twin.img")
        if extra == Drive.TWIN_STICK:
            shutil.copyfile(img, image)
        arguments += ["-drive", f"if=none,id={extra.name.lower()},format=raw,file={image}",
                      "-device", f"usb-storage,bus=ehci.0,drive={extra.name.lower()}"]
    return arguments


def check_after(fat, scenario, images, old_parts):
    problems = []
    rescue_rom = dict(scenario.files).get("RESCUE.ROM")
    for after in scenario.after:
        content = read_file(fat, after.name)
        if after.state == FileState.ABSENT:
            if content is not None:
                problems.append(f"{after.name} is on the stick")
        elif content is None:
            problems.append(f"{after.name} is not on the stick")
        elif after.state == FileState.ALL_FF:
            if not content or content.count(0xFF) != len(content):
                problems.append(f"{after.name} is not all FFh")
        elif after.state == FileState.THE_IMAGE:
            if content != images.get(rescue_rom, rescue_rom):
                problems.append(f"{after.name} is not the image")
        elif after.state == FileState.THE_OLD_PART:
            if content != old_parts[0]:
                problems.append(f"{after.name} is not what the card's part held before")
        elif after.text.encode() not in content:
            problems.append(f"{after.name} lacks {after.text!r}")
    return problems


def check_cards(scenario, cards, old_parts, images):
    problems = []
    rescue_rom = images.get(dict(scenario.files).get("RESCUE.ROM"), b"")
    for index, (card, virtual) in enumerate(zip(scenario.cards, cards)):
        part = virtual.part()
        want = old_parts[index] if card.after == "old" else rescue_rom + old_parts[index][len(rescue_rom):]
        if part != want:
            problems.append(f"card{index}'s part does not hold the {card.after} image")
    return problems


def sample_part(simulator, folder, card):
    saved = folder / "sample.part"
    subprocess.run([str(simulator), f"--adapter=0110,subsys={card.subsys:04X},eeprom={card.part}",
                    f"--save={saved}", "--", "-c"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    data = saved.read_bytes()
    saved.unlink()
    return data


def boot_and_watch(scenario, machine, deadline, problems):
    if machine.wait_for("boot:", deadline) is None:
        problems.append("no boot prompt")
        return
    words = [scenario.label, scenario.words, f"txrescue.countdown={scenario.countdown}",
             "txrescue.rounds=1"]
    machine.type(" ".join(word for word in words if word) + "\r", pause=0.02)
    for key in scenario.keys:
        if machine.wait_for(key.after, deadline) is None:
            problems.append(f"no {key.after!r} to press {key.key} at")
            return
        machine.sendkey(key.key)
    if scenario.screen and machine.wait_for(scenario.screen, deadline) is None:
        problems.append(f"the screen never said {scenario.screen!r}")
    if scenario.result is not None:
        found = machine.wait_for(r"rescue: result ([^\r\n]*)", deadline)
        if found is None:
            problems.append("no result")
            return
        line = found.group(1).decode(errors="replace")
        if line != scenario.result:
            problems.append(f"result {line!r}, expected {scenario.result!r}")
    if scenario.reaches_shells:
        shells = machine.wait_for("rescue: shell ready", deadline)
        if shells is None:
            problems.append("the shells never came")
            return
        at = shells.end()
        for command in scenario.in_shell:
            time.sleep(1)
            machine.type(command.text + "\r")
            found = machine.wait_for(command.says, deadline, start=at)
            if found is None:
                problems.append(f"{command.text!r} did not say {command.says!r}")
                return
            at = found.end()
    if scenario.shell_key:
        time.sleep(2)
        machine.sendkey(scenario.shell_key)
        time.sleep(5)
    if scenario.pc_after == PcAfter.KEEPS_RUNNING and not machine.running():
        problems.append("the PC did not keep running")
    if scenario.pc_after == PcAfter.RESTARTED and machine.running():
        problems.append("the PC kept running")
    flashes = machine.log.count(b"rescue: flash begins")
    if scenario.flashes is not None and flashes != scenario.flashes:
        problems.append(f"{flashes} flashes, expected {scenario.flashes}")
    if scenario.tx_prom_runs is not None and (b"Tarnex" in machine.log) != scenario.tx_prom_runs:
        problems.append("tx_prom ran" if scenario.tx_prom_runs is False else "tx_prom did not run")


def run(scenario, cpu, images, work, options):
    folder = pathlib.Path(tempfile.mkdtemp(prefix=scenario.name + ".", dir=work))
    img = folder / "stick.img"
    iso = folder / "cd.iso"
    rom_stick = folder / "romstick.fat"
    shutil.copyfile(options.images["img"], img)
    shutil.copyfile(options.images["iso"], iso)
    subprocess.run(["truncate", "-s", "8M", str(rom_stick)], check=True)
    subprocess.run(["mkfs.fat", "-n", "TXRESCUE", str(rom_stick)], check=True,
                   stdout=subprocess.DEVNULL)
    fat = fat_of(rom_stick) if Drive.ROM_STICK in scenario.drives else fat_of(img)
    put_files(fat, scenario.files, images, folder)

    old_parts = [sample_part(options.simulator, folder, card) for card in scenario.cards]
    cards = [harness.VirtualCard(options.vcard, folder, f"card{i}", cpu,
                                 adapter=f"0110,subsys={card.subsys:04X},eeprom={card.part}",
                                 part=old_parts[i])
             for i, card in enumerate(scenario.cards)]
    recording = folder / "speaker.wav"
    arguments = harness.shared_memory(scenario.memory, "pc,pcspk-audiodev=speaker") + [
        "-cpu", scenario.cpu, "-audiodev", f"wav,id=speaker,path={recording}"]
    if not scenario.vga:
        arguments += ["-vga", "none"]
    arguments += drive_arguments(scenario.drives, img, iso, rom_stick)
    for index, card in enumerate(cards):
        arguments += card.device(CARD_SLOT + index)
    started = time.monotonic()
    problems = []
    machine = harness.Machine(QEMU, folder, arguments, cpu,
                              pass_fds=[card.qemu_end.fileno() for card in cards])
    for card in cards:
        card.handed_over()
    try:
        boot_and_watch(scenario, machine, started + TIME_LIMIT_S, problems)
    finally:
        machine.stop()
        for index, card in enumerate(cards):
            if card.stop() != 0:
                problems.append(f"card{index}: {card.failure_text().strip()}")
    if scenario.tones:
        heard = tone_runs(recording)
        if not tones_match(heard, scenario.tones):
            problems.append(f"tones {merged(heard)[:12]}, expected {merged(scenario.tones)}")
    problems += check_after(fat, scenario, images, old_parts)
    problems += check_cards(scenario, cards, old_parts, images)
    log = machine.log.decode(errors="replace").replace("\r", "")
    for index, card in enumerate(cards):
        log += f"\n---- card{index} log (last 40 lines)\n" + "\n".join(card.log().splitlines()[-40:])
    return problems, log, time.monotonic() - started


def with_checksum(image):
    image = bytearray(image)
    image[-1] = (image[-1] - sum(image)) & 0xFF
    return bytes(image)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("images")
    parser.add_argument("--jobs", type=int)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--show", action="store_true", help="print every serial log")
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--require-proxy", action="store_true",
                        help="fail, not skip, the rows with a virtual card where QEMU lacks the proxy")
    options = parser.parse_args()
    folder = pathlib.Path(options.images)
    options.images = {"img": next(folder.glob("tx-prom-rescue-*.img")),
                      "iso": next(folder.glob("tx-prom-rescue-*.iso"))}
    build = pathlib.Path(options.build).resolve()
    options.simulator = build / "tx_prom-sim"
    options.vcard = build / "tx_prom-vcard"
    chosen = [s for s in SCENARIOS if not options.only or s.name in options.only]
    unknown = set(options.only or ()) - {s.name for s in SCENARIOS}
    if unknown:
        print(f"rescue boot scenarios: no scenario {', '.join(sorted(unknown))}")
        return 1
    missing = harness.proxy_missing(QEMU)
    skipped = [s for s in chosen if s.cards] if missing else []
    if skipped:
        print(f"{len(skipped)} rows with a virtual card "
              f"{'FAILED' if options.require_proxy else 'skipped'}: {missing}")
        if options.require_proxy:
            return 1
        chosen = [s for s in chosen if not s.cards]

    work = pathlib.Path(tempfile.mkdtemp(prefix="rescue-boot."))
    default = sample_part(options.simulator, work, Card(part="BF:B5"))
    good = default[:65536]
    new = bytearray(good)
    new[0x8000:0x8010] = b"a newer image..."
    images = {GOOD_ROM: good, NEW_ROM: with_checksum(new),
              OTHER_BOARD_ROM: sample_part(options.simulator, work, Card(subsys=0x1234))[:65536]}

    cpus = harness.lane_cpus(options.jobs)
    failed = 0
    started = time.monotonic()
    for scenario, (problems, log, seconds) in harness.run_in_lanes(
            chosen, lambda s, cpu: run(s, cpu, images, work, options), cpus):
        if problems or options.show:
            failed += 1 if problems else 0
            print(f"{'FAIL' if problems else 'ok  '} {scenario.name} ({seconds:.0f} s): "
                  + "; ".join(problems))
            print("---- serial log of " + scenario.name)
            print(log)
            print("----")
        else:
            print(f"ok   {scenario.name} ({seconds:.0f} s)")
        sys.stdout.flush()
    print(f"rescue boot scenarios: {len(chosen) - failed} of {len(chosen)} passed "
          f"in {time.monotonic() - started:.0f} s on {len(cpus)} lanes")
    if failed == 0:
        shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
