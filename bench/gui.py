#!/usr/bin/env python3
"""Benchmark of the window program (bench/README.md, "The window"): time to a shown window, time to filled
lists at a delay per answer, wake-ups and CPU while idle, peak memory after an installation, binary sizes.

Runs the window on a private Xvfb and session bus (tests/gui/desktop.py) against the service emulator and
prints a Markdown table. Usage: bench/gui.py [--runs N] [--delay-ms 150] [--idle-seconds 10] [--build DIR]
"""

from __future__ import annotations

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "emulator"))
sys.path.insert(0, str(REPO / "tests" / "gui"))
from desktop import Desktop, Window, wait_until  # noqa: E402
from emulator import Emulator  # noqa: E402


def context_switches(pid: int) -> int:
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        for line in (task / "status").read_text().splitlines():
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def cpu_seconds(pid: int) -> float:
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_memory_mib(pid: int) -> float:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    return 0.0


def stripped_size(path: Path) -> int:
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / path.name
        shutil.copy(path, copy)
        subprocess.run(["strip", str(copy)], check=True)
        return copy.stat().st_size


def lists_filled(window: Window) -> bool:
    return bool(window.items("Minecraft version")) and window.selected("Loader version") is not None and \
        window.selected("Intermediary generation") is not None


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--delay-ms", type=float, default=150.0)
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--build", type=Path, default=REPO / "build")
    args = parser.parse_args()
    gui = args.build / "veltane-installer-gui"
    cli = args.build / "veltane-installer"

    root = Path(tempfile.mkdtemp(prefix="veltane-gui-bench-"))
    desktop = Desktop(root / "desktop").start()
    emulator = Emulator(root / "emulator", args.delay_ms / 1000.0).start()
    shown, filled, idle_switches, idle_cpu, peaks = [], [], [], [], []
    try:
        for run in range(args.runs):
            home = root / f"home-{run}"
            (home / ".minecraft").mkdir(parents=True)
            (home / ".minecraft" / "launcher_profiles.json").write_text('{"profiles": {}}')
            env = {**os.environ, **emulator.env(), "HOME": str(home), "LANG": "C.UTF-8"}
            start = time.monotonic()
            process = subprocess.Popen([str(gui)], env={**env, **desktop.env}, cwd=root,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # Shown: an X window of the process is mapped (polled every 2 ms).
            while not desktop.window_titles(process.pid):
                if process.poll() is not None:
                    raise SystemExit("the window program ended")
                time.sleep(0.002)
            shown.append(time.monotonic() - start)
            window = Window.attach(desktop, process)
            wait_until(lambda: lists_filled(window), "filled lists", process)
            filled.append(time.monotonic() - start)

            # Idle: nobody asks the window anything; count its threads' context switches.
            time.sleep(1.0)
            switches, cpu = context_switches(process.pid), cpu_seconds(process.pid)
            time.sleep(args.idle_seconds)
            idle_switches.append((context_switches(process.pid) - switches) / args.idle_seconds)
            idle_cpu.append((cpu_seconds(process.pid) - cpu) / args.idle_seconds)

            # One client installation, then the peak memory of the whole run.
            window.choose("Minecraft version", "1.8.9")
            window.press("Install")
            _, dialog = window.dialog("Installation successful")
            peaks.append(peak_memory_mib(process.pid))
            window.press("No", within=dialog)
            process.terminate()
            process.wait(60)
    finally:
        emulator.stop()
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)

    def ms(values):
        return f"{statistics.median(values) * 1000:.0f} ms (min {min(values) * 1000:.0f}, max {max(values) * 1000:.0f})"

    print(f"| measure ({args.runs} runs, {args.delay_ms:.0f} ms per answer) | value |")
    print("|---|---|")
    print(f"| time to a shown window | {ms(shown)} |")
    print(f"| time to filled lists (versions, loader versions, generations) | {ms(filled)} |")
    print(f"| wake-ups while idle (context switches of all threads) | "
          f"{statistics.median(idle_switches):.1f} per second |")
    print(f"| CPU while idle | {statistics.median(idle_cpu) * 1000:.2f} ms per second |")
    print(f"| peak memory (VmHWM) after a client installation | {statistics.median(peaks):.1f} MiB |")
    for binary in (gui, cli):
        print(f"| `{binary.name}` size | {binary.stat().st_size / 1e6:.1f} MB, stripped "
              f"{stripped_size(binary) / 1e6:.1f} MB |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
