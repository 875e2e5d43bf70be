#!/usr/bin/python3
"""Helpers for bench/run.sh: turn an installer run's request log into peer commands, compute
the lower bound from curl's timings, parse /usr/bin/time -v, and print the results table.

Standard library only. Every subcommand reads and writes plain files in a scenario's work
directory, so run.sh stays a thin loop around the emulator and hyperfine.
"""

from __future__ import annotations

import argparse
import json
import platform
import re
import shlex
import subprocess
import sys
import time
from pathlib import Path

# Names of the peers, in table order. "staged" exists only where a parallel phase exists.
PEERS = [
    ("parallel", "curl -Z"),
    ("staged", "curl seq + -Z"),
    ("sequential", "curl 1 process"),
    ("perfile", "curl per file"),
]

README_BEGIN = "<!-- bench:results:begin -->"
README_END = "<!-- bench:results:end -->"


def is_parallel(path: str, kind: str) -> bool:
    """Whether the installer fetches this path in its parallel download phase.

    Only the server install has one: every library jar and the Wendle file, with the Wendle
    version query running beside them. The game server jar (objects/…) comes afterwards."""
    if kind != "server":
        return False
    if path.startswith("/api/maven/latest/"):
        return True
    return path.endswith(".jar") and not path.startswith("/mc-versions/objects/")


# ---- plan: URLs and peer commands from one installer run's log -------------------------

def cmd_plan(args: argparse.Namespace) -> int:
    work = Path(args.work)
    log = json.loads(Path(args.log).read_text())
    entries = [e for e in log if e.get("method") == "GET"]
    if not entries:
        print("the installer made no request", file=sys.stderr)
        return 1
    bad = [e for e in entries if e.get("status") != 200]
    if bad:
        print(f"the installer got non-200 answers: {[(e['path'], e['status']) for e in bad]}",
              file=sys.stderr)
        return 1

    items = []
    for i, e in enumerate(entries):
        url = f"https://{e['host']}{e['path']}"
        items.append({
            "url": url,
            "path": e["path"],
            "host": e["host"],
            "conn": e["conn"],
            "parallel": is_parallel(e["path"], args.kind),
            "out": f"f{i:03d}",
        })

    first_par = next((i for i, it in enumerate(items) if it["parallel"]), None)
    if first_par is None:
        phases = {"before": items, "par": [], "after": []}
    else:
        last_par = max(i for i, it in enumerate(items) if it["parallel"])
        middle = items[first_par:last_par + 1]
        phases = {
            "before": items[:first_par],
            # requests the installer makes while its downloads run count as part of that phase
            "par": middle,
            "after": items[last_par + 1:],
        }

    (work / "plan.json").write_text(json.dumps({
        "kind": args.kind,
        "items": items,
        "phases": {k: [it["out"] for it in v] for k, v in phases.items()},
        "connections": len({e["conn"] for e in entries}),
        "hosts": sorted({e["host"] for e in entries}),
    }, indent=1))

    ca = args.cacert
    common = f'cacert = "{ca}"\nsilent\nshow-error\nfail\ncreate-dirs\n'

    def config(name: str, its: list[dict], out_dir: str) -> Path:
        p = work / name
        with open(p, "w") as f:
            f.write(common)
            for it in its:
                f.write(f'url = "{it["url"]}"\noutput = "{out_dir}/{it["out"]}"\n')
        return p

    out = args.out
    q = shlex.quote
    curl = "/usr/bin/curl"
    config("all.cfg", items, f"{out}/sequential")
    config("all-parallel.cfg", items, f"{out}/parallel")
    commands = {
        "parallel": f"{curl} --parallel --parallel-max 64 -K {q(str(work / 'all-parallel.cfg'))}",
        "sequential": f"{curl} -K {q(str(work / 'all.cfg'))}",
    }
    with open(work / "perfile.sh", "w") as f:
        f.write("set -e\n")
        for it in items:
            f.write(f"{curl} -sS --fail --create-dirs --cacert {q(ca)} -o {q(out + '/perfile/' + it['out'])} "
                    f"{q(it['url'])}\n")
    commands["perfile"] = f"sh {q(str(work / 'perfile.sh'))}"
    if phases["par"]:
        lines = ["set -e"]
        if phases["before"]:
            lines.append(f"{curl} -K {q(str(config('staged-before.cfg', phases['before'], out + '/staged')))}")
        lines.append(f"{curl} --parallel --parallel-max 64 -K "
                     f"{q(str(config('staged-par.cfg', phases['par'], out + '/staged')))}")
        if phases["after"]:
            lines.append(f"{curl} -K {q(str(config('staged-after.cfg', phases['after'], out + '/staged')))}")
        (work / "staged.sh").write_text("\n".join(lines) + "\n")
        commands["staged"] = f"sh {q(str(work / 'staged.sh'))}"

    # The timing pass: every URL once on a warm connection, with curl's own timings.
    timing = work / "timing.cfg"
    with open(timing, "w") as f:
        f.write(common)
        f.write('write-out = "%{url_effective} %{time_appconnect} %{time_pretransfer} %{time_total}\\n"\n')
        # A first, undelayed control request per host opens the connection, so that no
        # measured request carries (part of) a handshake.
        for host in sorted({it["host"] for it in items}):
            f.write(f'url = "https://{host}/__emulator/env"\noutput = "/dev/null"\n')
        for it in items:
            f.write(f'url = "{it["url"]}"\noutput = "/dev/null"\n')
    (work / "peers.json").write_text(json.dumps(commands, indent=1))
    # One line per peer for the shell: name<TAB>command
    with open(work / "peers.tsv", "w") as f:
        for name, _ in PEERS:
            if name in commands:
                f.write(f"{name}\t{commands[name]}\n")
    return 0


