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
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "qemu"))
import harness  # noqa: E402
from tones import (CANCELLED, NOT_SAVED, SUCCESS, UNJUDGED, changed, digits, merged,  # noqa: E402
                   ticks, tone_runs, tones_match, untouched)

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
    IMG_EHCI_READ_ONLY = "the stick image on EHCI, its lock switch on"
    IMG_UHCI = "the stick image on UHCI"
    IMG_OHCI = "the stick image on OHCI"
    IMG_XHCI = "the stick image on xHCI"
    IMG_IDE = "the stick image as an IDE disk"
    IMG_AHCI = "the stick image as a SATA disk on q35's AHCI"
    ISO_CD = "the ISO as an IDE CD"
    ISO_EHCI = "the ISO as a stick on EHCI"
    ROM_STICK = "a second stick, a FAT labelled TXRESCUE, that holds the files"
    ROM_FLOPPY = "a floppy, a FAT labelled TXRESCUE, that holds the files"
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
    """A file after the run, on the FAT the files were put on, or on the
    stick attached during the run (on_second)."""
    name: str
    state: FileState
    text: str = ""
    on_second: bool = False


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
class AttachStick:
    """Once the serial log shows a text, an empty FAT stick (any label) is
    put in through QEMU's monitor, as an owner puts one in a USB port."""
    after: str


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
    free_kib: int = None           # the FAT filled up to leave this much free
    keys: tuple = ()               # Key and AttachStick steps, in turn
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
    machine: str = "pc"            # QEMU's machine: pc (i440FX) or q35
    cpu: str = "pentium2"
    countdown: int = 1
    rounds: int = 1                # of the result tones, then the shells
    cards: tuple = ()              # virtual cards, the PC's supported cards
    vga: bool = True               # QEMU's own VGA; without it the PC has no other display

    def __post_init__(self):
        if self.label not in ("rescue", "shell", "rehearse"):
            raise ValueError(f"{self.name}: no boot label {self.label!r}")
        if not self.drives or not all(isinstance(drive, Drive) for drive in self.drives):
            raise ValueError(f"{self.name}: drives must be Drive values")
        if not all(isinstance(step, (Key, AttachStick)) for step in self.keys):
            raise ValueError(f"{self.name}: keys must be Key or AttachStick steps")


STICK = (Drive.IMG_EHCI,)
BENCH = "txrescue.bench=1"
FLASHED = (absent("RESCUE.ROM"), After("FLASHED.ROM", FileState.THE_IMAGE))
UNTOUCHED = (After("RESCUE.ROM", FileState.THE_IMAGE), absent("FLASHED.ROM"), absent("BEFORE.BIN"))
UTF16_TXT = "\ufeffaccept-board=0000:1234\r\n".encode("utf-16-le")
SAVE_HINT = "Put a FAT stick in the medium's place"

