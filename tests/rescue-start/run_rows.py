#!/usr/bin/env python3
"""The rescue stick's start (rescue/init and rescue/start) run row by row in
a scratch root, chrooted in new user, mount and PID namespaces: a stub busybox
stands for mount, umount, modprobe, init, --install, reboot, blockdev and
sleep; /proc, /sys and /dev are plain files of the scratch root (the script
writes kernel settings and mounts block devices by absolute paths: it never
reaches the host's). Media are folders on tmpfs mounts of their size,
bound where the script mounts them; tx_prom, tx_prom-info, tx_prom-sim and
rescue-helper's console steps are stubs that do what the row says, and the
helper's parsing is the real program's.

    tests/rescue-start/run_rows.py BUILD_DIR [--only NAME...] [--show]

Exits 77 (a skip) where busybox-static or user namespaces are missing, and
for a sanitized build (its runtime needs a real /proc).
"""

import argparse
import concurrent.futures
import dataclasses
import io
import lzma
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parents[2]
BUSYBOX = pathlib.Path("/bin/busybox")
SKIP = 77
BUILD_ID = "0123456789abcdef"
MEMORY_FLOOR_KB = 28500
SYSRQ_BEFORE = "438"
ROW_TIME_LIMIT_S = 60

# ---- The rows ----------------------------------------------------------------


@dataclasses.dataclass(frozen=True)
class Medium:
    """A block device and what it holds. kind: "own" (the stick's FAT, with
    this build's TXRESCUE.ID), "iso" (the CD, with the ID), "fat" (a FAT of
    the label given) or "none" (no file system)."""
    device: str
    kind: str = "own"
    label: str = ""
    files: tuple = ()          # (name, bytes)
    readonly: bool = False
    free_kib: int = None       # the free space, when it matters


@dataclasses.dataclass(frozen=True)
class Card:
    location: str
    device: str = "0110"
    subsystem: str = "0000"
    supported: bool = True


@dataclasses.dataclass(frozen=True)
class Run:
    """What a flash (tx_prom or tx_prom-sim) does when it is called."""
    status: int = 0
    dumps: bool = True
    last_line: str = "Flash Update Successful."


@dataclasses.dataclass(frozen=True)
class Row:
    name: str
    media: tuple
    mode: str = "rescue"
    words: str = ""
    memory_kb: int = 60000
    cards: tuple = ()
    image: str = "good"           # the ROM's facts: "good", "other-board" or "no-image"
    runs: tuple = (Run(),)        # the flashes, in turn
    keys: tuple = ()              # answers to countdown and tones in turn: "enter", "other", "none"
    # What must come of it:
    sounded: tuple = ()           # the tones' calls, as "STATUS[ FLAGS]", in turn
    last_line: str = ""           # in the screen's last line before the shells' banner
    flashes: tuple = None         # the flash calls' arguments that must be there, in turn
    after: tuple = ()             # (device, name, expected bytes, text within, or None: absent)
    ram_after: tuple = ()         # (path, present) under /run
    banner: str = ""              # in the shells' banner

    def __post_init__(self):
        if self.mode not in ("rescue", "shell", "rehearse"):
            raise ValueError(f"{self.name}: no mode {self.mode!r}")
        for key in self.keys:
            if key not in ("enter", "other", "none"):
                raise ValueError(f"{self.name}: no key {key!r}")


OLD_PART = bytes(range(256)) * 512          # what the card's part held: 131,072 bytes
ROM = b"\x55\xaa" + b"\x00" * 65534
TEXT = "text"                               # the expected bytes of an `after` that checks a text


def stick(*files, **kind):
    return Medium("sda1", files=tuple(files), **kind)


WITH_ROM = (("RESCUE.ROM", ROM),)
FLASHED = (("sda1", "RESCUE.ROM", None, None), ("sda1", "FLASHED.ROM", ROM, None))
NOT_FLASHED = (("sda1", "RESCUE.ROM", ROM, None), ("sda1", "FLASHED.ROM", None, None),
               ("sda1", "BEFORE.BIN", None, None))
