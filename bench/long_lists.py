#!/usr/bin/env python3
"""Benchmark of the window with long game version lists (bench/README.md, "Long lists"): the time from the
arrival of the lists (the emulator has handed the manifest and the intermediary table to the connection) to
the version list shown with its items, and how long the window takes to answer a question through the
accessibility interface meanwhile, for 0, 2,000 and 20,000 extra versions.

Runs the window on a private Xvfb and session bus (tests/gui/desktop.py) against the service emulator and
prints a Markdown table. Usage: bench/long_lists.py [--runs N] [--extra 0,2000,20000] [--build DIR]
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

LIST_DOCUMENTS = ("/mc-versions/version_manifest.json", "/v3/versions/intermediary")


def cpu_seconds(pid: int) -> float:
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--extra", default="0,2000,20000", help="extra game versions, comma-separated")
    parser.add_argument("--build", type=Path, default=REPO / "build")
    args = parser.parse_args()
    counts = [int(c) for c in args.extra.split(",")]

    root = Path(tempfile.mkdtemp(prefix="veltane-lists-bench-"))
    desktop = Desktop(root / "desktop").start()
    emulator = Emulator(root / "emulator").start()
    rows = []
    try:
        for count in counts:
            emulator.set_extra_versions(count)
            shown_after, answers, cpu = [], [], []
            for run in range(args.runs):
                emulator.clear_log()
                home = root / f"home-{count}-{run}"
                home.mkdir()
                env = {**os.environ, **emulator.env(), "HOME": str(home), "LANG": "C.UTF-8"}
                process = subprocess.Popen([str(args.build / "veltane-installer-gui")], env={**env, **desktop.env},
                                           cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    window = Window.attach(desktop, process)
                    choice = window.find("Minecraft version", "combo box")
                    install = window.find("Install", "push button")
                    # Until the list is shown (its menu has items), the window is asked a question every
                    # 2 ms or so; the slowest answer is the longest time the window did not answer.
                    def filled():
                        choice.clear_cache()
                        menu = choice.get_child_at_index(0) if choice.get_child_count() else None
                        return menu is not None and menu.get_child_count() > 0

                    slowest = 0.0
                    deadline = time.monotonic() + 600
                    while True:
                        start = time.monotonic()
                        install.clear_cache()
                        install.get_name()
                        slowest = max(slowest, time.monotonic() - start)
                        if filled():
                            break
                        if process.poll() is not None or time.monotonic() > deadline:
                            raise SystemExit("the list was not shown")
                        time.sleep(0.002)
                    seen = time.monotonic()
                    sent = [e["sent"] for path in LIST_DOCUMENTS for e in emulator.requests(path) if "sent" in e]
                    arrival = emulator._t0 + max(sent)
                    shown_after.append(seen - arrival)
                    answers.append(slowest)
                    cpu.append(cpu_seconds(process.pid))
                finally:
                    process.terminate()
                    process.wait(60)
            rows.append((count, shown_after, answers, cpu))
    finally:
        emulator.stop()
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)

    def ms(values):
        return f"{statistics.median(values) * 1000:.0f} ms (max {max(values) * 1000:.0f})"

    print(f"| extra game versions ({args.runs} runs) | arrival → list shown | slowest answer meanwhile "
          "| CPU of the run |")
    print("|---|---|---|---|")
    for count, shown_after, answers, cpu in rows:
        print(f"| {count:,} | {ms(shown_after)} | {ms(answers)} | {statistics.median(cpu):.2f} s |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
