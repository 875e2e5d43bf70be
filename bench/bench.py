#!/usr/bin/python3
"""Helpers for bench/run.sh: turn an installer run's request log into peer commands, compute
the dependency-depth bound from curl's timings, parse /usr/bin/time -v, and print the results table.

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

# Names of the peers, in table order.
PEERS = [
    ("staged", "curl staged"),
    ("parallel", "curl -Z"),
    ("sequential", "curl 1 process"),
]
PROTOCOLS = {"1.1": "HTTP/1.1", "2": "HTTP/2"}

README_BEGIN = "<!-- bench:results:begin -->"
README_END = "<!-- bench:results:end -->"

# Dependency levels: a request is on level N when the answers its URL (or the decision to make it)
# needs come from level N - 1 at the latest. First match wins; see bench/README.md for each mode.
LEVELS = [
    # Level 1: known from the command line alone.
    (r"/v3/versions/intermediary_generations", 1),
    (r"/v3/versions(/gen\d+)?/intermediary", 1),
    (r"/v3/versions(/gen\d+)?/(fabric|quilt)-loader", 1),
    (r"/mc-versions(/gen\d+)?/version_manifest\.json", 1),
    (r"/api/maven/latest/(version|file)/.+", 1),
    # Level 2: needs the manifest entry, the metadata game version or the loader version.
    (r"/v3/versions(/gen\d+)?/(fabric|quilt)-loader/[^/]+/[^/]+/(profile|server)/json", 2),
    (r"/v3/versions(/gen\d+)?/libraries/[^/]+", 2),
    (r"/mc-versions/versions/[^/]+/[^/]+\.json", 2),
    # The Wendle release's checksum file, named by its version.
    (r"/releases/net/veltanemc/wendle/[^/]+/[^/]+\.jar\.(sha256|sha1)", 2),
    # Level 3: the server's downloads, named by the server JSON and the library list (or the details), and
    # the checksum files beside the libraries that the document gives no digest for (named the same way).
    (r".*\.jar\.(sha256|sha1)", 3),
    (r".*\.jar", 3),
]


def level_of(path: str) -> int:
    for pattern, level in LEVELS:
        if re.fullmatch(pattern, path):
            return level
    raise ValueError(f"no dependency level for {path}")


# ---- plan: URLs and peer commands from one installer run's log -------------------------

def log_bytes(entries: list[dict]) -> int:
    """Body bytes the emulator sent for the GETs of a request log (compressed as sent)."""
    return sum(e.get("bytes", 0) for e in entries if e.get("method") == "GET")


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

    # The peers fetch each URL once: what the data flow needs. Repeats are the installer's own.
    items, seen = [], {}
    for e in entries:
        url = f"https://{e['host']}{e['path']}"
        if url in seen:
            seen[url]["asked"] += 1
            continue
        try:
            level = level_of(e["path"])
        except ValueError as error:
            print(str(error), file=sys.stderr)
            return 1
        item = {"url": url, "path": e["path"], "host": e["host"], "level": level, "asked": 1,
                "out": f"f{len(items):03d}", "bytes": e.get("bytes", 0)}
        seen[url] = item
        items.append(item)
    levels = sorted({it["level"] for it in items})

    (work / "plan.json").write_text(json.dumps({
        "kind": args.kind,
        "items": items,
        "levels": {str(n): [it["out"] for it in items if it["level"] == n] for n in levels},
        "requests": len(entries),
        "unique": len(items),
        "bytes": log_bytes(entries),
        "connections": len({e["conn"] for e in entries}),
        "hosts": sorted({e["host"] for e in entries}),
        "protocols": sorted({e.get("protocol") or "" for e in entries}),
    }, indent=1))

    ca = args.cacert
    http = "http2" if args.protocol == "2" else "http1.1"
    # `compressed`: JSON documents come gzip-compressed, as the installer asks them (the emulator
    # compresses nothing else), so that the peers and the bound get the same bytes.
    common = f'cacert = "{ca}"\n{http}\nsilent\nshow-error\nfail\ncreate-dirs\ncompressed\n'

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
    parallel = f"{curl} --parallel --parallel-max 64"
    commands = {
        "parallel": f"{parallel} -K {q(str(config('all-parallel.cfg', items, out + '/parallel')))}",
        "sequential": f"{curl} -K {q(str(config('all.cfg', items, out + '/sequential')))}",
    }
    # What a careful script does: one curl --parallel per dependency level, one level after the other.
    lines = ["set -e"]
    for n in levels:
        cfg = config(f"level-{n}.cfg", [it for it in items if it["level"] == n], out + "/staged")
        lines.append(f"{parallel} -K {q(str(cfg))}")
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


# ---- bound: handshake + the slowest answer of each dependency level ------------------------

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
    handshake = min(float(x) for x in Path(args.handshake).read_text().split())
    by_out = {it["out"]: it for it in plan["items"]}
    # Level by level, nothing of a level can start before the slowest answer of the one before: one
    # response time per metadata level, the longest download on the last. Handshakes to several hosts
    # overlap; one more counts only for a level where a host is met for the first time.
    per_level = {n: max(times[by_out[o]["url"]] for o in outs) for n, outs in plan["levels"].items()}
    first_level = {}
    for it in plan["items"]:
        first_level[it["host"]] = min(first_level.get(it["host"], it["level"]), it["level"])
    handshakes = len(set(first_level.values()))
    bound = handshakes * handshake + sum(per_level.values())
    # The same, but the last level as one round trip (its quickest answer) plus all its bytes at the
    # link's rate: what one connection per file cannot beat when slow start costs nothing, and what no
    # number of connections beats when the bytes are many.
    link_bound = None
    if args.link_mbit:
        last = max(plan["levels"], key=int)
        last_bytes = sum(by_out[o]["bytes"] for o in plan["levels"][last])
        quickest = min(times[by_out[o]["url"]] for o in plan["levels"][last])
        link_bound = (bound - per_level[last] + quickest + last_bytes * 8 / (args.link_mbit * 1e6))
    (work / "bound.json").write_text(json.dumps({
        "bound": bound,
        "link_bound": link_bound,
        "link_mbit": args.link_mbit,
        "handshake": handshake,
        "handshakes": handshakes,
        "depth": len(per_level),
        "levels": {n: {"requests": len(plan["levels"][n]), "time": t} for n, t in per_level.items()},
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
        "protocol": args.protocol,
        "available": not args.unavailable,
        "network": args.network,
    }
    if args.syns is not None:
        rec["syns"] = args.syns
    if args.unavailable:
        rec["reason"] = args.unavailable
    else:
        work = Path(args.work)
        plan = json.loads((work / "plan.json").read_text())
        for key in ("requests", "unique", "connections", "hosts", "protocols"):
            rec[key] = plan[key]
        rec["bytes"] = plan.get("bytes")
        rec.update(parse_time_v((work / "time.txt").read_text()))
        if args.probe_only:
            rec["probe_only"] = True
            with open(args.results, "a") as f:
                f.write(json.dumps(rec) + "\n")
            return 0
        rec["bound"] = json.loads((work / "bound.json").read_text())
        hf = json.loads((work / "hyperfine.json").read_text())
        names = ["installer"] + args.variants.split() + [line.split("\t", 1)[0] for line in
                                  (work / "peers.tsv").read_text().splitlines() if line] + ["start"]
        rec["median_s"] = {}
        for name, result in zip(names, hf["results"]):
            if result.get("exit_codes") and any(result["exit_codes"]):
                rec.setdefault("failed", []).append(name)
            rec["median_s"][name] = result["median"]
            # hyperfine's CPU figures, to set the installer's CPU share beside curl's
            if result.get("mean"):
                rec.setdefault("cpu_share", {})[name] = (result["user"] + result["system"]) / result["mean"]
        # The same command by other builds or in another state, each from its own /usr/bin/time run.
        for variant in args.variants.split():
            probe = work / f"time-{variant}.txt"
            if probe.is_file():
                rec.setdefault("variants", {})[variant] = parse_time_v(probe.read_text())
            log = work / f"log-{variant}.json"
            if log.is_file():
                rec.setdefault("variants", {}).setdefault(variant, {})["bytes"] = log_bytes(
                    json.loads(log.read_text()))
            syns = work / f"syns-{variant}.txt"
            if syns.is_file() and syns.read_text().strip():
                rec.setdefault("variants", {}).setdefault(variant, {})["syns"] = int(syns.read_text())
    with open(args.results, "a") as f:
        f.write(json.dumps(rec) + "\n")
    return 0


# ---- table ---------------------------------------------------------------------------------

def ms(x: float | None) -> str:
    return "–" if x is None else f"{x * 1000:.0f}"


TARGET_DELAY_MS = 150
# The most × bound allowed, per protocol: with the delay in the emulator the bound is answer times
# alone; with real latency (packets delayed) it includes connection set-up, and HTTP/1.1 may pay
# for the connections it opens in parallel.
BOUND_TARGETS = {"emulator": {"1.1": 1.2, "2": 1.2}, "packets": {"1.1": 1.4, "2": 1.25}}


def missed_targets(rec: dict) -> list[str]:
    """The targets one protocol's run of a scenario misses (checked at 150 ms only)."""
    if rec["delay_ms"] != TARGET_DELAY_MS or rec.get("probe_only"):
        return []
    missed = []
    med = rec["median_s"]
    inst = med["installer"]
    proto = PROTOCOLS[rec["protocol"]]
    most = BOUND_TARGETS[rec.get("network", "emulator")][rec["protocol"]]
    if inst > most * rec["bound"]["bound"]:
        missed.append(f"{proto} ≤{most}× bound")
    if "staged" in med and inst >= med["staged"]:
        missed.append(f"{proto} < curl staged")
    if rec["requests"] != rec["unique"]:
        missed.append("no repeats")
    if rec["protocol"] == "2" and max(rec["connections"], rec.get("syns", 0)) > len(rec["hosts"]):
        missed.append("1 conn/host")
    if rec.get("network", "emulator") == "emulator" and rec["wall_s"] > 0 and rec["cpu_s"] / rec["wall_s"] > 0.10:
        missed.append(f"{proto} CPU≤10%")
    if rec["max_rss_kb"] >= 32 * 1024:
        missed.append(f"{proto} mem<32MB")
    return missed