DONE = "Done: the card holds the new BIOS. The PC may be switched off now; Ctrl-Alt-Del restarts it."

ROWS = [
    Row("a-flash-saves-before-and-log-in-crlf", (stick(*WITH_ROM),), sounded=("0",),
        last_line=DONE, flashes=("--dump=/run/before-1.bin -f /run/rescue.rom",),
        after=FLASHED + (("sda1", "BEFORE.BIN", OLD_PART, None),
                         ("sda1", "RESCUE.LOG", TEXT, "tx_prom ended with status 0\r\n")),
        ram_after=(("before-1.bin", False),)),
    Row("a-second-run-keeps-the-first-backup",
        (stick(("RESCUE.ROM", ROM), ("BEFORE.BIN", b"first"), ("RESCUE.LOG", b"old lines\r\n")),),
        sounded=("0",),
        after=(("sda1", "BEFORE.BIN", b"first", None), ("sda1", "BEFORE2.BIN", OLD_PART, None),
               ("sda1", "RESCUE.LOG", TEXT, "old lines\r\n==="))),
    Row("no-rom", (stick(("HOWTO.TXT", b"how")),), sounded=("20",), flashes=(),
        last_line="REFUSED (status 20), the card untouched: there is no RESCUE.ROM on /dev/sda1",
        after=(("sda1", "RESCUE.LOG", TEXT, "REFUSED (status 20)"),)),
    Row("two-rom-candidates", (stick(("RESCUE.ROM", ROM), ("RESCUE.ROM.bin", ROM)),),
        sounded=("22",), flashes=(), last_line="holds 2 images to flash (RESCUE.ROM RESCUE.ROM.bin)"),
    Row("a-hidden-extension-is-the-only-candidate", (stick(("rescue.rom.bin", ROM)),),
        sounded=("0",), flashes=("-f /run/rescue.rom",),
        after=(("sda1", "rescue.rom.bin", None, None), ("sda1", "FLASHED.ROM", ROM, None),
               ("sda1", "RESCUE.LOG", TEXT, "The image to flash is rescue.rom.bin"))),
    Row("settings-not-understood", (stick(("RESCUE.ROM", ROM), ("RESCUE.TXT", b"adapter=01:00.0\r\nflash=yes\r\n")),),
        sounded=("24",), flashes=(), last_line="RESCUE.TXT: line 2 is not understood"),
    Row("settings-in-utf16-accepted", (stick(("RESCUE.ROM", ROM), ("RESCUE.TXT", "\ufeffaccept-board = 1234 : 0000\r\n".encode("utf-16-le"))),),
        sounded=("0",), flashes=("-f /run/rescue.rom --accept-board=1234:0000",)),
    Row("two-sticks-of-this-build", (stick(*WITH_ROM), Medium("sdb1", files=WITH_ROM)),
        sounded=("25",), flashes=(), last_line="two media qualify (sda1 sdb1)"),
    Row("no-medium-at-all", (Medium("sda", kind="none"),), sounded=("29",), flashes=(),
        last_line="are on no disk the stick's Linux sees",
        banner="see /run/rescue.log (it is not on the medium)"),
    Row("cd-without-a-txrescue-fat", (Medium("sr0", kind="iso"), Medium("sdb1", kind="fat", label="DATA", files=WITH_ROM)),
        sounded=("27",), flashes=(), last_line="no FAT stick or floppy is labelled TXRESCUE"),
    Row("cd-with-a-txrescue-fat", (Medium("sr0", kind="iso"), Medium("sdb1", kind="fat", label="txrescue", files=WITH_ROM)),
        sounded=("0",), after=(("sdb1", "FLASHED.ROM", ROM, None), ("sdb1", "BEFORE.BIN", OLD_PART, None))),
    Row("adapter-names-no-supported-card", (stick(("RESCUE.ROM", ROM), ("RESCUE.TXT", b"adapter=02:00.0\n")),),
        cards=(Card("01:00.0"), Card("02:00.0", device="1111", supported=False)), sounded=("26",),
        flashes=(), last_line="names adapter=02:00.0, and no supported card is there (supported: 01:00.0)"),
    Row("adapter-names-a-card-of-two", (stick(("RESCUE.ROM", ROM), ("RESCUE.TXT", b"adapter=02:00.0\n")),),
        cards=(Card("01:00.0"), Card("02:00.0", subsystem="1234")), sounded=("0",),
        flashes=("-f /run/rescue.rom --pci=02:00.0",)),
    Row("write-protected-before-the-flash", (stick(*WITH_ROM, readonly=True),), sounded=("23",),
        flashes=(), last_line="/dev/sda1 is write-protected", after=NOT_FLASHED),
    Row("full-stick-16-kib-free", (stick(("RESCUE.ROM", ROM), ("RESCUE.LOG", b"old\r\n"), free_kib=16),),
        sounded=("23",), flashes=(), last_line="the medium cannot take this run's files",
        after=NOT_FLASHED + (("sda1", "RESCUE.LOG", b"old\r\n", None),)),
    Row("full-stick-nothing-free", (stick(*WITH_ROM, free_kib=0),), sounded=("23",), flashes=(),
        after=NOT_FLASHED),
    Row("full-after-the-check-is-saved-in-its-room", (stick(*WITH_ROM, free_kib=400),),
        words="txrescue.after-check=full", sounded=("0",),
        after=FLASHED + (("sda1", "BEFORE.BIN", OLD_PART, None),)),
    Row("read-only-after-the-check-is-not-saved", (stick(*WITH_ROM),),
        words="txrescue.after-check=readonly", keys=("none", "other"),
        sounded=("0 (not-saved)",), last_line="NOT SAVED: the part's old contents and the log are in RAM only",
        ram_after=(("before-1.bin", True), ("rescue.log", True)), banner="NOT SAVED"),
    Row("not-saved-then-enter-saves-to-another-stick",
        (stick(*WITH_ROM), Medium("sdb1", kind="fat", label="ANY")),
        words="txrescue.after-check=readonly", keys=("none", "enter", "other"),
        sounded=("0 (not-saved)", "0"), flashes=("-f /run/rescue.rom",),
        after=(("sdb1", "BEFORE.BIN", OLD_PART, None), ("sdb1", "RESCUE.LOG", TEXT, "status 0"),
               ("sda1", "RESCUE.ROM", ROM, None)),
        ram_after=(("before-1.bin", False),)),
    Row("enter-after-a-failure-flashes-again", (stick(*WITH_ROM),),
        runs=(Run(1, last_line="Miscompare at 000100h"), Run(0)), keys=("none", "enter", "none", "other"),
        sounded=("1", "0"), flashes=("--dump=/run/before-1.bin", "--dump=/run/before-2.bin"),
        after=(("sda1", "BEFORE.BIN", OLD_PART, None), ("sda1", "BEFORE2.BIN", OLD_PART, None),
               ("sda1", "FLASHED.ROM", ROM, None))),
    Row("enter-after-an-untouched-refusal-does-not-flash", (stick(*WITH_ROM),),
        runs=(Run(4, dumps=False, last_line="Supported device not found"),), keys=("none", "enter"),
        sounded=("4",), flashes=("-f /run/rescue.rom",),
        last_line="REFUSED by tx_prom (status 4), the card untouched: no supported card was found",
        after=NOT_FLASHED),
    Row("a-key-cancels-the-countdown", (stick(*WITH_ROM),), keys=("other",), sounded=(),
        flashes=(), after=NOT_FLASHED + (("sda1", "RESCUE.LOG", TEXT, "Cancelled by a key"),)),
    Row("rehearsal-takes-the-pcs-card", (stick(*WITH_ROM),), mode="rehearse",
        cards=(Card("01:00.0", subsystem="1234"),), runs=(Run(9, dumps=True, last_line="subsystem IDs differ"),),
        sounded=("9",), flashes=("--adapter=0110,subsys=1234,rom=/run/blank.rom,eeprom=BF:B5 -- --dump=/run/before-1.bin",),
        last_line="Rehearsal: status 9, the image does not belong to this card",
        after=(("sda1", "BEFORE.BIN", None, None), ("sda1", "RESCUE.LOG", None, None),
               ("sda1", "REHEARSE.LOG", TEXT, "takes the IDs of the card at 01:00.0")),
        banner="see REHEARSE.LOG"),
    Row("rehearsal-without-a-card-cannot-judge", (stick(*WITH_ROM),), mode="rehearse",
        sounded=("0 (unjudged)",), flashes=("--adapter=0110,subsys=0000",),
        last_line="Rehearsal: status 0",
        after=(("sda1", "REHEARSE.LOG", TEXT, "cannot judge whether RESCUE.ROM fits"),)),
    Row("rehearsal-of-no-image", (stick(*WITH_ROM),), mode="rehearse", image="no-image",
        sounded=("9",), flashes=(), last_line="Rehearsal: REFUSED (status 9), the card untouched: r.rom is empty"),
    Row("too-little-ram", (stick(*WITH_ROM),), memory_kb=20000, sounded=(),
        last_line="REFUSED (status 28), the card untouched: this PC has less RAM",
        banner="tx_prom is not unpacked"),
    Row("shell-label", (stick(*WITH_ROM),), mode="shell", flashes=(), banner="are on PATH."),
]

