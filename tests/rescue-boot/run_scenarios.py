#!/usr/bin/env python3
"""Boots the rescue stick's images in QEMU, one scenario a row, and checks
what its owner would see, hear and find on the stick afterwards.

    tests/rescue-boot/run_scenarios.py IMAGE_FOLDER [--jobs N] [--only NAME...]

IMAGE_FOLDER holds tx-prom-rescue-VERSION.img and .iso (scripts/rescue-image.sh).
The images are copied for each scenario; the originals are never written.
Each scenario has a hard time limit; on a failure its serial log is printed.
The PC speaker is recorded (a recording keeps the tones, not the silences),
so the tones are compared as the runs of one pitch that they make.
"""

import argparse
import array
import concurrent.futures
import os
import pathlib
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import wave

HERE = pathlib.Path(__file__).resolve().parent

# A valid image for the bench's default card (10DE:0110, subsystem 0000):
# written by tx_prom-sim at the start, from the build named by TXPROM_SIM.
GOOD_ROM = "good.rom"

# The tones, merged as a recording without silences merges them: (Hz, ms).
def ticks(seconds):
    return [(1000, 100 * seconds)]

SUCCESS = [(523, 200), (659, 200), (784, 200)]
CANCELLED = [(300, 400)]

def untouched(status_tones):
    return [(440, 1200)] + status_tones

def changed(status_tones):
    return [(220, 1800)] + status_tones

def digits(status):
    tones = []
    for index, digit in enumerate(str(status)):
        hz = 880 if index % 2 == 0 else 660
        tones.append((hz, 600 if digit == "0" else 200 * int(digit)))
    return tones

CRLF_TXT = b"accept-board=0000:1234\r\n"
UNREADABLE_TXT = b"\xef\xbb\xbfadapter=01:00.0\r\nflash=yes\r\n"