def protocol_cells(rec: dict | None) -> list[str]:
    """installer ms, bound ms, × bound, × (bound + start), curl staged ms, curl -Z ms, conns."""
    if rec is None:
        return ["–"] * 7
    if not rec["available"]:
        return ["n/a"] + ["–"] * 6
    conns = str(rec["connections"]) + (f" ({rec['syns']} SYN)" if "syns" in rec else "")
    if rec.get("probe_only"):
        return [f"{rec['wall_s'] * 1000:.0f} (1 run)"] + ["–"] * 5 + [conns]
    med = rec["median_s"]
    inst, bound = med["installer"], rec["bound"]["bound"]
    failed = rec.get("failed", [])

    def peer(name: str) -> str:
        return (ms(med.get(name)) + (" (failed)" if name in failed else "")) if name in med else "–"

    start = med.get("start")
    return [ms(inst) + (" (failed)" if "installer" in failed else ""), ms(bound),
            f"{inst / bound:.2f}" if bound > 0 else "–",
            f"{inst / (bound + start):.2f}" if start is not None else "–", peer("staged"), peer("parallel"),
            conns]


def by_scenario(records: list[dict]) -> tuple[list[tuple], dict[tuple, dict[str, dict]]]:
    """The records per (scenario, delay, libraries), in first-seen order, each keyed by protocol."""
    keys: list[tuple] = []
    by_key: dict[tuple, dict[str, dict]] = {}
    for rec in records:
        key = (rec["scenario"], rec["delay_ms"], rec["libraries"])
        if key not in by_key:
            keys.append(key)
            by_key[key] = {}
        by_key[key][rec["protocol"]] = rec
    return keys, by_key