# ---- The stubs -----------------------------------------------------------------

STUB_BUSYBOX = r"""#!/real/busybox sh
# The test's busybox: the applets that would reach the host's kernel are
# recorded or done within the scratch root; the rest are busybox's own.
name=${0##*/}
if [ "$name" = busybox ]; then
  name=$1
  shift
fi
record() { echo "$*" >>/test/calls; }
case $name in
  --install)
    for applet in $(/real/busybox --list); do
      [ -e "/bin/$applet" ] || /real/busybox ln -s busybox "/bin/$applet"
    done ;;
  mount)
    type= options= source= target=
    while [ $# -gt 0 ]; do
      case $1 in
        -t) type=$2; shift ;;
        -o) options=$2; shift ;;
        *) if [ -z "$source" ]; then source=$1; else target=$1; fi ;;
      esac
      shift
    done
    case ",$options," in *,remount,*) exit 0 ;; esac
    case $type in proc | sysfs | devtmpfs | securityfs | tmpfs) exit 0 ;; esac
    device=${source#/dev/}
    read -r kind flags <"$source" 2>/dev/null || { echo "mount: $source: no such device" >&2; exit 1; }
    [ "$kind" = "$type" ] || { echo "mount: $source: wrong fs type" >&2; exit 32; }
    /real/busybox mount --bind "/media/$device" "$target" || exit 1
    state=rw
    case " $flags ,$options, " in
      *" ro "*) [ "$options" = ro ] || echo "mount: $source is write-protected, mounting read-only" >&2
        state=ro ;;
      *,ro,*) state=ro ;;
    esac
    [ "$state" = ro ] && /real/busybox mount -o remount,bind,ro "$target"
    echo "$source $target $type $state,relatime 0 0" >>/proc/mounts ;;
  umount)
    /real/busybox umount "$1" || exit 1
    /real/busybox sed -i "\# $1 #d" /proc/mounts ;;
  blockdev)
    case $1 in --setro) echo "$(cat "$2") ro" >"$2.new" && /real/busybox mv "$2.new" "$2" ;; esac ;;
  modprobe) record "modprobe $*" ;;
  init) record init ;;
  reboot | poweroff) record "$name $*" ;;
  sleep | usleep) ;;
  *) exec /real/busybox "$name" "$@" ;;
esac
"""