# medium: how the PC sees the images. label and words: typed at the boot
# prompt. files: put on the stick's FAT before the boot. keys: (serial text
# to wait for, QEMU sendkey name). expect: the last "rescue: result" line.
# tones: expected in the recording from the start. shell_key: sent once the
# shells are there. still_running: whether QEMU (run with -no-reboot, so a
# restart ends it) must still run at the end. after: per file on the
# FAT, "absent", "ff" (every byte FFh), "rom" (the good image) or a text the
# file holds.
SCENARIOS = [
    dict(name="ehci-stick-bench-flash", medium="img-ehci", label="rescue",
         words="txrescue.bench=1", files={"RESCUE.ROM": GOOD_ROM},
         expect="status 0", tones=ticks(2) + SUCCESS,
         after={"RESCUE.LOG": "tx_prom ended with status 0", "BEFORE.BIN": "ff",
                "FLASHED.ROM": "rom", "RESCUE.ROM": "absent", "REHEARSE.LOG": "absent"}),
    dict(name="second-run-keeps-before", medium="img-ehci", label="rescue",
         words="txrescue.bench=1",
         files={"RESCUE.ROM": GOOD_ROM, "BEFORE.BIN": b"the first run's backup"},
         expect="status 0", tones=ticks(2) + SUCCESS,
         after={"BEFORE.BIN": "the first run's backup", "BEFORE2.BIN": "ff",
                "FLASHED.ROM": "rom"}),
    dict(name="uhci-stick-rehearse", medium="img-uhci", label="rehearse", words="",
         files={"RESCUE.ROM": GOOD_ROM}, expect="status 0", tones=ticks(2) + SUCCESS,
         after={"REHEARSE.LOG": "tx_prom ended with status 0", "RESCUE.LOG": "absent",
                "BEFORE.BIN": "absent", "RESCUE.ROM": "rom"}),
    dict(name="ide-disk-bench-fault", medium="img-ide", label="rescue",
         words="txrescue.bench=1 txrescue.fault=stuck-byte=0x100",
         files={"RESCUE.ROM": GOOD_ROM}, expect="status 1",
         tones=ticks(2) + changed(digits(1)),
         after={"RESCUE.LOG": "tx_prom ended with status 1", "RESCUE.ROM": "rom",
                "FLASHED.ROM": "absent"}, still_running=True),
    dict(name="enter-flashes-again", medium="img-ehci", label="rescue",
         words="txrescue.bench=1 txrescue.fault=stuck-byte=0x100", files={"RESCUE.ROM": GOOD_ROM},
         keys=[("Press Enter to flash again", "ret")], expect="status 1", flashes=2,
         after={"RESCUE.LOG": "=== again", "RESCUE.ROM": "rom", "BEFORE2.BIN": "ff"}),
    dict(name="board-mismatch", medium="img-ehci", label="rehearse", words="txrescue.subsys=1234",
         files={"RESCUE.ROM": GOOD_ROM}, expect="status 9",
         tones=ticks(2) + untouched(digits(9)),
         after={"REHEARSE.LOG": "--accept-board in tx_prom(1)", "RESCUE.ROM": "rom"}),
    dict(name="board-accepted-crlf", medium="img-ehci", label="rescue",
         words="txrescue.bench=1 txrescue.subsys=1234",
         files={"RESCUE.ROM": GOOD_ROM, "RESCUE.TXT": CRLF_TXT}, expect="status 0",
         tones=ticks(2) + SUCCESS,
         after={"RESCUE.LOG": "--accept-board: flashing an image for board 0000 onto a card "
                              "that reports 1234", "FLASHED.ROM": "rom"}),
    dict(name="settings-not-understood", medium="img-ehci", label="rescue",
         words="txrescue.bench=1",
         files={"RESCUE.ROM": GOOD_ROM, "RESCUE.TXT": UNREADABLE_TXT}, expect="refused",
         tones=untouched(digits(0)),
         after={"RESCUE.LOG": "line 2 is not understood", "BEFORE.BIN": "absent",
                "RESCUE.ROM": "rom"}, log_lacks="Tarnex"),
    dict(name="key-cancels", medium="img-ehci", label="rescue", words="txrescue.bench=1",
         countdown=5, files={"RESCUE.ROM": GOOD_ROM}, keys=[("Flashing in 3 s", "spc")],
         expect="cancelled", tones=ticks(2) + CANCELLED,
         after={"RESCUE.LOG": "Cancelled by a key", "BEFORE.BIN": "absent",
                "RESCUE.ROM": "rom"}, log_lacks="Tarnex"),
    dict(name="ctrl-alt-del-and-sysrq-ignored", medium="img-ehci", label="rescue", words="txrescue.bench=1",
         countdown=3, files={"RESCUE.ROM": GOOD_ROM},
         keys=[("Flashing in 2 s", "ctrl-alt-delete"), ("rescue: flash begins", "ctrl-alt-delete"),
               ("rescue: result status 0", "alt-sysrq-b")],
         expect="status 0", tones=ticks(3), after={"FLASHED.ROM": "rom"}, still_running=True),
    dict(name="own-vga-card-refused", medium="img-ehci", label="rescue", words="",
         files={"RESCUE.ROM": GOOD_ROM}, expect="status 4", tones=ticks(2) + untouched(digits(4)),
         after={"RESCUE.LOG": "Supported device not found", "BEFORE.BIN": "absent",
                "RESCUE.ROM": "rom"}),
    dict(name="adapter-named-is-no-supported-card", medium="img-ehci", label="rescue", words="",
         files={"RESCUE.ROM": GOOD_ROM, "RESCUE.TXT": b"adapter=00:02.0\n"}, expect="refused",
         tones=untouched(digits(0)),
         after={"RESCUE.LOG": "names adapter=00:02.0, and no supported card is there",
                "RESCUE.ROM": "rom", "BEFORE.BIN": "absent"}, log_lacks="Tarnex"),
    dict(name="no-rom-help-and-shells", medium="img-ehci", label="rescue", words="",
         files={}, expect=None, screen="No RESCUE.ROM on", after={"RESCUE.LOG": "absent"},
         # In the shells Alt-SysRq-B restarts again, as the kernel has it.
         shell_key="alt-sysrq-b", still_running=False),
    dict(name="cd-with-rom-stick", medium="iso-cd+rom-stick", label="rescue",
         words="txrescue.bench=1", files={"RESCUE.ROM": GOOD_ROM}, expect="status 0",
         tones=ticks(2) + SUCCESS,
         after={"RESCUE.LOG": "tx_prom ended with status 0", "BEFORE.BIN": "ff",
                "FLASHED.ROM": "rom"}),
    dict(name="cd-alone-help", medium="iso-cd", label="rescue", words="", files={},
         expect=None, screen="no FAT stick or floppy labelled TXRESCUE", after={}),
    dict(name="iso-on-a-stick-rehearse-with-rom-stick", medium="iso-ehci+rom-stick",
         label="rehearse", words="", files={"RESCUE.ROM": GOOD_ROM}, expect="status 0",
         tones=ticks(2) + SUCCESS, after={"REHEARSE.LOG": "status 0", "RESCUE.ROM": "rom"}),
    dict(name="two-sticks-refused", medium="img-ehci+img-ehci", label="rescue",
         words="txrescue.bench=1", files={"RESCUE.ROM": GOOD_ROM}, expect="refused",
         tones=untouched(digits(0)), after={"RESCUE.ROM": "rom", "BEFORE.BIN": "absent"},
         log_lacks="Tarnex"),
    dict(name="64-mb-rehearse", medium="img-ehci", label="rehearse", words="", memory=64,
         files={"RESCUE.ROM": GOOD_ROM}, expect="status 0", tones=ticks(2) + SUCCESS,
         after={"REHEARSE.LOG": "status 0"}),
    dict(name="pentium2-without-pae", medium="img-ehci", label="rehearse", words="",
         cpu="pentium2,-pae", files={"RESCUE.ROM": GOOD_ROM}, expect="status 0",
         tones=ticks(2) + SUCCESS, after={"REHEARSE.LOG": "status 0"}),
    dict(name="pentium-refused-cmov", medium="img-ehci", label="rehearse",
         words="earlyprintk=serial,ttyS0,115200", cpu="pentium", files={}, expect=None,
         screen="cmov", after={}),
]

