#!/usr/bin/env python3
"""The virtual card's figures on this machine: accesses per second through
QEMU's proxy, QEMU's start to the guest's shell, and a 64 KB flash of a
byte-mode and a page-mode part beside the waits the program prescribes for
it (the bench's virtual seconds for the same flash), each with QEMU and the
card on one CPU and on two. Nothing here is a test.

    perf/virtual_card_figures.py [--build DIR] [--guest DIR] [--runs N]

The guest is tests/real-kernel/guest-image.sh's (build/guest by default).
"""

import argparse
import os
import pathlib
import platform
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "qemu"))
sys.path.insert(0, str(HERE.parent / "tests" / "real-kernel"))
import harness  # noqa: E402
import run_scenarios as scenarios  # noqa: E402

ACCESS = re.compile(r" bar-(read|write) ")


def machine_line():
    model = "unknown processor"
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    qemu = subprocess.run([scenarios.QEMU, "--version"], capture_output=True,
                          text=True).stdout.splitlines()[0]
    return f"{model}, {os.cpu_count()} CPUs, Linux {platform.release()}; {qemu}"


def bench_seconds(simulator, part, image):
    """The virtual seconds of the same flash on the simulated PC: the waits
    the program prescribes, and next to nothing else."""
    run = subprocess.run([str(simulator), f"--eeprom={part}", "--summary", "--", "-f", str(image)],
                         capture_output=True, text=True)
    return float(re.search(r"time_s=([0-9.]+)", run.stderr).group(1))


def one_boot(options, work, part, cpus, script):
    """Boots the guest with one card of that part, QEMU on cpus[0] and the
    card on cpus[-1], runs the script, and gives the seconds to the shell and
    the card's log between the marks begin and end with their times."""
    folder = pathlib.Path(tempfile.mkdtemp(dir=work))
    share = folder / "share"
    for sub in ("steps", "out", "requests"):
        (share / sub).mkdir(parents=True)
    shutil.copyfile(HERE.parent / "tests" / "real-kernel" / "guest_lib.sh", share / "guest_lib.sh")
    card_spec = scenarios.Card(part=part)
    old = scenarios.sample_part(options.simulator, folder, card_spec)
    (share / "new.rom").write_bytes(scenarios.new_image(old))
    card = harness.VirtualCard(options.vcard, folder, "card0", cpus[-1],
                               adapter=f"0110,eeprom={part}", part=old)
    scenario = scenarios.Scenario("figures", ())
    started = time.monotonic()
    machine = harness.Machine(scenarios.QEMU, folder,
                              scenarios.guest_arguments(scenario, options.guest, share, [card]),
                              cpus[0], pass_fds=[card.qemu_end.fileno()])
    card.handed_over()
    try:
        if machine.wait_for("guest: ready", started + 120) is None:
            raise RuntimeError("the guest did not start: " + machine.output())
        to_shell = time.monotonic() - started
        machine.type(". /host/guest_lib.sh\n")
        (share / "steps" / "figure.sh").write_text(
            "host card0 mark begin\n" + script + "\nhost card0 mark end\n")
        machine.type("step figure\n")
        if machine.wait_for(r"@@step figure ended with 0@@", time.monotonic() + 600,
                            idle=lambda: scenarios.serve_requests(share, [card])) is None:
            raise RuntimeError("the step failed: " + (share / "out" / "figure.err").read_text())
    finally:
        machine.stop()
        card.stop()
    window = card.between_marks("begin", "end")
    stamps = [float(line.split()[0]) for line in window.splitlines() if line.strip()]
    return to_shell, stamps[-1] - stamps[0], len(ACCESS.findall(window))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--guest", default="build/guest")
    parser.add_argument("--runs", type=int, default=1)
    options = parser.parse_args()
    build = pathlib.Path(options.build).resolve()
    options.simulator = build / "tx_prom-sim"
    options.vcard = build / "tx_prom-vcard"
    options.guest = pathlib.Path(options.guest).resolve()
    missing = harness.proxy_missing(scenarios.QEMU)
    if missing:
        print(f"no figures: {missing}")
        return 1
    cpus = harness.lane_cpus()
    layouts = [("one CPU", cpus[:1])] + ([("two CPUs", cpus[:2])] if len(cpus) > 1 else [])
    work = pathlib.Path(tempfile.mkdtemp(prefix="vcard-figures."))
    image = work / "new.rom"
    image.write_bytes(scenarios.new_image(scenarios.sample_part(options.simulator, work,
                                                                 scenarios.Card())))
    rows = {}
    for name, lane in layouts:
        best = {}
        for _ in range(options.runs):
            figures = {
                "dump": one_boot(options, work, "39SF010", lane, "tx_prom --dump=d.part"),
                "39SF010": one_boot(options, work, "39SF010", lane, "cp /host/new.rom . && tx_prom -f new.rom"),
                "29EE010": one_boot(options, work, "29EE010", lane, "cp /host/new.rom . && tx_prom -f new.rom"),
            }
            for key, value in figures.items():
                if key not in best or value[1] < best[key][1]:
                    best[key] = value
        to_shell = min(value[0] for value in best.values())
        rows[name] = {
            "accesses per second (a 128 KB --dump)": f"{best['dump'][2] / best['dump'][1]:,.0f}",
            "QEMU start to the guest's shell": f"{to_shell:.1f} s",
            "64 KB flash, 39SF010 (byte mode)": f"{best['39SF010'][1]:.1f} s, "
                                                f"{best['39SF010'][2]:,} accesses",
            "64 KB flash, 29EE010 (page mode)": f"{best['29EE010'][1]:.1f} s, "
                                                f"{best['29EE010'][2]:,} accesses",
        }
    waits = {part: bench_seconds(options.simulator, part, image) for part in ("39SF010", "29EE010")}
    print(f"virtual card figures ({options.runs} run(s) each, the fastest), on: {machine_line()}")
    print("| figure | " + " | ".join(name for name, _ in layouts) + " | the bench's waits |")
    print("|---|" + "---|" * (len(layouts) + 1))
    for figure in rows[layouts[0][0]]:
        bench = next((f"{waits[part]:.1f} s" for part in waits if part in figure), "")
        print(f"| {figure} | " + " | ".join(rows[name][figure] for name, _ in layouts) +
              f" | {bench} |")
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