# The keys of the row in turn: each countdown and tones call takes the next.
NEXT_KEY = r"""
next_key() {
  n=$(( $(cat /test/key-index) + 1 ))
  echo "$n" >/test/key-index
  key=$(sed -n "${n}p" /test/keys)
  echo "${key:-none}"
}
"""

STUB_HELPER = r"""#!/bin/sh
# The helper's console steps as the row answers them; its parsing is the real one's.
""" + NEXT_KEY + r"""
case $1 in
  countdown)
    [ "$(next_key)" = none ] && exit 0
    exit 1 ;;
  tones)
    status=$2 line=$4
    shift 4
    echo "tones $status${1:+ ($*)}" >>/test/calls
    printf '%s\n' "$line"
    case $(next_key) in
      enter)
        case " $* " in *" not-saved "*) exit 0 ;; esac
        [ "$(/bin/rescue-helper.real outcome "$status")" = changed ] && exit 0
        exit 1 ;;
      other) exit 1 ;;
      *) exit 3 ;;
    esac ;;
  fat-label)
    read -r kind label rest <"$2"
    [ -n "$label" ] && echo "$label" ;;
  *) exec /bin/rescue-helper.real "$@" ;;
esac
"""

STUB_FLASH = r"""#!/bin/sh
# A flash as the row has it: its arguments recorded, the part's old contents
# dumped where --dump says, its last line and its status.
echo "flash $*" >>/test/calls
n=$(( $(cat /test/run-index) + 1 ))
echo "$n" >/test/run-index
set -- $(sed -n "${n}p" /test/runs) "$@"
status=$1 dumps=$2
shift 2
for argument; do
  case $argument in --dump=*) dump=${argument#--dump=} ;; esac
done
[ "$dumps" = yes ] && [ -n "$dump" ] && cp /test/old-part "$dump"
sed -n "${n}p" /test/run-lines
exit "$status"
"""