def table(records: list[dict]) -> str:
    keys, by_key = by_scenario(records)
    per_proto = ["installer ms", "bound ms", "× bound", "× (bound + start)", "curl staged ms", "curl -Z ms",
                 "conns"]
    head = ["scenario", "delay", "libs", "levels", "requests (repeats)"]
    for proto in PROTOCOLS.values():
        head += [f"{proto} {h}" if i == 0 else h for i, h in enumerate(per_proto)]
    head += ["CPU s, % wall", "peak MB", "targets at 150 ms"]
    rows = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
    for key in keys:
        recs = by_key[key]
        available = [r for r in recs.values() if r["available"]]
        cells = [f"`{key[0]}`", f"{key[1]} ms", key[2]]
        if available and available[0].get("probe_only"):
            first = available[0]
            cells += ["–", f"{first['requests']} ({first['requests'] - first['unique']})"]
        elif available:
            first = available[0]
            cells += [str(first["bound"]["depth"]),
                      f"{first['requests']} ({first['requests'] - first['unique']})"]
        else:
            cells += ["–", "–"]
        for proto in PROTOCOLS:
            cells += protocol_cells(recs.get(proto))
        cells.append(" / ".join(f"{r['cpu_s']:.2f} s, {100 * r['cpu_s'] / r['wall_s']:.0f} %" if r["wall_s"] > 0
                                else "–" for r in available) or "–")
        cells.append(" / ".join(f"{r['max_rss_kb'] / 1024:.1f}" for r in available) or "–")
        missed = []
        for r in available:
            missed += [m for m in missed_targets(r) if m not in missed]
        unavailable = [f"{PROTOCOLS[p]}: {r.get('reason', '')}".replace("|", "/")[:80]
                       for p, r in recs.items() if not r["available"]]
        if key[1] != TARGET_DELAY_MS:
            verdict = "–"
        else:
            verdict = "ok" if not missed else "missed: " + ", ".join(missed)
        cells.append("; ".join([verdict] + unavailable) if unavailable else verdict)
        rows.append("| " + " | ".join(cells) + " |")
    return "\n".join(rows) + "\n"