# ---- bound: handshake + sequential requests + longest parallel download -----------------

def read_timings(paths: list[str]) -> dict[str, float]:
    """Per URL, the best (smallest) request-to-last-byte time over all timing passes."""
    best: dict[str, float] = {}
    for p in paths:
        for line in Path(p).read_text().splitlines():
            parts = line.split()
            if len(parts) != 4:
                continue
            url, _appconnect, pretransfer, total = parts[0], *map(float, parts[1:])
            t = max(0.0, total - pretransfer)
            best[url] = min(best.get(url, t), t)
    return best


def cmd_bound(args: argparse.Namespace) -> int:
    work = Path(args.work)
    plan = json.loads((work / "plan.json").read_text())
    times = read_timings(args.timings)
    handshakes = [float(x) for x in Path(args.handshake).read_text().split()]
    handshake = min(handshakes)
    by_out = {it["out"]: it for it in plan["items"]}

    def t(out: str) -> float:
        return times[by_out[out]["url"]]

    seq = [o for o in plan["phases"]["before"] + plan["phases"]["after"]]
    par = plan["phases"]["par"]
    seq_hosts = {by_out[o]["host"] for o in seq} or {by_out[o]["host"] for o in par}
    seq_time = sum(t(o) for o in seq)
    # In the parallel phase the Wendle version query must precede the Wendle file.
    chain = sum(t(o) for o in par if by_out[o]["path"].startswith("/api/maven/latest/"))
    par_time = max([t(o) for o in par] + [chain]) if par else 0.0
    bound = len(seq_hosts) * handshake + seq_time + par_time
    (work / "bound.json").write_text(json.dumps({
        "bound": bound,
        "handshake": handshake,
        "handshakes": len(seq_hosts),
        "sequential_requests": len(seq),
        "sequential_time": seq_time,
        "parallel_files": len(par),
        "parallel_time": par_time,
    }, indent=1))
    return 0


# ---- record: one scenario's figures --------------------------------------------------------

def parse_time_v(text: str) -> dict:
    def num(label: str) -> float:
        m = re.search(rf"^\s*{re.escape(label)}:\s*(\S+)\s*$", text, re.M)
        if not m:
            raise ValueError(f"no '{label}' in /usr/bin/time output")
        return m.group(1)

    elapsed = num("Elapsed (wall clock) time (h:mm:ss or m:ss)")
    secs = 0.0
    for part in elapsed.split(":"):
        secs = secs * 60 + float(part)
    return {
        "cpu_s": float(num("User time (seconds)")) + float(num("System time (seconds)")),
        "wall_s": secs,
        "max_rss_kb": int(num("Maximum resident set size (kbytes)")),
    }