STUB_INFO = r"""#!/bin/sh
case "$*" in
  "--cards --json") cat /test/cards.json ;;
  --cards) echo "(the PC's display adapters)" ;;
  --json*) cat /test/image.json ;;
  *) echo "(the image's facts)" ;;
esac
"""


def cards_json(cards):
    import json
    return json.dumps({"lockdown": "none", "cards": [
        {"location": c.location, "vendor_id": "10DE", "device_id": c.device,
         "subsystem_vendor_id": "10DE", "subsystem_id": c.subsystem, "chip": "GeForce2 MX",
         "supported": c.supported, "bus": "AGP", "driver": None, "draws_console": False,
         "kernel_word": None} for c in cards]})


def image_json(kind):
    import json
    facts = {"good": ("0110", "0000", True, []), "other-board": ("0110", "1234", True, []),
             "no-image": (None, None, False, ["r.rom is empty, so it is no video BIOS image"])}[kind]
    return json.dumps([{"file": "/run/rescue.rom", "device_id": facts[0], "subsystem_id": facts[1],
                        "supported": facts[2], "problems": facts[3]}])


# ---- The scratch root ----------------------------------------------------------


def write(path, content, mode=0o644):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content if isinstance(content, bytes) else content.encode())
    path.chmod(mode)


def newc(entries):
    """A cpio archive in the newc format: (name, mode, bytes or link target)."""
    out = io.BytesIO()
    for number, (name, mode, data) in enumerate(entries + [("TRAILER!!!", 0, b"")], start=1):
        data = data.encode() if isinstance(data, str) else data
        encoded = name.encode() + b"\0"
        header = "070701" + "".join(f"{value:08X}" for value in (
            number, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(encoded), 0))
        out.write(header.encode() + encoded)
        out.write(b"\0" * (-(110 + len(encoded)) % 4))
        out.write(data)
        out.write(b"\0" * (-len(data) % 4))
    return out.getvalue()


