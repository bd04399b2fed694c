"""What the project's QEMU scenarios share: lanes of one CPU each, QEMU with
its serial port and monitor on sockets of the scenario's own, and virtual
cards served by tx_prom-vcard through QEMU's multi-process PCI proxy. Every
process a scenario starts is pinned to its lane's CPU and ends with it.
"""

import concurrent.futures
import os
import pathlib
import queue
import re
import socket
import subprocess
import time
import traceback


def lane_cpus(jobs=None):
    """The CPUs of the affinity this process inherited, one a lane."""
    cpus = sorted(os.sched_getaffinity(0))
    return cpus[:jobs] if jobs else cpus


def run_in_lanes(items, run_one, cpus):
    """run_one(item, cpu) for every item, as many at once as there are
    CPUs, each on a CPU of its own; yields (item, result) as they end. A
    result is (problems, report, seconds); a scenario that raises has the
    exception as its problem and the traceback as its report."""
    free = queue.Queue()
    for cpu in cpus:
        free.put(cpu)

    def on_a_lane(item):
        cpu = free.get()
        started = time.monotonic()
        try:
            return run_one(item, cpu)
        except Exception as error:  # one scenario's crash is its own failure
            return [f"the scenario broke: {error}"], traceback.format_exc(), time.monotonic() - started
        finally:
            free.put(cpu)

    with concurrent.futures.ThreadPoolExecutor(len(cpus)) as pool:
        futures = {pool.submit(on_a_lane, item): item for item in items}
        for future in concurrent.futures.as_completed(futures):
            yield futures[future], future.result()


def pinned_to(cpu):
    return lambda: os.sched_setaffinity(0, {cpu})


def proxy_missing(qemu):
    """Why this machine's QEMU cannot serve a virtual card, or None."""
    try:
        devices = subprocess.run([qemu, "-device", "help"], capture_output=True, text=True,
                                 timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"{qemu} cannot be run ({error})"
    if '"x-pci-proxy-dev"' not in devices:
        return f"{qemu} has no x-pci-proxy-dev (QEMU's multi-process PCI proxy)"
    return None


def shared_memory(megabytes, machine="pc"):
    """Guest RAM in a memfd that the proxy can share, as it must be."""
    return ["-m", f"{megabytes}M",
            "-object", f"memory-backend-memfd,id=mem,size={megabytes}M,share=on",
            "-machine", f"{machine},accel=tcg,memory-backend=mem"]


class VirtualCard:
    """One card of tx_prom-vcard behind QEMU's proxy: the socket pair, its
    part file, its access log and its control socket."""

    def __init__(self, binary, folder, name, cpu, adapter="0110", part=b"", boot0=0):
        self.name = name
        self.part_file = folder / f"{name}.part"
        self.log_file = folder / f"{name}.log"
        self.stderr_file = folder / f"{name}.stderr"
        self.control_path = folder / f"{name}.control"
        self.part_file.write_bytes(part)
        ours, self.qemu_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        os.set_inheritable(ours.fileno(), True)
        os.set_inheritable(self.qemu_end.fileno(), True)
        with open(self.stderr_file, "wb") as stderr:
            self.process = subprocess.Popen(
                [str(binary), f"--fd={ours.fileno()}", f"--part-file={self.part_file}",
                 f"--adapter={adapter}", f"--boot0={boot0:08X}", f"--log={self.log_file}",
                 f"--control={self.control_path}"],
                pass_fds=[ours.fileno()], stderr=stderr, preexec_fn=pinned_to(cpu))
        ours.close()

    def device(self, slot):
        return ["-device",
                f"x-pci-proxy-dev,id={self.name},fd={self.qemu_end.fileno()},addr={slot:02x}.0"]

    def handed_over(self):
        """QEMU has its end now; the harness's copy goes."""
        self.qemu_end.close()

    def control(self, line):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(10)
            connection.connect(str(self.control_path))
            connection.sendall(line.encode() + b"\n")
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = connection.recv(256)
                if not chunk:
                    break
                answer += chunk
        return answer.decode().strip()

    def part(self):
        return self.part_file.read_bytes()

    def log(self):
        return self.log_file.read_text(errors="replace") if self.log_file.exists() else ""

    def between_marks(self, first, last):
        """The log's lines from the mark `first` to the mark `last`."""
        text = self.log()
        start = text.find(f" mark {first}\n")
        end = text.find(f" mark {last}\n", start + 1)
        if start < 0 or end < 0:
            return None
        return text[text.rfind("\n", 0, start) + 1:end]

    def stop(self):
        try:
            self.process.wait(15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        return self.process.returncode

    def failure_text(self):
        return self.stderr_file.read_text(errors="replace")


class Machine:
    """QEMU pinned to one CPU, with its serial port and monitor on sockets of
    the scenario's folder; it ends when the scenario does."""

    def __init__(self, qemu, folder, arguments, cpu, pass_fds=()):
        self.serial_path = folder / "serial"
        self.monitor_path = folder / "monitor"
        self.log = b""
        command = [qemu, "-display", "none", "-no-reboot",
                   "-chardev", f"socket,id=serial,path={self.serial_path},server=on,wait=on",
                   "-serial", "chardev:serial",
                   "-monitor", f"unix:{self.monitor_path},server=on,wait=off"] + arguments
        self.output_file = folder / "qemu.output"
        with open(self.output_file, "wb") as output:
            self.process = subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT,
                                            pass_fds=list(pass_fds), preexec_fn=pinned_to(cpu))
        self.serial = self._connect(self.serial_path)
        self.serial.setblocking(False)
        self.monitor = self._connect(self.monitor_path)

    def _connect(self, path):
        for _ in range(400):
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.connect(str(path))
                return connection
            except OSError:
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
        raise RuntimeError(f"QEMU did not open {path}: {self.output()}")

    def output(self):
        return self.output_file.read_text(errors="replace")

    def read(self):
        try:
            while True:
                chunk = self.serial.recv(65536)
                if not chunk:
                    break
                self.log += chunk
        except BlockingIOError:
            pass

    def wait_for(self, pattern, deadline, start=0, idle=None):
        """The end of the first match of the regular expression (bytes or
        str) after start, or -1 at the deadline or when QEMU ends; idle()
        is called between looks."""
        expression = re.compile(pattern.encode() if isinstance(pattern, str) else pattern)
        while time.monotonic() < deadline:
            self.read()
            found = expression.search(self.log, start)
            if found:
                return found
            if self.process.poll() is not None:
                self.read()
                return None
            if idle:
                idle()
            time.sleep(0.05)
        return None

    def type(self, text, pause=0.0):
        self.serial.setblocking(True)
        for character in text:
            self.serial.sendall(character.encode())
            if pause:
                time.sleep(pause)
        self.serial.setblocking(False)

    def sendkey(self, key):
        self.monitor.sendall(f"sendkey {key}\n".encode())

    def monitor_command(self, line):
        self.monitor.sendall(line.encode() + b"\n")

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