TIME_LIMIT_S = 150
PITCH_TOLERANCE = 0.04
LENGTH_TOLERANCE = 0.3
LENGTH_SLACK_MS = 80


def mtools_env():
    env = dict(os.environ)
    env["MTOOLS_SKIP_CHECK"] = "1"
    return env


def fat_of(image):
    # The stick's FAT partition starts at sector 2048; a ROM stick is a bare FAT.
    return f"{image}@@1M" if image.suffix == ".img" else str(image)


def put_files(fat, files, roms):
    for name, content in files.items():
        source = roms / content if isinstance(content, str) else None
        if source is None:
            source = roms / (name + ".content")
            source.write_bytes(content)
        subprocess.run(["mcopy", "-o", "-i", fat, str(source), "::/" + name], check=True,
                       env=mtools_env())


def read_file(fat, name):
    result = subprocess.run(["mtype", "-i", fat, "::/" + name], capture_output=True,
                            env=mtools_env())
    return result.stdout if result.returncode == 0 else None


class Machine:
    """QEMU with its serial port and monitor on sockets of our own."""

    def __init__(self, folder, arguments):
        self.serial_path = folder / "serial"
        self.monitor_path = folder / "monitor"
        self.log = b""
        command = ["qemu-system-i386", "-display", "none", "-no-reboot",
                   "-chardev", f"socket,id=serial,path={self.serial_path},server=on,wait=on",
                   "-serial", "chardev:serial",
                   "-monitor", f"unix:{self.monitor_path},server=on,wait=off"] + arguments
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.serial = self._connect(self.serial_path)
        self.serial.setblocking(False)
        self.monitor = self._connect(self.monitor_path)

    def _connect(self, path):
        for _ in range(200):
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.connect(str(path))
                return connection
            except OSError:
                time.sleep(0.05)
        raise RuntimeError(f"QEMU did not open {path}: {self.process.stdout.read().decode()}")

    def read(self):
        try:
            while True:
                chunk = self.serial.recv(65536)
                if not chunk:
                    break
                self.log += chunk
        except BlockingIOError:
            pass

    def wait_for(self, text, deadline, start=0):
        needle = text.encode()
        while time.monotonic() < deadline:
            self.read()
            at = self.log.find(needle, start)
            if at >= 0:
                return at + len(needle)
            if self.process.poll() is not None:
                self.read()
                return -1
            time.sleep(0.05)
        return -1

    def type(self, text):
        self.serial.setblocking(True)
        for character in text:
            self.serial.sendall(character.encode())
            time.sleep(0.02)
        self.serial.setblocking(False)

    def sendkey(self, key):
        self.monitor.sendall(f"sendkey {key}\n".encode())

    def running(self):
        return self.process.poll() is None

    def stop(self):
        if self.running():
            try:
                self.monitor.sendall(b"quit\n")
                self.process.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()