def shared_libraries(binary):
    listing = subprocess.run(["ldd", str(binary)], capture_output=True, text=True).stdout
    paths = []
    for line in listing.splitlines():
        for word in line.split():
            if word.startswith("/"):
                paths.append(pathlib.Path(word))
    return paths


def stage_two(helper):
    """The archive stage one unpacks: the start, the stubs, the real helper
    and the libraries it needs."""
    entries = [("lib/rescue/start", 0o100755, (REPO / "rescue/start").read_bytes()),
               ("etc/rescue-modules", 0o100644, "usb-storage\nvfat\n"),
               ("lib/modules/placeholder", 0o100644, "")]
    for program in ("tx_prom", "tx_prom-sim"):
        entries.append((f"bin/{program}", 0o100755, STUB_FLASH))
    entries.append(("bin/tx_prom-info", 0o100755, STUB_INFO))
    entries.append(("bin/rescue-helper", 0o100755, STUB_HELPER))
    entries.append(("bin/rescue-helper.real", 0o100755, helper.read_bytes()))
    for library in shared_libraries(helper):
        entries.append((str(library.resolve()).lstrip("/"), 0o100755, library.resolve().read_bytes()))
        if library.resolve() != library:
            entries.append((str(library).lstrip("/"), 0o120777, str(library.resolve())))
    return lzma.compress(newc(entries), check=lzma.CHECK_CRC32)


def build_root(root, row, stage2):
    write(root / "real/busybox", BUSYBOX.read_bytes(), 0o755)
    write(root / "bin/busybox", STUB_BUSYBOX, 0o755)
    (root / "bin/sh").symlink_to("/real/busybox")
    init = (REPO / "rescue/init").read_text()
    init = init.replace("@MEMORY_FLOOR_KB@", str(MEMORY_FLOOR_KB)).replace("@MEMORY_FLOOR_MB@", "44")
    write(root / "init", init, 0o755)
    write(root / "lib/rescue/common.sh", (REPO / "rescue/common.sh").read_bytes())
    write(root / "etc/rescue-version", "9.99\n")
    write(root / "etc/rescue-build-id", BUILD_ID + "\n")
    write(root / "etc/rescue-too-little-ram.tones", "440 600\n0 200\n440 600\n")
    write(root / "stage2.cpio.xz", stage2)
    for folder in ("run", "tmp", "sbin", "media"):
        (root / folder).mkdir(parents=True, exist_ok=True)
    words = f"quiet txrescue.mode={row.mode} txrescue.rounds=1 {row.words}"
    write(root / "proc/cmdline", words + "\n")
    write(root / "proc/meminfo", f"MemTotal:       {row.memory_kb} kB\nMemFree:        1000 kB\n")
    write(root / "proc/mounts", "rootfs / rootfs rw 0 0\n")
    for setting, value in (("kernel/printk", "7 4 1 7"), ("kernel/ctrl-alt-del", "1"),
                           ("kernel/sysrq", SYSRQ_BEFORE), ("vm/drop_caches", "0")):
        write(root / "proc/sys" / setting, value + "\n")
    for terminal in ("tty1", "ttyS0", "console"):
        write(root / "dev" / terminal, "")
    write(root / "dev/port", b"\0" * 256)
    for device in ("null", "zero"):
        write(root / "dev" / device, "")
    for medium in row.media:
        (root / "sys/class/block" / medium.device).mkdir(parents=True)
        kind = {"own": "vfat", "fat": "vfat", "iso": "iso9660", "none": "none"}[medium.kind]
        flags = (medium.label if medium.kind == "fat" else "") + (" ro" if medium.readonly else "")
        write(root / "dev" / medium.device, f"{kind} {flags}".rstrip() + "\n")
        (root / "media" / medium.device).mkdir()
    test = root / "test"
    write(test / "calls", "")
    write(test / "keys", "".join(key + "\n" for key in row.keys))
    write(test / "key-index", "0")
    write(test / "run-index", "0")
    write(test / "runs", "".join(f"{run.status} {'yes' if run.dumps else 'no'}\n" for run in row.runs))
    write(test / "run-lines", "".join(run.last_line + "\n" for run in row.runs))
    write(test / "old-part", OLD_PART)
    write(test / "cards.json", cards_json(row.cards))
    write(test / "image.json", image_json(row.image))