def cmd_record(args: argparse.Namespace) -> int:
    rec: dict = {
        "scenario": args.scenario,
        "kind": args.kind,
        "delay_ms": args.delay,
        "libraries": args.libraries,
        "available": not args.unavailable,
    }
    if args.unavailable:
        rec["reason"] = args.unavailable
    else:
        work = Path(args.work)
        plan = json.loads((work / "plan.json").read_text())
        rec["connections"] = plan["connections"]
        rec["requests"] = len(plan["items"])
        rec.update(parse_time_v((work / "time.txt").read_text()))
        rec["bound"] = json.loads((work / "bound.json").read_text())
        hf = json.loads((work / "hyperfine.json").read_text())
        names = ["installer"] + [line.split("\t", 1)[0] for line in
                                  (work / "peers.tsv").read_text().splitlines() if line]
        rec["median_s"] = {}
        for name, result in zip(names, hf["results"]):
            if result.get("exit_codes") and any(result["exit_codes"]):
                rec.setdefault("failed", []).append(name)
            rec["median_s"][name] = result["median"]
            # hyperfine's CPU figures, to set the installer's CPU share beside curl's
            if result.get("mean"):
                rec.setdefault("cpu_share", {})[name] = (result["user"] + result["system"]) / result["mean"]
    with open(args.results, "a") as f:
        f.write(json.dumps(rec) + "\n")
    return 0


# ---- table ---------------------------------------------------------------------------------

def ms(x: float | None) -> str:
    return "–" if x is None else f"{x * 1000:.0f}"


def targets(rec: dict) -> tuple[list[str], list[str]]:
    """(met, missed) target labels for one scenario."""
    met, missed = [], []

    def check(label: str, ok: bool) -> None:
        (met if ok else missed).append(label)

    med = rec["median_s"]
    inst = med["installer"]
    if rec["kind"] == "listing":
        check("≤1.1× bound", inst <= 1.1 * rec["bound"]["bound"])
    if rec["kind"] == "server" and "staged" in med:
        check("≤1.15× seq+-Z", inst <= 1.15 * med["staged"])
    cpu_share = rec["cpu_s"] / rec["wall_s"] if rec["wall_s"] > 0 else 0.0
    check("CPU<10%", cpu_share < 0.10)
    check("mem<64MB", rec["max_rss_kb"] < 64 * 1024)
    return met, missed


def table(records: list[dict]) -> str:
    head = ["scenario", "delay", "libs", "installer ms"] + [label + " ms" for _, label in PEERS] + [
        "× best peer", "bound ms", "× bound", "CPU s", "CPU % wall", "peak MB", "TCP conns",
        "targets"]
    rows = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
    for rec in records:
        cells = [f"`{rec['scenario']}`", f"{rec['delay_ms']} ms", rec["libraries"]]
        if not rec["available"]:
            reason = rec.get("reason", "").replace("|", "/")
            reason = reason if len(reason) <= 80 else reason[:77] + "..."
            cells += ["not available"] + [""] * (len(head) - 5) + [reason]
            rows.append("| " + " | ".join(cells) + " |")
            continue
        med = rec["median_s"]
        inst = med["installer"]
        peers = {n: med[n] for n, _ in PEERS if n in med and n not in rec.get("failed", [])}
        best = min(peers.values()) if peers else None
        bound = rec["bound"]["bound"]
        met, missed = targets(rec)
        verdict = "ok" if not missed else "missed: " + ", ".join(missed)
        if "installer" in rec.get("failed", []):
            verdict = "installer failed in a timed run"
        cells += [ms(inst)] + [
            (ms(med.get(n)) + (" (failed)" if n in rec.get("failed", []) else "")) if n in med else "–"
            for n, _ in PEERS]
        cells += [
            f"{inst / best:.2f}" if best else "–",
            ms(bound),
            f"{inst / bound:.2f}" if bound > 0 else "–",
            f"{rec['cpu_s']:.2f}",
            f"{100 * rec['cpu_s'] / rec['wall_s']:.0f} %" if rec["wall_s"] > 0 else "–",
            f"{rec['max_rss_kb'] / 1024:.1f}",
            str(rec["connections"]),
            verdict,
        ]
        rows.append("| " + " | ".join(cells) + " |")
    return "\n".join(rows) + "\n"