# The installer's variants in the real-latency table: another build (`--baseline`).
VARIANT_LABELS = {"before": "before"}


def kb(n: int | None) -> str:
    return "?" if n is None else f"{n / 1000:.0f}" if n >= 10_000 else f"{n / 1000:.1f}"


def moved(rec: dict, variants: list[str]) -> str:
    """Body bytes the installer was sent, after the variants' (`before` → after)."""
    before = [kb(rec.get("variants", {}).get(v, {}).get("bytes")) for v in variants]
    return " → ".join(before + [kb(rec.get("bytes"))])


def real_latency_table(records: list[dict]) -> str:
    """One row per scenario and round trip: the installer (and its variants) against the bound and the
    staged curl peer, SYNs counted from packets, per protocol."""
    keys, by_key = by_scenario(records)
    variants = []
    for rec in records:
        for v in rec.get("median_s", {}):
            if v in VARIANT_LABELS and v not in variants:
                variants.append(v)
    head = ["scenario", "RTT", "bound 1.1 / 2 ms", "link-rate bound 1.1 / 2 ms"]
    for proto in PROTOCOLS:
        name = PROTOCOLS[proto]
        head += [f"{name} {VARIANT_LABELS[v]}" for v in variants] + [f"{name} after", f"curl staged {proto}",
                                                                      f"SYNs {proto}"]
    head += ["kB moved (1.1 / 2)", "CPU s after (1.1 / 2)", "peak MB after (1.1 / 2)", "targets at 150 ms"]
    rows = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
    for key in keys:
        recs = by_key[key]
        ok = {p: r for p, r in recs.items() if r["available"] and not r.get("probe_only")}
        cells = [f"`{key[0]}`", f"{key[1]} ms",
                 " / ".join(ms(ok[p]["bound"]["bound"]) if p in ok else "–" for p in PROTOCOLS),
                 " / ".join(ms(ok[p]["bound"].get("link_bound")) if p in ok else "–" for p in PROTOCOLS)]
        missed = []
        for proto in PROTOCOLS:
            rec = ok.get(proto)
            if rec is None:
                cells += ["–"] * (len(variants) + 3)
                continue
            med, bound = rec["median_s"], rec["bound"]["bound"]

            def timed(name: str) -> str:
                return f"{ms(med[name])} ({med[name] / bound:.2f}×)" if name in med else "–"

            cells += [timed(v) for v in variants] + [timed("installer"), ms(med.get("staged"))]
            syns = [str(rec.get("variants", {}).get(v, {}).get("syns", "?")) for v in variants]
            cells.append(" / ".join(syns + [str(rec.get("syns", rec["connections"]))]))
            missed += missed_targets(rec)
        cells.append(" / ".join(moved(ok[p], variants) if p in ok else "–" for p in PROTOCOLS))
        cells.append(" / ".join(f"{ok[p]['cpu_s']:.2f}" if p in ok else "–" for p in PROTOCOLS))
        cells.append(" / ".join(f"{ok[p]['max_rss_kb'] / 1024:.1f}" if p in ok else "–" for p in PROTOCOLS))
        cells.append("–" if key[1] != TARGET_DELAY_MS else ("ok" if not missed else "missed: " + ", ".join(missed)))
        rows.append("| " + " | ".join(cells) + " |")
    return "\n".join(rows) + "\n"