# Run inside the namespaces, as their root: the media's file systems, the
# host's /dev/null and /dev/zero bound in, then the start.
INSIDE = r"""
set -e
root=$1
shift
while [ $# -gt 0 ]; do
  device=$1 size=$2
  shift 2
  mount -t tmpfs -o "size=$size" tmpfs "$root/media/$device"
  cp -a "$root/media-files/$device/." "$root/media/$device/"
done
mount --bind /dev/null "$root/dev/null"
mount --bind /dev/zero "$root/dev/zero"
set +e
timeout %d chroot "$root" /init
echo "$?" >"$root/test/exit"
for device in $(ls "$root/media"); do
  cp -a "$root/media/$device/." "$root/media-after/$device/"
done
""" % ROW_TIME_LIMIT_S


def prepare_media(root, row):
    """Each medium's files, and the size of its tmpfs: room for them and the
    free space the row asks (a stick without a limit gets 8 MiB)."""
    arguments = []
    for medium in row.media:
        files = root / "media-files" / medium.device
        files.mkdir(parents=True)
        (root / "media-after" / medium.device).mkdir(parents=True)
        if medium.kind in ("own", "iso"):
            write(files / "TXRESCUE.ID", BUILD_ID + "\n")
        for name, content in medium.files:
            write(files / name, content)
        used = sum(-(-max(path.stat().st_size, 1) // 4096) * 4096 for path in files.iterdir())
        size = used + (medium.free_kib * 1024 if medium.free_kib is not None else 8 << 20)
        arguments += [medium.device, str(max(size, 4096))]
    return arguments


# ---- Checking a row ------------------------------------------------------------


def calls_of(root, prefix):
    return [line[len(prefix):] for line in (root / "test/calls").read_text().splitlines()
            if line.startswith(prefix)]


def check(root, row):
    problems = []
    screen = (root / "dev/tty1").read_text(errors="replace")
    lines = [line for line in screen.splitlines() if line.strip()]
    banner_at = next((i for i, line in enumerate(lines) if line.startswith("Shells:")), None)
    if banner_at is None:
        problems.append("the shells never came")
        return problems, screen
    if row.last_line and (banner_at == 0 or row.last_line not in lines[banner_at - 1]):
        problems.append(f"the last line before the shells is {lines[banner_at - 1]!r}, "
                        f"not one with {row.last_line!r}")
    if row.banner and not any(row.banner in line for line in lines[banner_at:]):
        problems.append(f"the banner lacks {row.banner!r}")
    calls = calls_of(root, "")
    if "init" not in calls:
        problems.append("busybox init was never started")
    if row.mode != "shell" and row.memory_kb >= MEMORY_FLOOR_KB and not any(call.startswith("modprobe -q -a usb-storage vfat") for call in calls):
        problems.append("the modules were not loaded")
    sounded = tuple(calls_of(root, "tones "))
    if sounded != row.sounded:
        problems.append(f"sounded {sounded}, expected {row.sounded}")
    flashes = calls_of(root, "flash ")
    if row.flashes is not None:
        if len(flashes) != len(row.flashes):
            problems.append(f"{len(flashes)} flashes ({flashes}), expected {len(row.flashes)}")
        for made, wanted in zip(flashes, row.flashes):
            if wanted not in made:
                problems.append(f"the flash {made!r} lacks {wanted!r}")
    for device, name, content, text in row.after:
        path = root / "media-after" / device / name
        if content is None:
            if path.exists():
                problems.append(f"{device}: {name} is there")
        elif not path.exists():
            problems.append(f"{device}: {name} is not there")
        elif content is TEXT:
            if text.encode() not in path.read_bytes():
                problems.append(f"{device}: {name} lacks {text!r}")
        elif path.read_bytes() != content:
            problems.append(f"{device}: {name} does not hold what it should")
    for name, present in row.ram_after:
        if (root / "run" / name).exists() != present:
            problems.append(f"/run/{name} is {'gone' if present else 'still there'}")
    settings = {name: (root / "proc/sys/kernel" / name).read_text().strip()
                for name in ("printk", "ctrl-alt-del", "sysrq")}
    if settings != {"printk": "1", "ctrl-alt-del": "0", "sysrq": SYSRQ_BEFORE}:
        problems.append(f"kernel settings at the end: {settings}")
    for log in (root / "media-after").glob("*/*.LOG"):
        data = log.read_bytes()
        if data.count(b"\n") != data.count(b"\r\n"):
            problems.append(f"{log.name} has a line end without CR")
    if row.memory_kb < MEMORY_FLOOR_KB:
        port = (root / "dev/port").read_bytes()
        if port[0x43] != 0xB6 or (root / "lib/rescue/start").exists():
            problems.append("too little RAM: the speaker was not sounded, or stage two was unpacked")
    return problems, screen + "\n---- calls\n" + (root / "test/calls").read_text()


def run_row(row, stage2, work):
    """(row, passed, report); the scratch root stays where the row failed."""
    root = pathlib.Path(tempfile.mkdtemp(prefix=row.name + ".", dir=work))
    build_root(root, row, stage2)
    media = prepare_media(root, row)
    result = subprocess.run(
        ["unshare", "--user", "--map-root-user", "--mount", "--pid", "--fork", "--kill-child",
         "sh", "-c", INSIDE, "inside", str(root)] + media,
        capture_output=True, text=True, timeout=ROW_TIME_LIMIT_S + 30)
    problems, report = check(root, row)
    if result.returncode != 0:
        problems.append(f"the namespaces' shell ended with {result.returncode}")
    report += "\n---- the namespaces' output\n" + result.stdout + result.stderr
    if not problems:
        shutil.rmtree(root, ignore_errors=True)
    return problems, report


def can_run(helper):
    if not helper.exists():
        return f"{helper} is not built"
    libraries = subprocess.run(["ldd", str(helper)], capture_output=True, text=True).stdout
    if "libasan" in libraries or "libubsan" in libraries:
        # The sanitizers' runtime reads /proc, which the scratch root has as plain files.
        return "a sanitized helper cannot run in the scratch root (its /proc is plain files)"
    if not BUSYBOX.exists() or b"statically linked" not in subprocess.run(
            ["file", str(BUSYBOX)], capture_output=True).stdout:
        return f"{BUSYBOX} is no static busybox (install busybox-static: scripts/setup.sh default)"
    probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "--pid", "--fork",
                            "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        return f"this machine gives no user namespaces ({probe.stderr.strip()})"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--show", action="store_true")
    options = parser.parse_args()
    helper = pathlib.Path(options.build).resolve() / "rescue-helper"
    missing = can_run(helper)
    if missing:
        print(f"rescue start rows skipped: {missing}")
        return SKIP
    rows = [row for row in ROWS if not options.only or row.name in options.only]
    work = pathlib.Path(tempfile.mkdtemp(prefix="rescue-start."))
    stage2 = stage_two(helper)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for row, (problems, report) in zip(rows, pool.map(lambda r: run_row(r, stage2, work), rows)):
            print(f"{'FAIL' if problems else 'ok  '} {row.name}" + (": " + "; ".join(problems) if problems else ""))
            if problems or options.show:
                print(report)
            failed += bool(problems)
    print(f"rescue start rows: {len(rows) - failed} of {len(rows)} passed")
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