def bound_notes(records: list[dict]) -> str:
    lines = []
    for rec in records:
        if not rec["available"]:
            continue
        b = rec["bound"]
        lines.append(
            f"- `{rec['scenario']}` {rec['delay_ms']} ms {rec['libraries']}: {rec['requests']} requests; bound = "
            f"{b['handshakes']} × {ms(b['handshake'])} ms handshake + {b['sequential_requests']} sequential "
            f"requests {ms(b['sequential_time'])} ms + longest of {b['parallel_files']} parallel "
            f"{ms(b['parallel_time'])} ms")
        shares = rec.get("cpu_share", {})
        if shares:
            labels = dict(PEERS, installer="installer")
            lines[-1] += "; CPU share of wall (hyperfine means): " + ", ".join(
                f"{labels.get(n, n)} {100 * v:.0f} %" for n, v in shares.items())
    return "\n".join(lines) + "\n"


def machine() -> str:
    model = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    load = ""
    try:
        load = ", load average " + " ".join(Path("/proc/loadavg").read_text().split()[:3])
    except OSError:
        pass
    nproc = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    return (f"`nproc` {nproc}, {model}, Linux {platform.release()}, {time.strftime('%Y-%m-%d %H:%M %Z')}{load}")


def cmd_table(args: argparse.Namespace) -> int:
    records = [json.loads(line) for line in Path(args.results).read_text().splitlines() if line.strip()]
    text = table(records)
    sys.stdout.write(text)
    if args.details:
        sys.stderr.write("\n" + bound_notes(records))
    if args.readme:
        readme = Path(args.readme)
        body = readme.read_text()
        if README_BEGIN not in body or README_END not in body:
            print(f"{readme}: markers {README_BEGIN} / {README_END} not found", file=sys.stderr)
            return 1
        head, rest = body.split(README_BEGIN, 1)
        _, tail = rest.split(README_END, 1)
        block = (f"{README_BEGIN}\nMachine: {machine()}. Command: `{args.command}`.\n\n"
                 f"{text}\n{bound_notes(records)}{README_END}")
        readme.write_text(head + block + tail)
    return 0


def main(argv: list[str] | None = None) -> int:
    p = argparse.ArgumentParser(description=__doc__)
    sub = p.add_subparsers(dest="cmd", required=True)

    s = sub.add_parser("plan")
    s.add_argument("--work", required=True)
    s.add_argument("--log", required=True)
    s.add_argument("--kind", required=True, choices=["listing", "client", "mmc", "server"])
    s.add_argument("--cacert", required=True)
    s.add_argument("--out", required=True, help="directory the peers write into")
    s.set_defaults(fn=cmd_plan)

    s = sub.add_parser("bound")
    s.add_argument("--work", required=True)
    s.add_argument("--handshake", required=True, help="file of handshake times (seconds)")
    s.add_argument("timings", nargs="+")
    s.set_defaults(fn=cmd_bound)

    s = sub.add_parser("record")
    s.add_argument("--work")
    s.add_argument("--results", required=True)
    s.add_argument("--scenario", required=True)
    s.add_argument("--kind", required=True)
    s.add_argument("--delay", type=int, required=True)
    s.add_argument("--libraries", required=True)
    s.add_argument("--unavailable", help="reason the scenario could not run")
    s.set_defaults(fn=cmd_record)

    s = sub.add_parser("table")
    s.add_argument("--results", required=True)
    s.add_argument("--readme")
    s.add_argument("--command", default="bench/run.sh")
    s.add_argument("--details", action="store_true", help="also print how each bound was made (stderr)")
    s.set_defaults(fn=cmd_table)

    args = p.parse_args(argv)
    return args.fn(args)


if __name__ == "__main__":
    sys.exit(main())