def media_arguments(medium, img, iso, rom_stick):
    drives = {
        "img-ehci": ["-device", "usb-ehci,id=ehci",
                     "-drive", f"if=none,id=stick,format=raw,file={img}",
                     "-device", "usb-storage,bus=ehci.0,drive=stick,bootindex=0"],
        "img-uhci": ["-device", "piix3-usb-uhci,id=uhci",
                     "-drive", f"if=none,id=stick,format=raw,file={img}",
                     "-device", "usb-storage,bus=uhci.0,drive=stick,bootindex=0"],
        "img-ide": ["-drive", f"if=ide,index=0,format=raw,file={img}"],
        "iso-cd": ["-drive", f"if=ide,index=2,media=cdrom,format=raw,file={iso}", "-boot", "d"],
        "iso-ehci": ["-device", "usb-ehci,id=ehci",
                     "-drive", f"if=none,id=stick,format=raw,file={iso}",
                     "-device", "usb-storage,bus=ehci.0,drive=stick,bootindex=0"],
    }
    parts = medium.split("+")
    arguments = list(drives[parts[0]])
    for extra in parts[1:]:
        if extra == "rom-stick":
            # A second stick that the BIOS does not boot from.
            if "ehci" not in parts[0]:
                arguments += ["-device", "usb-ehci,id=ehci"]
            arguments += ["-drive", f"if=none,id=romstick,format=raw,file={rom_stick}",
                          "-device", "usb-storage,bus=ehci.0,drive=romstick"]
        elif extra == "img-ehci":
            twin = img.with_name("twin.img")
            shutil.copyfile(img, twin)
            arguments += ["-drive", f"if=none,id=twin,format=raw,file={twin}",
                          "-device", "usb-storage,bus=ehci.0,drive=twin"]
    return arguments


