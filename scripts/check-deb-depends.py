#!/usr/bin/env python3
"""Checks that every Depends relation of the given Debian packages can be met on each release in
packaging/deb/releases (Debian 12 and 13): one of its alternatives names a package that release has, or a
name one of its packages provides, in a version the relation accepts. Prints each relation that cannot be
met and exits with 1.

Usage: scripts/check-deb-depends.py PACKAGE.deb…"""

from __future__ import annotations

import re
import subprocess
import sys
from pathlib import Path

RELEASES = Path(__file__).resolve().parents[1] / "packaging/deb/releases"
ALTERNATIVE = re.compile(r"^(?P<name>[a-z0-9][a-z0-9+.-]*)(?::any)?(?:\s*\((?P<op><<|<=|=|>=|>>)\s*(?P<version>[^)\s]+)\))?$")


def read_release(path: Path) -> dict[str, list[str]]:
    """Name -> the versions the release offers under it ("-" for a provision without a version)."""
    offered: dict[str, list[str]] = {}
    for line in path.read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            name, version = line.split()[:2]
            offered.setdefault(name, []).append(version)
    return offered


def version_accepts(version: str, op: str, wanted: str) -> bool:
    dpkg_op = {"<<": "lt", "<=": "le", "=": "eq", ">=": "ge", ">>": "gt"}[op]
    return subprocess.run(["dpkg", "--compare-versions", version, dpkg_op, wanted], timeout=60).returncode == 0


def unmet(depends: str, offered: dict[str, list[str]]) -> list[str]:
    """The relations of a Depends field that none of their alternatives meets with what is offered."""
    failing = []
    for relation in filter(None, (r.strip() for r in depends.split(","))):
        met = False
        for alternative in (a.strip() for a in relation.split("|")):
            match = ALTERNATIVE.match(alternative)
            if not match:
                raise ValueError(f"cannot read the relation '{alternative}'")
            for version in offered.get(match["name"], []):
                if match["op"] is None or (version != "-" and version_accepts(version, match["op"], match["version"])):
                    met = True
        if not met:
            failing.append(relation)
    return failing


def main(debs: list[str]) -> int:
    releases = sorted(RELEASES.glob("*.txt"))
    if not debs or not releases:
        print(__doc__, file=sys.stderr)
        return 2
    status = 0
    for deb in debs:
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True, text=True,
                                 timeout=60).stdout.strip()
        for release in releases:
            for relation in unmet(depends, read_release(release)):
                print(f"{Path(deb).name}: '{relation}' cannot be met on {release.stem}", file=sys.stderr)
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