# The slowest row (the BIOS reads the stick over UHCI) first, so that it
# does not end a run alone.
SCENARIOS = [
    Scenario("uhci-stick-rehearse-cannot-judge", (Drive.IMG_UHCI,), "rehearse",
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 0 (unjudged)",
             tones=ticks(1) + SUCCESS + UNJUDGED, screen="cannot judge whether RESCUE.ROM fits",
             after=(holds("REHEARSE.LOG", "tx_prom ended with status 0"), absent("RESCUE.LOG"),
                    absent("BEFORE.BIN"), After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("ehci-stick-bench-flash", STICK, "rescue", BENCH, files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 0", tones=ticks(1) + SUCCESS,
             after=(holds("RESCUE.LOG", "tx_prom ended with status 0\r\n"),
                    After("BEFORE.BIN", FileState.ALL_FF), absent("REHEARSE.LOG")) + FLASHED),
    Scenario("second-run-keeps-before", STICK, "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM), ("BEFORE.BIN", b"the first run's backup")),
             result="status 0", tones=ticks(1) + SUCCESS,
             after=(holds("BEFORE.BIN", "the first run's backup"),
                    After("BEFORE2.BIN", FileState.ALL_FF),
                    After("FLASHED.ROM", FileState.THE_IMAGE))),
    Scenario("ide-disk-bench-fault", (Drive.IMG_IDE,), "rescue",
             f"{BENCH} txrescue.fault=stuck-byte=0x100", files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 1", tones=ticks(1) + changed(digits(1)),
             after=(holds("RESCUE.LOG", "tx_prom ended with status 1"),
                    After("RESCUE.ROM", FileState.THE_IMAGE), absent("FLASHED.ROM")),
             pc_after=PcAfter.KEEPS_RUNNING),
    Scenario("enter-flashes-again", STICK, "rescue", f"{BENCH} txrescue.fault=stuck-byte=0x100",
             files=(("RESCUE.ROM", GOOD_ROM),), keys=(Key("Press Enter to flash again", "ret"),),
             result="status 1", flashes=2,
             after=(holds("RESCUE.LOG", "=== again"), After("RESCUE.ROM", FileState.THE_IMAGE),
                    After("BEFORE2.BIN", FileState.ALL_FF))),
    Scenario("board-mismatch", STICK, "rehearse", "txrescue.subsys=1234",
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 9 (unjudged)",
             tones=ticks(1) + untouched(digits(9)) + UNJUDGED,
             after=(holds("REHEARSE.LOG", "--accept-board in tx_prom(1)"),
                    After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("board-accepted-crlf", STICK, "rescue", f"{BENCH} txrescue.subsys=1234",
             files=(("RESCUE.ROM", GOOD_ROM), ("RESCUE.TXT", CRLF_TXT)), result="status 0",
             tones=ticks(1) + SUCCESS,
             after=(holds("RESCUE.LOG", "--accept-board: flashing an image for board 0000 onto a "
                                        "card that reports 1234"),
                    After("FLASHED.ROM", FileState.THE_IMAGE))),
    Scenario("utf16-settings-accepted", STICK, "rescue", f"{BENCH} txrescue.subsys=1234",
             files=(("RESCUE.ROM", GOOD_ROM), ("RESCUE.TXT", UTF16_TXT)), result="status 0",
             tones=ticks(1) + SUCCESS, after=FLASHED),
    Scenario("settings-not-understood", STICK, "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM), ("RESCUE.TXT", UNREADABLE_TXT)), result="status 24",
             tones=untouched(digits(24)), tx_prom_runs=False, screen="RESCUE.TXT: line 2 is not understood",
             after=(holds("RESCUE.LOG", "line 2 is not understood"),) + UNTOUCHED),
    Scenario("key-cancels", STICK, "rescue", BENCH, countdown=4, files=(("RESCUE.ROM", GOOD_ROM),),
             keys=(Key("Flashing in 3 s", "spc"),), result="cancelled",
             tones=ticks(2) + CANCELLED, tx_prom_runs=False,
             after=(holds("RESCUE.LOG", "Cancelled by a key"),) + UNTOUCHED),
    Scenario("ctrl-alt-del-and-sysrq-ignored", STICK, "rescue", BENCH, countdown=3,
             files=(("RESCUE.ROM", GOOD_ROM),),
             keys=(Key("Flashing in 2 s", "ctrl-alt-delete"),
                   Key("rescue: flash begins", "ctrl-alt-delete"),
                   Key("rescue: result status 0", "alt-sysrq-b")),
             result="status 0", tones=ticks(3), pc_after=PcAfter.KEEPS_RUNNING,
             after=(After("FLASHED.ROM", FileState.THE_IMAGE),)),
    # Once a success is safe on the stick, Ctrl-Alt-Del restarts as it says.
    Scenario("success-then-ctrl-alt-del-restarts", STICK, "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM),),
             keys=(Key("Ctrl-Alt-Del restarts it", "ctrl-alt-delete"),), result="status 0",
             reaches_shells=False, pc_after=PcAfter.RESTARTED, after=FLASHED),
    Scenario("own-vga-card-refused-and-enter-does-not-flash", STICK, "rescue",
             files=(("RESCUE.ROM", GOOD_ROM),), keys=(Key("nothing is flashed again", "ret"),),
             result="status 4", tones=ticks(1), flashes=1,
             screen="REFUSED by tx_prom (status 4), the card untouched: no supported card",
             after=(holds("RESCUE.LOG", "Supported device not found"),) + UNTOUCHED),
    Scenario("adapter-named-is-no-supported-card", STICK, "rescue",
             files=(("RESCUE.ROM", GOOD_ROM), ("RESCUE.TXT", b"adapter=00:02.0\n")),
             result="status 26", tones=untouched(digits(26)), tx_prom_runs=False,
             after=(holds("RESCUE.LOG", "names adapter=00:02.0, and no supported card is there"),)
             + UNTOUCHED),
    # In the shells Alt-SysRq-B restarts again, as the kernel has it.
    Scenario("no-rom-refused-then-shells", STICK, "rescue", result="status 20",
             tones=untouched(digits(20)), screen="there is no RESCUE.ROM on",
             after=(holds("RESCUE.LOG", "REFUSED (status 20)"),), shell_key="alt-sysrq-b",
             pc_after=PcAfter.RESTARTED),
    Scenario("hidden-extension-taken", STICK, "rescue", BENCH,
             files=(("RESCUE.ROM.bin", GOOD_ROM),), result="status 0", tones=ticks(1) + SUCCESS,
             after=(absent("RESCUE.ROM.bin"), After("FLASHED.ROM", FileState.THE_IMAGE),
                    holds("RESCUE.LOG", "The image to flash is RESCUE.ROM.bin"))),
    Scenario("cd-with-rom-stick", (Drive.ISO_CD, Drive.ROM_STICK), "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 0", tones=ticks(1) + SUCCESS,
             after=(holds("RESCUE.LOG", "tx_prom ended with status 0"),
                    After("BEFORE.BIN", FileState.ALL_FF),
                    After("FLASHED.ROM", FileState.THE_IMAGE))),
    Scenario("cd-with-rom-floppy", (Drive.ISO_CD, Drive.ROM_FLOPPY), "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 0", tones=ticks(1) + SUCCESS,
             after=(After("BEFORE.BIN", FileState.ALL_FF),) + FLASHED),
    Scenario("cd-alone-refused", (Drive.ISO_CD,), "rescue", result="status 27",
             tones=untouched(digits(27)), screen="no FAT stick or floppy is labelled TXRESCUE"),
    Scenario("iso-on-a-stick-rehearse-with-rom-stick", (Drive.ISO_EHCI, Drive.ROM_STICK),
             "rehearse", files=(("RESCUE.ROM", GOOD_ROM),), result="status 0 (unjudged)",
             tones=ticks(1) + SUCCESS + UNJUDGED,
             after=(holds("REHEARSE.LOG", "status 0"), After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("two-sticks-refused", (Drive.IMG_EHCI, Drive.TWIN_STICK), "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 25", tones=untouched(digits(25)),
             tx_prom_runs=False, after=UNTOUCHED),
    Scenario("full-stick-16-kib-free-refused", STICK, "rescue", BENCH, free_kib=16,
             files=(("RESCUE.ROM", GOOD_ROM), ("RESCUE.LOG", b"the last run\r\n")),
             result="status 23", tones=untouched(digits(23)), tx_prom_runs=False,
             screen="the medium cannot take this run's files",
             after=(holds("RESCUE.LOG", "the last run\r\n"),) + UNTOUCHED),
    Scenario("full-stick-nothing-free-refused", STICK, "rescue", BENCH, free_kib=0,
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 23", tones=untouched(digits(23)),
             tx_prom_runs=False, after=UNTOUCHED),
    Scenario("write-protected-stick-refused", (Drive.IMG_EHCI_READ_ONLY,), "rescue", BENCH,
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 23", tones=untouched(digits(23)),
             tx_prom_runs=False, screen="is write-protected", after=UNTOUCHED),
    # Filled once its room is reserved: the room takes the files.
    Scenario("full-after-the-check-saved-in-its-room", STICK, "rescue",
             f"{BENCH} txrescue.after-check=full", files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 0", tones=ticks(1) + SUCCESS,
             after=(After("BEFORE.BIN", FileState.ALL_FF),) + FLASHED),
    Scenario("64-mb-rehearse", STICK, "rehearse", memory=64, files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 0 (unjudged)", tones=ticks(1) + SUCCESS + UNJUDGED,
             after=(holds("REHEARSE.LOG", "status 0"),)),
    Scenario("pentium2-without-pae", STICK, "rehearse", cpu="pentium2,-pae",
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 0 (unjudged)",
             tones=ticks(1) + SUCCESS + UNJUDGED, after=(holds("REHEARSE.LOG", "status 0"),)),
    Scenario("pentium-refused-by-the-boot-loader", STICK, "rehearse", cpu="pentium",
             screen="This CPU has no CMOV", reaches_shells=False),
    Scenario("40-mb-refused-before-stage-two", STICK, "rescue", BENCH, memory=40,
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 28", tones=untouched(digits(28)),
             screen="REFUSED (status 28), the card untouched: this PC has less RAM",
             tx_prom_runs=False, after=UNTOUCHED),
    Scenario("q35-ahci-disk", (Drive.IMG_AHCI,), "rescue", BENCH, machine="q35",
             files=(("RESCUE.ROM", GOOD_ROM),), result="status 0", tones=ticks(1) + SUCCESS,
             after=FLASHED),
    Scenario("xhci-stick", (Drive.IMG_XHCI,), "rescue", BENCH, files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 0", tones=ticks(1) + SUCCESS, after=FLASHED),
    Scenario("ohci-stick", (Drive.IMG_OHCI,), "rescue", BENCH, files=(("RESCUE.ROM", GOOD_ROM),),
             result="status 0", tones=ticks(1) + SUCCESS, after=FLASHED),

    # The real card: the rescue label with no test word flashes a virtual
    # card, the only display adapter of a PC that boots blind.
    Scenario("real-card-flashed-blind", STICK, "rescue", files=(("RESCUE.ROM", NEW_ROM),),
             cards=(Card(after="rom"),), vga=False, result="status 0", tones=ticks(1) + SUCCESS,
             after=(holds("RESCUE.LOG", "tx_prom ended with status 0"),
                    After("BEFORE.BIN", FileState.THE_OLD_PART)) + FLASHED),
    Scenario("real-card-in-48-mb", STICK, "rescue", memory=48, files=(("RESCUE.ROM", NEW_ROM),),
             cards=(Card(after="rom"),), vga=False, result="status 0", tones=ticks(1) + SUCCESS,
             after=(After("BEFORE.BIN", FileState.THE_OLD_PART),) + FLASHED),
    Scenario("real-card-of-another-board-untouched", STICK, "rescue",
             files=(("RESCUE.ROM", OTHER_BOARD_ROM),), cards=(Card(),), vga=False,
             result="status 9", tones=ticks(1) + untouched(digits(9)),
             after=(After("RESCUE.ROM", FileState.THE_IMAGE), absent("FLASHED.ROM"),
                    After("BEFORE.BIN", FileState.THE_OLD_PART))),
    Scenario("real-card-of-another-board-accepted-with-blanks", STICK, "rescue",
             files=(("RESCUE.ROM", OTHER_BOARD_ROM),
                    ("RESCUE.TXT", b"accept-board = 1234 : 0000\r\n")),
             cards=(Card(after="rom"),), vga=False, result="status 0", tones=ticks(1) + SUCCESS,
             after=FLASHED),
    Scenario("two-real-cards-adapter-names-the-second", STICK, "rescue",
             files=(("RESCUE.ROM", NEW_ROM), ("RESCUE.TXT", f"adapter=00:{CARD_SLOT + 1:02x}.0\r\n".encode())),
             cards=(Card(), Card(after="rom")), vga=False, result="status 0",
             tones=ticks(1) + SUCCESS, after=FLASHED),
    # Read-only once its write-back is proven: flashed, but not saved; a
    # stick put in then takes the part's old contents.
    Scenario("real-card-not-saved-then-a-second-stick", STICK, "rescue",
             "txrescue.after-check=readonly", files=(("RESCUE.ROM", NEW_ROM),),
             cards=(Card(after="rom"),), vga=False, rounds=3,
             keys=(AttachStick(SAVE_HINT), Key(SAVE_HINT, "ret")),
             result="status 0", tones=ticks(1) + NOT_SAVED,
             screen="rescue: result status 0 (not-saved)",
             after=(After("BEFORE.BIN", FileState.THE_OLD_PART, on_second=True),
                    After("RESCUE.LOG", FileState.HOLDS, "status 0", on_second=True),
                    After("RESCUE.ROM", FileState.THE_IMAGE))),
    Scenario("rehearsal-with-a-real-card-of-another-board", STICK, "rehearse",
             files=(("RESCUE.ROM", GOOD_ROM),), cards=(Card(subsys=0x1234),), result="status 9",
             tones=ticks(1) + untouched(digits(9)), screen="takes the IDs of the card at",
             after=(holds("REHEARSE.LOG", "--accept-board in tx_prom(1)"), absent("BEFORE.BIN"))),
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


# The USB controllers by QEMU device and bus name.
USB_CONTROLLERS = {"ehci": "usb-ehci", "uhci": "piix3-usb-uhci", "ohci": "pci-ohci",
                   "xhci": "qemu-xhci"}


def drive_arguments(drives, img, iso, rom_medium):
    stick_on = {Drive.IMG_EHCI: ("ehci", img, False), Drive.IMG_EHCI_READ_ONLY: ("ehci", img, True),
                Drive.IMG_UHCI: ("uhci", img, False), Drive.IMG_OHCI: ("ohci", img, False),
                Drive.IMG_XHCI: ("xhci", img, False), Drive.ISO_EHCI: ("ehci", iso, False)}
    first = drives[0]
    arguments = []
    controllers = set()

    def controller(name):
        if name not in controllers:
            controllers.add(name)
            arguments.extend(["-device", f"{USB_CONTROLLERS[name]},id={name}"])

    if first in stick_on:
        name, image, read_only = stick_on[first]
        controller(name)
        arguments += ["-drive", f"if=none,id=stick,format=raw,file={image}"
                      + (",readonly=on" if read_only else ""),
                      "-device", f"usb-storage,bus={name}.0,drive=stick,bootindex=0"]
    elif first == Drive.IMG_IDE:
        arguments += ["-drive", f"if=ide,index=0,format=raw,file={img}"]
    elif first == Drive.IMG_AHCI:
        arguments += ["-drive", f"if=none,id=disk,format=raw,file={img}",
                      "-device", "ide-hd,drive=disk,bus=ide.0,bootindex=0"]
    elif first == Drive.ISO_CD:
        arguments += ["-drive", f"if=ide,index=2,media=cdrom,format=raw,file={iso}", "-boot", "d"]
    for extra in drives[1:]:
        if extra == Drive.ROM_FLOPPY:
            arguments += ["-drive", f"if=floppy,index=0,format=raw,file={rom_medium}"]
            continue
        # A second stick that the BIOS does not boot from.
        controller("ehci")
        image = rom_medium if extra == Drive.ROM_STICK else img.with_name("twin.img")
        if extra == Drive.TWIN_STICK:
            shutil.copyfile(img, image)
        arguments += ["-drive", f"if=none,id={extra.name.lower()},format=raw,file={image}",
                      "-device", f"usb-storage,bus=ehci.0,drive={extra.name.lower()}"]
    return arguments


def blank_fat(path, megabytes, label):
    subprocess.run(["truncate", "-s", f"{int(megabytes * 1024)}K", str(path)], check=True)
    subprocess.run(["mkfs.fat", "-n", label, str(path)], check=True, stdout=subprocess.DEVNULL)


def fill_up(fat, free_kib, folder):
    """A file that leaves free_kib of the FAT free."""
    listing = subprocess.run(["mdir", "-i", fat, "::/"], capture_output=True, text=True,
                             env=mtools_env(), check=True).stdout
    free = int(listing.strip().splitlines()[-1].split("bytes free")[0].replace(" ", ""))
    filler = folder / "filler"
    subprocess.run(["truncate", "-s", str(free - free_kib * 1024), str(filler)], check=True)
    subprocess.run(["mcopy", "-o", "-i", fat, str(filler), "::/FILLER.BIN"], check=True,
                   env=mtools_env())


def check_after(fat, second, scenario, images, old_parts):
    problems = []
    # The image is RESCUE.ROM, or the one file named RESCUE.ROM.<anything>.
    rescue_rom = next((content for name, content in scenario.files
                       if name.upper().startswith("RESCUE.ROM")), None)
    for after in scenario.after:
        content = read_file(second if after.on_second else fat, after.name)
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


def boot_and_watch(scenario, machine, deadline, problems, second_stick):
    if machine.wait_for("boot:", deadline) is None:
        problems.append("no boot prompt")
        return
    words = [scenario.label, scenario.words, f"txrescue.countdown={scenario.countdown}",
             f"txrescue.rounds={scenario.rounds}"]
    machine.type(" ".join(word for word in words if word) + "\r", pause=0.02)
    for step in scenario.keys:
        if machine.wait_for(re.escape(step.after), deadline) is None:
            problems.append(f"no {step.after!r} to take the step {step} at")
            return
        if isinstance(step, AttachStick):
            machine.monitor_command(f"drive_add 0 if=none,id=second,format=raw,file={second_stick}")
            machine.monitor_command("device_add usb-storage,bus=ehci.0,drive=second")
            time.sleep(3)
        else:
            machine.sendkey(step.key)
    if scenario.screen and machine.wait_for(re.escape(scenario.screen), deadline) is None:
        problems.append(f"the screen never said {scenario.screen!r}")
    if scenario.result is not None and machine.wait_for(r"rescue: result ", deadline) is None:
        problems.append("no result")
        return
    if scenario.reaches_shells:
        shells = machine.wait_for("rescue: shell ready", deadline)
        if shells is None:
            problems.append("the shells never came")
            return
        at = shells.end()
        for command in scenario.in_shell:
            time.sleep(1)
            machine.type(command.text + "\r")
            found = machine.wait_for(re.escape(command.says), deadline, start=at)
            if found is None:
                problems.append(f"{command.text!r} did not say {command.says!r}")
                return
            at = found.end()
    if scenario.shell_key:
        time.sleep(2)
        machine.sendkey(scenario.shell_key)
    if scenario.pc_after == PcAfter.RESTARTED:
        machine.wait_for("a restart ends QEMU", min(deadline, time.monotonic() + 20))
    if scenario.result is not None:
        # The last result counts: a run may end "not saved", then saved.
        results = re.findall(rb"rescue: result ([^\r\n]*)", machine.log)
        last = results[-1].decode(errors="replace") if results else None
        if last != scenario.result:
            problems.append(f"result {last!r}, expected {scenario.result!r}")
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
    rom_medium = folder / "rom-medium.fat"
    second_stick = folder / "second-stick.fat"
    shutil.copyfile(options.images["img"], img)
    shutil.copyfile(options.images["iso"], iso)
    if Drive.ROM_FLOPPY in scenario.drives:
        blank_fat(rom_medium, 1.44, "TXRESCUE")
    else:
        blank_fat(rom_medium, 8, "TXRESCUE")
    blank_fat(second_stick, 8, "ANYSTICK")
    on_rom_medium = Drive.ROM_STICK in scenario.drives or Drive.ROM_FLOPPY in scenario.drives
    fat = fat_of(rom_medium) if on_rom_medium else fat_of(img)
    put_files(fat, scenario.files, images, folder)
    if scenario.free_kib is not None:
        fill_up(fat, scenario.free_kib, folder)

    old_parts = [sample_part(options.simulator, folder, card) for card in scenario.cards]
    cards = [harness.VirtualCard(options.vcard, folder, f"card{i}", cpu,
                                 adapter=f"0110,subsys={card.subsys:04X},eeprom={card.part}",
                                 part=old_parts[i])
             for i, card in enumerate(scenario.cards)]
    recording = folder / "speaker.wav"
    arguments = harness.shared_memory(scenario.memory, f"{scenario.machine},pcspk-audiodev=speaker") + [
        "-cpu", scenario.cpu, "-audiodev", f"wav,id=speaker,path={recording}"]
    if not scenario.vga:
        arguments += ["-vga", "none"]
    arguments += drive_arguments(scenario.drives, img, iso, rom_medium)
    for index, card in enumerate(cards):
        arguments += card.device(CARD_SLOT + index)
    started = time.monotonic()
    problems = []
    machine = harness.Machine(QEMU, folder, arguments, cpu,
                              pass_fds=[card.qemu_end.fileno() for card in cards])
    for card in cards:
        card.handed_over()
    try:
        boot_and_watch(scenario, machine, started + TIME_LIMIT_S, problems, second_stick)
    finally:
        machine.stop()
        for index, card in enumerate(cards):
            if card.stop() != 0:
                problems.append(f"card{index}: {card.failure_text().strip()}")
    if scenario.tones:
        heard = tone_runs(recording)
        if not tones_match(heard, scenario.tones):
            problems.append(f"tones {merged(heard)[:12]}, expected {merged(scenario.tones)}")
    problems += check_after(fat, str(second_stick), scenario, images, old_parts)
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