def tone_runs(path):
    """The runs of one pitch in the recording: [(Hz, ms)]."""
    with wave.open(str(path)) as recording:
        rate = recording.getframerate()
        channels = recording.getnchannels()
        frames = recording.readframes(recording.getnframes())
    samples = array.array("h")
    samples.frombytes(frames[: len(frames) // 2 * 2])
    samples = samples[::channels]
    rising = [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    runs = []
    for first, second in zip(rising, rising[1:]):
        hz = rate / (second - first)
        ms = (second - first) * 1000 / rate
        if runs and abs(runs[-1][0] - hz) <= PITCH_TOLERANCE * hz:
            count = runs[-1][2] + 1
            runs[-1] = ((runs[-1][0] * runs[-1][2] + hz) / count, runs[-1][1] + ms, count)
        else:
            runs.append((hz, ms, 1))
    # A pitch change cuts one period in two: drop such slivers.
    return [(round(hz), round(ms)) for hz, ms, count in runs if ms >= 30]


def merged(tones):
    """Tones of one pitch in a row as one: a beep that restarts in phase
    with the one before it leaves no mark in the recording."""
    runs = []
    for hz, ms in tones:
        if runs and abs(runs[-1][0] - hz) <= PITCH_TOLERANCE * hz:
            runs[-1] = (runs[-1][0], runs[-1][1] + ms)
        else:
            runs.append((hz, ms))
    return runs


def tones_match(heard, expected):
    heard, expected = merged(heard), merged(expected)
    if len(heard) < len(expected):
        return False
    for (hz, ms), (want_hz, want_ms) in zip(heard, expected):
        if abs(hz - want_hz) > PITCH_TOLERANCE * want_hz:
            return False
        if abs(ms - want_ms) > LENGTH_TOLERANCE * want_ms + LENGTH_SLACK_MS:
            return False
    return True


def check_after(fat, after, good_rom):
    problems = []
    for name, want in after.items():
        content = read_file(fat, name)
        if want == "absent":
            if content is not None:
                problems.append(f"{name} is on the stick")
        elif content is None:
            problems.append(f"{name} is not on the stick")
        elif want == "ff":
            if not content or content.count(0xFF) != len(content):
                problems.append(f"{name} is not all FFh")
        elif want == "rom":
            if content != good_rom:
                problems.append(f"{name} is not the image")
        elif want.encode() not in content:
            problems.append(f"{name} lacks {want!r}")
    return problems


def run(scenario, images, work):
    folder = pathlib.Path(tempfile.mkdtemp(prefix=scenario["name"] + ".", dir=work))
    roms = folder / "files"
    roms.mkdir()
    shutil.copyfile(work / GOOD_ROM, roms / GOOD_ROM)
    img = folder / "stick.img"
    iso = folder / "cd.iso"
    rom_stick = folder / "romstick.fat"
    shutil.copyfile(images["img"], img)
    shutil.copyfile(images["iso"], iso)
    subprocess.run(["truncate", "-s", "8M", str(rom_stick)], check=True)
    subprocess.run(["mkfs.fat", "-n", "TXRESCUE", str(rom_stick)], check=True,
                   stdout=subprocess.DEVNULL)
    fat = fat_of(rom_stick) if "rom-stick" in scenario["medium"] else fat_of(img)
    put_files(fat, scenario["files"], roms)

    recording = folder / "speaker.wav"
    arguments = ["-m", str(scenario.get("memory", 128)), "-cpu", scenario.get("cpu", "pentium2"),
                 "-audiodev", f"wav,id=speaker,path={recording}",
                 "-machine", "pc,pcspk-audiodev=speaker"]
    arguments += media_arguments(scenario["medium"], img, iso, rom_stick)
    started = time.monotonic()
    deadline = started + TIME_LIMIT_S
    machine = Machine(folder, arguments)
    problems = []
    try:
        if machine.wait_for("boot:", deadline) < 0:
            problems.append("no boot prompt")
            return problems, machine.log, time.monotonic() - started
        words = [scenario["label"], scenario["words"],
                 f"txrescue.countdown={scenario.get('countdown', 2)}", "txrescue.rounds=1"]
        machine.type(" ".join(word for word in words if word) + "\r")
        for wanted, key in scenario.get("keys", []):
            if machine.wait_for(wanted, deadline) < 0:
                problems.append(f"no {wanted!r} to press {key} at")
                return problems, machine.log, time.monotonic() - started
            machine.sendkey(key)
        if scenario.get("screen"):
            if machine.wait_for(scenario["screen"], deadline) < 0:
                problems.append(f"the screen never said {scenario['screen']!r}")
        if scenario["expect"] is not None:
            at = machine.wait_for("rescue: result ", deadline)
            if at < 0:
                problems.append("no result")
                return problems, machine.log, time.monotonic() - started
            line = machine.log[at:].split(b"\r")[0].split(b"\n")[0].decode(errors="replace")
            if line != scenario["expect"]:
                problems.append(f"result {line!r}, expected {scenario['expect']!r}")
        if scenario.get("screen") != "cmov" and machine.wait_for("rescue: shell ready", deadline) < 0:
            problems.append("the shells never came")
        if scenario.get("shell_key"):
            time.sleep(2)
            machine.sendkey(scenario["shell_key"])
            time.sleep(5)
        if scenario.get("still_running") and not machine.running():
            problems.append("the PC did not keep running")
        if scenario.get("still_running") is False and machine.running():
            problems.append("the PC kept running")
        flashes = machine.log.count(b"rescue: flash begins")
        if flashes != scenario.get("flashes", flashes):
            problems.append(f"{flashes} flashes, expected {scenario['flashes']}")
        if scenario.get("log_lacks") and scenario["log_lacks"].encode() in machine.log:
            problems.append(f"the screen shows {scenario['log_lacks']!r}")
    finally:
        machine.stop()
    if scenario.get("tones"):
        heard = tone_runs(recording)
        if not tones_match(heard, scenario["tones"]):
            problems.append(f"tones {merged(heard)[:12]}, expected {merged(scenario['tones'])}")
    problems += check_after(fat, scenario["after"], (work / GOOD_ROM).read_bytes())
    seconds = time.monotonic() - started
    return problems, machine.log, seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("images")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--show", action="store_true", help="print every serial log")
    parser.add_argument("--sim", default=os.environ.get("TXPROM_SIM", "build/default/tx_prom-sim"))
    options = parser.parse_args()
    folder = pathlib.Path(options.images)
    images = {"img": next(folder.glob("tx-prom-rescue-*.img")),
              "iso": next(folder.glob("tx-prom-rescue-*.iso"))}
    work = pathlib.Path(tempfile.mkdtemp(prefix="rescue-boot."))
    saved = work / "saved.rom"
    subprocess.run([options.sim, f"--save={saved}", "--", "-c"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    (work / GOOD_ROM).write_bytes(saved.read_bytes()[:65536])

    chosen = [s for s in SCENARIOS if not options.only or s["name"] in options.only]
    failed = 0
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        results = {pool.submit(run, scenario, images, work): scenario for scenario in chosen}
        for future in concurrent.futures.as_completed(results):
            scenario = results[future]
            outcome = future.result()
            problems, log, seconds = outcome
            if problems or options.show:
                failed += 1 if problems else 0
                print(f"{'FAIL' if problems else 'ok  '} {scenario['name']} ({seconds:.0f} s): "
                      + "; ".join(problems))
                print("---- serial log of " + scenario["name"])
                print(log.decode(errors="replace").replace("\r", ""))
                print("----")
            else:
                print(f"ok   {scenario['name']} ({seconds:.0f} s)")
            sys.stdout.flush()
    print(f"rescue boot scenarios: {len(chosen) - failed} of {len(chosen)} passed "
          f"in {time.monotonic() - started:.0f} s")
    if failed == 0:
        shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