def bound_notes(records: list[dict]) -> str:
    lines = []
    for rec in records:
        if not rec["available"] or rec.get("probe_only"):
            continue
        b = rec["bound"]
        levels = " + ".join(f"level {n}: slowest of {v['requests']} {ms(v['time'])} ms"
                            for n, v in b["levels"].items())
        med = rec["median_s"]
        line = (f"- `{rec['scenario']}` {rec['delay_ms']} ms {rec['libraries']} {PROTOCOLS[rec['protocol']]}: "
                f"{rec['requests']} requests, {rec['unique']} distinct, {rec['connections']} connections to "
                f"{len(rec['hosts'])} host(s); bound = {b['handshakes']} × {ms(b['handshake'])} ms handshake + "
                f"{levels}; process start (`--version`) {ms(med.get('start'))} ms; curl 1 process "
                f"{ms(med.get('sequential'))} ms; {kb(rec.get('bytes'))} kB of bodies moved")
        if b.get("link_bound") is not None:
            line += f"; link-rate bound ({b['link_mbit']:g} Mbit/s for the last level) {ms(b['link_bound'])} ms"
        shares = rec.get("cpu_share", {})
        if shares:
            labels = dict(PEERS, installer="installer", start="start")
            line += "; CPU share of wall (hyperfine means): " + ", ".join(
                f"{labels.get(n, n)} {100 * v:.0f} %" for n, v in shares.items())
        lines.append(line)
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
    if any(r.get("network") == "packets" for r in records):
        text += "\n" + real_latency_table(records)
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
    s.add_argument("--protocol", choices=sorted(PROTOCOLS), default="1.1")
    s.set_defaults(fn=cmd_plan)

    s = sub.add_parser("bound")
    s.add_argument("--work", required=True)
    s.add_argument("--handshake", required=True, help="file of handshake times (seconds)")
    s.add_argument("--link-mbit", type=float, help="the link's rate, for the link-rate bound")
    s.add_argument("timings", nargs="+")
    s.set_defaults(fn=cmd_bound)

    s = sub.add_parser("record")
    s.add_argument("--work")
    s.add_argument("--results", required=True)
    s.add_argument("--scenario", required=True)
    s.add_argument("--kind", required=True)
    s.add_argument("--delay", type=int, required=True)
    s.add_argument("--libraries", required=True)
    s.add_argument("--protocol", choices=sorted(PROTOCOLS), default="1.1")
    s.add_argument("--unavailable", help="reason the scenario could not run")
    s.add_argument("--network", choices=["emulator", "packets"], default="emulator",
                   help="where the delay is: before every answer, or on every packet")
    s.add_argument("--syns", type=int, help="SYN packets counted at the emulator's port")
    s.add_argument("--probe-only", action="store_true", help="only the /usr/bin/time run (memory)")
    s.add_argument("--variants", default="",
                   help="names of the installer variants measured after the installer, in hyperfine's order")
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
