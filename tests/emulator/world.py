"""The emulator's world: every document and file the four services serve, built deterministically.

The tables at the top (GAME_VERSIONS, FABRIC_LOADERS, QUILT_LOADERS, ...) are the world;
README.md describes them for test writers. Documents embed the service base URLs, so a
World is built once the server knows its port.
"""

from __future__ import annotations

import hashlib
import json
import random
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path
from urllib.parse import unquote

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "fixtures"))
import jars  # noqa: E402

GENERATIONS = (1, 2, 3)
LATEST_GENERATION = 3
STABLE_GENERATION = 2  # paths without a genN segment serve this generation
WENDLE_VERSION = "1.2.0"

LWJGL2 = "2.9.4-nightly-20150209"
LWJGL2_OSX = "2.9.2-nightly-20140822"
LWJGL2_OLD = "2.9.0"
LWJGL2_CUSTOM = "2.9.4+legacyfabric.8"  # hosted on the project's Maven, outside the libraries repo


@dataclass(frozen=True)
class GameVersion:
    id: str
    type: str
    release_time: str
    # "modern": arguments.game with rule objects, LWJGL 3; "legacy": minecraftArguments with
    # the game's own main class; "launchwrapper": minecraftArguments + launchwrapper main class;
    # "server": a server-only version (no LWJGL, no client jar).
    style: str
    lwjgl: str | None
    # generation -> intermediary version name (the id, or the id + "-client"/"-server")
    intermediary: dict = field(default_factory=dict)
    manifest_gens: tuple = GENERATIONS
    client: bool = True
    server: bool = True
    lwjgl_outside: bool = False  # LWJGL link not under the libraries base
    lwjgl_no_artifact: bool = False  # LWJGL entry without downloads.artifact
    normalized: str = ""


def _all(name):
    return {g: name for g in GENERATIONS}


def _gens(name, *gens):
    return {g: name for g in gens}


# Newest first, as the game's own manifest lists them.
GAME_VERSIONS = [
    GameVersion("1.20.1", "release", "2023-06-12T13:25:51+00:00", "modern", "3.3.1"),
    GameVersion("1.14.4", "release", "2019-07-19T09:25:47+00:00", "modern", "3.2.2",
                _gens("1.14.4", 3), manifest_gens=(3,)),
    GameVersion("1.14-pre1", "pending", "2019-04-15T12:50:29+00:00", "modern", "3.2.1",
                _gens("1.14-pre1", 2, 3), normalized="1.14-rc.1"),
    GameVersion("18w50a", "snapshot", "2018-12-12T14:58:13+00:00", "modern", "3.1.6",
                _gens("18w50a", 3), manifest_gens=(3,), normalized="1.14-alpha.18.50.a"),
    GameVersion("1.13.2", "release", "2018-10-22T11:41:07+00:00", "modern", "3.1.6",
                _gens("1.13.2", 2, 3)),
    GameVersion("1.12.2", "release", "2017-09-18T08:39:46+00:00", "legacy", LWJGL2, _all("1.12.2")),
    GameVersion("1.8.9", "release", "2015-12-03T09:24:39+00:00", "legacy", LWJGL2, _all("1.8.9")),
    GameVersion("1.7.10", "release", "2014-05-14T17:29:23+00:00", "legacy", LWJGL2_CUSTOM,
                _gens("1.7.10", 2, 3), lwjgl_outside=True),
    GameVersion("1.6.4", "release", "2013-09-19T15:52:37+00:00", "launchwrapper",
                "2.9.1-nightly-20130708-debug3", _gens("1.6.4", 2, 3)),
    GameVersion("1.5.2", "release", "2013-04-25T15:45:00+00:00", "launchwrapper", LWJGL2_OLD,
                _all("1.5.2")),
    GameVersion("13w16a", "snapshot", "2013-04-18T15:22:14+00:00", "launchwrapper", LWJGL2_OLD,
                _gens("13w16a", 2, 3), normalized="1.6-alpha.13.16.a"),
    GameVersion("1.3.2", "release", "2012-08-15T22:00:00+00:00", "launchwrapper", LWJGL2_OLD,
                _gens("1.3.2", 1)),
    GameVersion("1.2.5", "release", "2012-03-29T22:00:00+00:00", "launchwrapper", LWJGL2_OLD,
                _all("1.2.5-client")),
    GameVersion("1.0", "release", "2011-11-17T22:00:00+00:00", "launchwrapper", LWJGL2_OLD,
                _all("1.0-server"), normalized="1.0.0"),
    GameVersion("b1.7.3", "old_beta", "2011-07-07T22:00:00+00:00", "launchwrapper", LWJGL2_OLD,
                _all("b1.7.3"), server=False, normalized="1.0.0-beta.7.3"),
    GameVersion("a1.2.6", "old_alpha", "2010-12-02T22:00:00+00:00", "launchwrapper", LWJGL2_OLD,
                _gens("a1.2.6", 2, 3), server=False, lwjgl_no_artifact=True,
                normalized="1.0.0-alpha.2.6"),
    GameVersion("server-a0.2.8", "alpha_server", "2010-11-03T22:00:00+00:00", "server", None,
                _gens("server-a0.2.8", 2, 3), client=False, normalized="1.0.0-alpha.server.0.2.8"),
    GameVersion("server-c1.10.1", "classic_server", "2009-09-15T22:00:00+00:00", "server", None,
                _gens("server-c1.10.1", 3), client=False, normalized="0.30.1-classic.server.1.10.1"),
    GameVersion("rd-132211", "old_alpha", "2009-05-13T20:11:00+00:00", "launchwrapper", LWJGL2_OLD,
                server=False, normalized="0.0.0-rd.132211"),
]

# Intermediary entries with no game version in any manifest (the service knows more than it lists).
EXTRA_INTERMEDIARY = {2: ["1.9.4"], 3: ["1.9.4"]}

# (version, build, separator, stable member) in service order; the first entry is a beta.
FABRIC_LOADERS = {
    1: [("0.16.10-rc.1", 10, ".", False), ("0.16.9", 9, ".", True), ("0.14.21", 21, ".", False)],
    2: [
        ("0.17.0-beta.2", 2, ".", False),
        ("0.16.10", 10, ".", True),
        ("0.16.9", 9, ".", False),
        ("0.16.0-beta.7", 7, ".", False),
        ("0.15.11", 11, ".", False),
        ("0.10.6+build.214", 214, "+build.", False),
    ],
}
FABRIC_LOADERS[3] = FABRIC_LOADERS[2]
QUILT_LOADERS = {
    1: [],  # an empty list: the listing shows "<not available>"
    2: [
        ("0.28.0-beta.5", 5, ".", False),
        ("0.27.1", 1, ".", True),
        ("0.26.4", 4, ".", False),
        ("0.26.0-beta.1", 1, ".", False),
    ],
}
QUILT_LOADERS[3] = QUILT_LOADERS[2]

LOADER_TIME = "2025-03-16T18:59:29+0000"  # profile documents use +0000 without a colon

# Libraries the loader documents list (beside intermediary and the loader itself).
FABRIC_COMMON_LIBS = [
    "org.ow2.asm:asm:9.7.1",
    "org.ow2.asm:asm-analysis:9.7.1",
    "org.ow2.asm:asm-commons:9.7.1",
    "org.ow2.asm:asm-tree:9.7.1",
    "org.ow2.asm:asm-util:9.7.1",
    "net.fabricmc:sponge-mixin:0.15.4+mixin.0.8.7",
]
FABRIC_SERVER_EXTRA = [
    "net.fabricmc:tiny-mappings-parser:0.3.0+build.17",
    "net.fabricmc:tiny-remapper:0.10.4",
    "net.fabricmc:access-widener:2.1.0",
]
QUILT_COMMON_LIBS = [
    "org.ow2.asm:asm:9.7.1",
    "org.ow2.asm:asm-analysis:9.7.1",
    "org.ow2.asm:asm-commons:9.7.1",
    "org.ow2.asm:asm-tree:9.7.1",
    "org.ow2.asm:asm-util:9.7.1",
    "net.fabricmc:sponge-mixin:0.15.4+mixin.0.8.7",
    "org.quiltmc:quilt-json5:1.0.4+final",
    "org.quiltmc:quilt-config:1.3.2",
]

# Library upgrades (/v3/versions/libraries/<game version>) by style; modern versions need none.
# guava carries the class that the server jars shade, so the server launcher has something to strip.
UPGRADES_LEGACY = [
    "org.apache.logging.log4j:log4j-api:2.8.1",
    "org.apache.logging.log4j:log4j-core:2.8.1",
    "com.google.guava:guava:21.0",
    "com.google.code.gson:gson:2.8.0",
]
UPGRADES_OLD = UPGRADES_LEGACY + ["org.apache.commons:commons-lang3:3.5"]
SHARED_CLASS_LIBS = {"com.google.guava:guava:21.0"}

_bench_rng = random.Random(40)
BENCH_SETS = {
    "small": [250_000] * 10,
    "large": [_bench_rng.randint(250_000, 3_000_000) for _ in range(40)],
}
# A server document with this many libraries, for the installer's memory with a long list; they
# share one small jar's bytes, so that the emulator builds them quickly.
MANY_LIBRARIES = 20_000


def maven_path(name: str, classifier: str | None = None) -> str:
    group, artifact, version = name.split(":", 2)
    tail = f"-{classifier}" if classifier else ""
    return f"{group.replace('.', '/')}/{artifact}/{version}/{artifact}-{version}{tail}.jar"


def extra_version_id(index: int) -> str:
    """The id of the `index`th extra listed version (World's extra_versions)."""
    return f"0.{index // 1000}.{index % 1000}-extra"


def _dumps_mojang(doc) -> bytes:
    # The game's documents are served on one line with ", " and ": " separators.
    return json.dumps(doc, ensure_ascii=False).encode()


def _dumps_compact(doc) -> bytes:
    return json.dumps(doc, separators=(",", ":"), ensure_ascii=False).encode()


def _sha1(data: bytes) -> str:
    return hashlib.sha1(data).hexdigest()


@dataclass
class Urls:
    meta: str
    manifest: str
    maven: str
    libraries: str

    @property
    def releases(self) -> str:
        return self.maven + "/releases"


class World:
    """All documents and files; `resolve(path)` answers a request path."""

    def __init__(self, urls: Urls, libraries: str = "default", extra_versions: int = 0):
        if libraries not in ("default", "small", "large", "many"):
            raise ValueError(f"unknown library set {libraries!r}")
        if extra_versions < 0:
            raise ValueError("extra_versions must not be negative")
        self.urls = urls
        self.library_set = libraries
        # Releases listed after the real ones, in every manifest and intermediary table, for long lists in
        # front ends; nothing of them can be installed.
        self.extra_versions = [extra_version_id(i) for i in range(extra_versions)]
        self.maven_files: dict[str, bytes] = {}  # Maven layout path -> bytes
        self.library_files: dict[str, bytes] = {}  # libraries repository path -> bytes
        self.game_files: dict[str, bytes] = {}  # /mc-versions/... path -> bytes
        self.versions = {v.id: v for v in GAME_VERSIONS}
        self._build_maven()
        self._build_game()

    def set_extra_versions(self, count: int) -> None:
        """Lists `count` extra versions from now on (see extra_versions)."""
        self.extra_versions = [extra_version_id(i) for i in range(count)]
        self._build_manifests()

    # ---- Maven repository -------------------------------------------------------------

    def _maven_add(self, name: str, data: bytes) -> None:
        self.maven_files[maven_path(name)] = data

    def _build_maven(self) -> None:
        for libs in (FABRIC_COMMON_LIBS, FABRIC_SERVER_EXTRA, QUILT_COMMON_LIBS, UPGRADES_OLD):
            for name in libs:
                self._maven_add(name, jars.library_jar(name, with_shared_class=name in SHARED_CLASS_LIBS))
        for gen_lists in (FABRIC_LOADERS, QUILT_LOADERS):
            for entries in gen_lists.values():
                for version, *_ in entries:
                    if gen_lists is FABRIC_LOADERS:
                        self._maven_add(f"net.fabricmc:fabric-loader:{version}", jars.fabric_loader_jar(version))
                    else:
                        self._maven_add(f"org.quiltmc:quilt-loader:{version}", jars.quilt_loader_jar(version))
        for name in self.intermediary_names():
            for coord in ("net.veltanemc:brisel-intermediary", "net.fabricmc:intermediary", "org.quiltmc:hashed"):
                self._maven_add(f"{coord}:{name}", jars.library_jar(f"{coord}:{name}"))
        self.wendle_jar = jars.wendle_jar(WENDLE_VERSION)
        self._maven_add(f"net.veltanemc:wendle:{WENDLE_VERSION}", self.wendle_jar)
        self.maven_files["net/veltanemc/wendle/maven-metadata.xml"] = (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata><groupId>net.veltanemc</groupId>"
            f"<artifactId>wendle</artifactId><versioning><latest>{WENDLE_VERSION}</latest>"
            f"<release>{WENDLE_VERSION}</release><versions><version>{WENDLE_VERSION}</version>"
            "</versions></versioning></metadata>\n"
        ).encode()
        # The custom LWJGL build lives in the project's repository, not the libraries one.
        self._maven_add(f"org.lwjgl.lwjgl:lwjgl:{LWJGL2_CUSTOM}", jars.library_jar(f"org.lwjgl.lwjgl:lwjgl:{LWJGL2_CUSTOM}"))
        self.bench_libs: list[str] = []
        if self.library_set == "many":
            shared = jars.library_jar("net.veltanemc.bench:library:1.0")
            for i in range(MANY_LIBRARIES):
                name = f"net.veltanemc.bench:library-{i:05d}:1.0"
                self.bench_libs.append(name)
                self.maven_files[maven_path(name)] = shared
        elif self.library_set != "default":
            for i, size in enumerate(BENCH_SETS[self.library_set]):
                name = f"net.veltanemc.bench:library-{i:02d}:1.0"
                self.bench_libs.append(name)
                self._maven_add(name, jars.library_jar(name, padding=size))

    def intermediary_names(self) -> list[str]:
        names = []
        for gen in GENERATIONS:
            for entry in self.intermediary_list(gen, with_extra=False):
                if entry["version"] not in names:
                    names.append(entry["version"])
        return names

    # ---- loader metadata service ------------------------------------------------------

    def intermediary_list(self, gen: int, with_extra: bool = True) -> list[dict]:
        out = []
        for v in GAME_VERSIONS:
            if gen in v.intermediary:
                name = v.intermediary[gen]
                out.append({"maven": f"net.veltanemc:brisel-intermediary:{name}", "version": name, "stable": True})
        for name in EXTRA_INTERMEDIARY.get(gen, []):
            out.append({"maven": f"net.veltanemc:brisel-intermediary:{name}", "version": name, "stable": True})
        for name in self.extra_versions if with_extra else ():
            out.append({"maven": f"net.veltanemc:brisel-intermediary:{name}", "version": name, "stable": True})
        return out

    @staticmethod
    def loader_list(kind: str, gen: int) -> list[dict]:
        if kind == "fabric":
            return [
                {"separator": sep, "build": build, "maven": f"net.fabricmc:fabric-loader:{ver}",
                 "version": ver, "stable": stable}
                for ver, build, sep, stable in FABRIC_LOADERS[gen]
            ]
        # The project's Quilt lists carry "stable" too (the installer requires it).
        return [
            {"separator": sep, "build": build, "maven": f"org.quiltmc:quilt-loader:{ver}",
             "version": ver, "stable": stable}
            for ver, build, sep, stable in QUILT_LOADERS[gen]
        ]

    def _game_version_for(self, name: str) -> GameVersion | None:
        """The game version an intermediary name belongs to (1.2.5-client -> 1.2.5)."""
        for suffix in ("-client", "-server"):
            if name not in self.versions and name.endswith(suffix):
                name = name[: -len(suffix)]
        return self.versions.get(name)

    def profile_libraries(self, game_version: str) -> list[dict]:
        v = self._game_version_for(game_version)
        if v is None or v.style == "modern":
            return []
        names = UPGRADES_LEGACY if v.style == "legacy" else UPGRADES_OLD
        return [{"name": n, "url": self.urls.releases + "/"} for n in names]

    def _lib_entry(self, name: str, url: str, hashes: bool) -> dict:
        entry = {"name": name, "url": url}
        if hashes:
            data = self.maven_files[maven_path(name)]
            entry.update({
                "md5": hashlib.md5(data).hexdigest(),
                "sha1": _sha1(data),
                "sha256": hashlib.sha256(data).hexdigest(),
                "sha512": hashlib.sha512(data).hexdigest(),
                "size": len(data),
            })
        return entry

    def loader_document(self, kind: str, gen: int, game: str, loader: str, side: str) -> dict | None:
        if loader not in [l[0] for l in (FABRIC_LOADERS if kind == "fabric" else QUILT_LOADERS)[gen]]:
            return None
        if game not in [e["version"] for e in self.intermediary_list(gen)]:
            return None
        v = self._game_version_for(game)
        fabric_mirror = self.urls.maven + "/mirror/fabricmc/"
        quilt_mirror = self.urls.maven + "/mirror/quiltmc/"
        client = side == "profile"
        doc = {
            "id": f"{kind}-loader-{loader}-{game}",
            "inheritsFrom": game,
            "releaseTime": LOADER_TIME,
            "time": LOADER_TIME,
            "type": "release",
        }
        libs = []
        if kind == "fabric":
            doc["mainClass"] = (
                "net.fabricmc.loader.impl.launch.knot.KnotClient" if client
                else "net.fabricmc.loader.impl.launch.knot.KnotServer"
            )
            if client:
                libs += [self._lib_entry(n, fabric_mirror, hashes=True) for n in FABRIC_COMMON_LIBS]
            elif self.bench_libs:
                libs += [self._lib_entry(n, self.urls.releases + "/", hashes=False) for n in self.bench_libs]
            else:
                libs += [self._lib_entry(n, fabric_mirror, hashes=False)
                         for n in FABRIC_COMMON_LIBS + FABRIC_SERVER_EXTRA]
            libs.append({"name": f"net.fabricmc:intermediary:{game}", "url": fabric_mirror})
            libs.append({"name": f"net.fabricmc:fabric-loader:{loader}", "url": fabric_mirror})
        else:
            doc["mainClass"] = (
                "org.quiltmc.loader.impl.launch.knot.KnotClient" if client
                else "org.quiltmc.loader.impl.launch.knot.KnotServer"
            )
            if not client:
                doc["launcherMainClass"] = "org.quiltmc.loader.impl.launch.server.QuiltServerLauncher"
            libs.append({"name": f"org.quiltmc:hashed:{game}", "url": quilt_mirror})
            libs.append({"name": f"org.quiltmc:quilt-loader:{loader}", "url": quilt_mirror})
            if not client and self.bench_libs:
                libs += [{"name": n, "url": self.urls.releases + "/"} for n in self.bench_libs]
            else:
                libs += [{"name": n, "url": quilt_mirror} for n in QUILT_COMMON_LIBS]
        # Old launchwrapper-era profiles carry no "arguments" at all; the Fabric server
        # document has a JVM argument so that it reaches the launch archive's arguments file.
        if kind == "fabric" and client and v is not None and v.style != "launchwrapper":
            doc["arguments"] = {"game": [], "jvm": ["-DFabricMcEmu= net.minecraft.client.main.Main "]}
        elif kind == "fabric" and not client:
            doc["arguments"] = {"game": [], "jvm": ["-Dveltane.fixture.serverJvmArg=true"]}
        elif kind == "quilt" and client and v is not None and v.style == "modern":
            doc["arguments"] = {"game": []}
        doc["libraries"] = libs
        return doc

    # ---- game version manifest site ---------------------------------------------------

    def version_url(self, v: GameVersion) -> str:
        return f"{self.urls.manifest}/mc-versions/versions/{v.id}/{v.id}.json"

    def details_url(self, v: GameVersion) -> str:
        return f"{self.urls.manifest}/mc-versions/versions/{v.id}/details.json"

    def _library_file(self, name: str, classifier: str | None = None) -> dict:
        path = maven_path(name, classifier)
        data = self.library_files.get(path)
        if data is None:
            data = jars.library_jar(name + (f":{classifier}" if classifier else ""))
            self.library_files[path] = data
        return {"path": path, "sha1": _sha1(data), "size": len(data), "url": f"{self.urls.libraries}/{path}"}

    def _lib(self, name: str, rules=None, natives: bool = False, artifact: bool = True) -> dict:
        downloads = {}
        if artifact:
            downloads["artifact"] = self._library_file(name)
        entry = {"downloads": downloads, "name": name}
        if natives:
            downloads["classifiers"] = {
                c: self._library_file(name, c) for c in ("natives-linux", "natives-osx", "natives-windows")
            }
            entry["natives"] = {"linux": "natives-linux", "osx": "natives-osx", "windows": "natives-windows"}
            entry["extract"] = {"exclude": ["META-INF/"]}
        if rules:
            entry["rules"] = rules
        return entry

    def _vanilla_libraries(self, v: GameVersion) -> list[dict]:
        no_osx = [{"action": "allow"}, {"action": "disallow", "os": {"name": "osx"}}]
        only_osx = [{"action": "allow", "os": {"name": "osx"}}]
        libs = []
        if v.style == "server":
            return [self._lib("net.sf.jopt-simple:jopt-simple:4.5")]
        if v.style == "modern":
            for n in ("com.mojang:patchy:1.1", "oshi-project:oshi-core:1.1", "net.java.dev.jna:jna:4.4.0",
                      "com.ibm.icu:icu4j-core-mojang:51.2", "net.sf.jopt-simple:jopt-simple:5.0.3",
                      "io.netty:netty-all:4.1.25.Final", "com.google.guava:guava:21.0",
                      "org.apache.commons:commons-lang3:3.5", "commons-io:commons-io:2.5",
                      "com.google.code.gson:gson:2.8.0", "com.mojang:brigadier:1.0.17",
                      "com.mojang:datafixerupper:2.0.24", "com.mojang:authlib:1.5.25",
                      "org.apache.logging.log4j:log4j-api:2.8.1", "org.apache.logging.log4j:log4j-core:2.8.1"):
                libs.append(self._lib(n))
            for art in ("lwjgl", "lwjgl-jemalloc", "lwjgl-openal", "lwjgl-opengl", "lwjgl-glfw", "lwjgl-stb"):
                libs.append(self._lib(f"org.lwjgl:{art}:{v.lwjgl}", natives=True))
            libs.append(self._lib("com.mojang:text2speech:1.10.3"))
            return libs
        if v.style == "launchwrapper":
            libs.append(self._lib("net.minecraft:launchwrapper:1.5"))
            libs.append(self._lib("net.sf.jopt-simple:jopt-simple:4.5"))
            libs.append(self._lib("org.ow2.asm:asm-all:4.1"))  # the instance patch drops ASM
        else:
            for n in ("oshi-project:oshi-core:1.1", "net.java.dev.jna:jna:3.4.0",
                      "com.ibm.icu:icu4j-core-mojang:51.2", "net.sf.jopt-simple:jopt-simple:4.6",
                      "io.netty:netty-all:4.0.23.Final", "com.google.guava:guava:17.0",
                      "org.apache.commons:commons-lang3:3.3.2", "com.google.code.gson:gson:2.2.4",
                      "com.mojang:authlib:1.5.21", "org.apache.logging.log4j:log4j-api:2.0-beta9",
                      "org.apache.logging.log4j:log4j-core:2.0-beta9"):
                libs.append(self._lib(n))
        libs.append(self._lib("net.java.jinput:jinput:2.0.5"))
        lwjgl = f"org.lwjgl.lwjgl:lwjgl:{v.lwjgl}"
        if v.lwjgl_outside:
            data = self.maven_files[maven_path(lwjgl)]
            entry = {"downloads": {"artifact": {"path": maven_path(lwjgl), "sha1": _sha1(data), "size": len(data),
                                                "url": f"{self.urls.releases}/{maven_path(lwjgl)}"}},
                     "name": lwjgl}
            libs.append(entry)
        else:
            libs.append(self._lib(lwjgl, rules=no_osx if v.lwjgl == LWJGL2 else None,
                                  artifact=not v.lwjgl_no_artifact))
        libs.append(self._lib(f"org.lwjgl.lwjgl:lwjgl_util:{v.lwjgl}", rules=no_osx if v.lwjgl == LWJGL2 else None))
        libs.append(self._lib(f"org.lwjgl.lwjgl:lwjgl-platform:{v.lwjgl}", natives=True, artifact=False))
        if v.lwjgl == LWJGL2:
            # Like the real documents: a second LWJGL entry, for macOS, after the first.
            libs.append(self._lib(f"org.lwjgl.lwjgl:lwjgl:{LWJGL2_OSX}", rules=only_osx))
            libs.append(self._lib(f"org.lwjgl.lwjgl:lwjgl_util:{LWJGL2_OSX}", rules=only_osx))
        return libs

    def _build_game(self) -> None:
        self.server_jars: dict[str, bytes] = {}
        self.client_jars: dict[str, bytes] = {}
        for v in GAME_VERSIONS:
            downloads = {}
            if v.client:
                data = jars.client_jar(v.id)
                self.client_jars[v.id] = data
                path = f"/mc-versions/objects/{_sha1(data)}/client.jar"
                self.game_files[path] = data
                downloads["client"] = {"sha1": _sha1(data), "size": len(data), "url": self.urls.manifest + path}
            if v.server:
                data = jars.server_jar(v.id)
                self.server_jars[v.id] = data
                path = f"/mc-versions/objects/{_sha1(data)}/server.jar"
                self.game_files[path] = data
                downloads["server"] = {"sha1": _sha1(data), "size": len(data), "url": self.urls.manifest + path}
            libraries = self._vanilla_libraries(v)
            launch = self._launch_json(v, downloads, libraries)
            self.game_files[f"/mc-versions/versions/{v.id}/{v.id}.json"] = _dumps_mojang(launch)
            details = {"downloads": downloads, "libraries": libraries, "normalizedVersion": v.normalized or v.id}
            self.game_files[f"/mc-versions/versions/{v.id}/details.json"] = _dumps_mojang(details)
        self._build_manifests()

    def _build_manifests(self) -> None:
        for gen in GENERATIONS:
            self.game_files[f"/mc-versions/gen{gen}/version_manifest.json"] = _dumps_mojang(self.manifest(gen))
        self.game_files["/mc-versions/version_manifest.json"] = self.game_files[
            f"/mc-versions/gen{STABLE_GENERATION}/version_manifest.json"]

    def _launch_json(self, v: GameVersion, downloads: dict, libraries: list) -> dict:
        asset_id = {"modern": "1.13.1", "legacy": "1.8", "launchwrapper": "pre-1.6", "server": "pre-1.6"}[v.style]
        asset_sha1 = hashlib.sha1(asset_id.encode()).hexdigest()
        doc = {}
        if v.style == "modern":
            doc["arguments"] = {
                "game": ["--username", "${auth_player_name}", "--version", "${version_name}",
                         "--gameDir", "${game_directory}", "--assetsDir", "${assets_root}",
                         "--assetIndex", "${assets_index_name}", "--uuid", "${auth_uuid}",
                         "--accessToken", "${auth_access_token}", "--userType", "${user_type}",
                         "--versionType", "${version_type}",
                         {"rules": [{"action": "allow", "features": {"is_demo_user": True}}], "value": "--demo"},
                         {"rules": [{"action": "allow", "features": {"has_custom_resolution": True}}],
                          "value": ["--width", "${resolution_width}", "--height", "${resolution_height}"]}],
                "jvm": [{"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"]},
                        {"rules": [{"action": "allow", "os": {"arch": "x86"}}], "value": "-Xss1M"},
                        "-Djava.library.path=${natives_directory}",
                        "-Dminecraft.launcher.brand=${launcher_name}",
                        "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"],
            }
        doc["assetIndex"] = {"id": asset_id, "sha1": asset_sha1, "size": 74091, "totalSize": 49505710,
                             "url": f"{self.urls.manifest}/mc-versions/assets/{asset_sha1}/{asset_id}.json"}
        doc["assets"] = asset_id
        doc["complianceLevel"] = 0
        doc["downloads"] = downloads
        doc["id"] = v.id
        doc["javaVersion"] = {"component": "jre-legacy", "majorVersion": 8}
        doc["libraries"] = libraries
        if v.style == "modern":
            doc["mainClass"] = "net.minecraft.client.main.Main"
        elif v.style == "legacy":
            doc["mainClass"] = "net.minecraft.client.main.Main"
            doc["minecraftArguments"] = (
                "--username ${auth_player_name} --version ${version_name} --gameDir ${game_directory} "
                "--assetsDir ${assets_root} --assetIndex ${assets_index_name} --uuid ${auth_uuid} "
                "--accessToken ${auth_access_token} --userProperties ${user_properties} --userType ${user_type}")
        elif v.style == "launchwrapper":
            doc["mainClass"] = "net.minecraft.launchwrapper.Launch"
            doc["minecraftArguments"] = (
                "${auth_player_name} ${auth_session} --gameDir ${game_directory} --assetsDir ${game_assets}")
        else:
            doc["mainClass"] = "com.mojang.minecraft.server.MinecraftServer"
            doc["minecraftArguments"] = ""
        doc["minimumLauncherVersion"] = 21 if v.style == "modern" else 14
        doc["releaseTime"] = v.release_time
        doc["time"] = v.release_time
        doc["type"] = v.type
        return doc

    def manifest(self, gen: int) -> dict:
        versions = [v for v in GAME_VERSIONS if gen in v.manifest_gens]
        latest = {}
        for key in ("old_alpha", "classic_server", "alpha_server", "old_beta", "snapshot", "release", "pending"):
            latest[key] = next((v.id for v in versions if v.type == key), "")
        entries = []
        for v in versions:
            launch = self.game_files[f"/mc-versions/versions/{v.id}/{v.id}.json"]
            entries.append({"id": v.id, "type": v.type, "url": self.version_url(v), "time": v.release_time,
                            "releaseTime": v.release_time, "details": self.details_url(v),
                            "sha1": _sha1(launch), "complianceLevel": 0})
        for i, name in enumerate(self.extra_versions):
            path = f"/mc-versions/versions/{name}/{name}.json"
            time_text = f"2008-{1 + i % 12:02d}-{1 + i % 28:02d}T00:00:00+00:00"
            entries.append({"id": name, "type": "release", "url": self.urls.manifest + path, "time": time_text,
                            "releaseTime": time_text, "details": self.urls.manifest + path, "sha1": _sha1(name.encode()),
                            "complianceLevel": 0})
        return {"latest": latest, "versions": entries}

    # ---- request routing --------------------------------------------------------------

    _LOADER_DOC = re.compile(r"^/v3/versions/(?:gen(\d+)/)?(fabric|quilt)-loader/([^/]+)/([^/]+)/(profile|server)/json$")
    _GEN = re.compile(r"^/v3/versions/(?:gen(\d+)/)?(fabric-loader|quilt-loader|intermediary)$")
    _LIBS = re.compile(r"^/v3/versions/(?:gen(\d+)/)?libraries/([^/]+)$")
    # Repositories that library "url" members point at; each maps onto the same files.
    # Only "<repo>/<path>": a url joined to a Maven path without its "/" ("/releasesnet/...") must fail.
    _REPOS = ("/releases", "/mirror/fabricmc", "/mirror/quiltmc")

    def resolve(self, raw_path: str):
        """(body, content type) for a request path, or None for 404."""
        path = unquote(raw_path.split("?", 1)[0])
        js = "application/json"
        if path == "/v3/versions/intermediary_generations":
            return _dumps_compact({"latestIntermediaryGeneration": LATEST_GENERATION,
                                   "stableIntermediaryGeneration": STABLE_GENERATION}), js
        m = self._GEN.match(path)
        if m:
            gen = self._gen(m.group(1))
            if gen is None:
                return None
            what = m.group(2)
            if what == "intermediary":
                return _dumps_compact(self.intermediary_list(gen)), js
            return _dumps_compact(self.loader_list(what.split("-")[0], gen)), js
        m = self._LIBS.match(path)
        if m:
            gen = self._gen(m.group(1))
            return None if gen is None else (_dumps_compact(self.profile_libraries(m.group(2))), js)
        m = self._LOADER_DOC.match(path)
        if m:
            gen = self._gen(m.group(1))
            doc = None if gen is None else self.loader_document(m.group(2), gen, m.group(3), m.group(4), m.group(5))
            return None if doc is None else (_dumps_compact(doc), js)
        if path in self.game_files:
            body = self.game_files[path]
            return body, ("application/java-archive" if path.endswith(".jar") else js)
        if path == "/api/maven/latest/version/releases/net/veltanemc/wendle":
            return _dumps_compact({"isSnapshot": False, "version": WENDLE_VERSION}), js
        if path == "/api/maven/latest/file/releases/net/veltanemc/wendle":
            return self.wendle_jar, "application/java-archive"
        for repo in self._REPOS:
            if path.startswith(repo + "/"):
                data = self.maven_files.get(path[len(repo) + 1:])
                if data is not None:
                    return data, _content_type(path)
                # Like a real Maven repository, every file has its digests beside it (bare hex, as Maven
                # and Gradle publish them).
                stem, dot, extension = path[len(repo) + 1:].rpartition(".")
                data = self.maven_files.get(stem) if dot and extension in _DIGESTS else None
                if data is not None:
                    return _DIGESTS[extension](data).hexdigest().encode(), "text/plain"
        for prefix in ("/libraries/", "/"):
            if path.startswith(prefix):
                data = self.library_files.get(path[len(prefix):])
                if data is not None:
                    return data, _content_type(path)
        return None

    @staticmethod
    def _gen(text: str | None) -> int | None:
        if text is None:
            return STABLE_GENERATION
        gen = int(text)
        return gen if gen in GENERATIONS else None

    def summary(self) -> dict:
        """A machine-readable outline of the world, for scripts and the README."""
        return {
            "generations": {"latest": LATEST_GENERATION, "stable": STABLE_GENERATION, "all": list(GENERATIONS)},
            "wendle": WENDLE_VERSION,
            "fabric_loaders": {g: [l[0] for l in FABRIC_LOADERS[g]] for g in GENERATIONS},
            "quilt_loaders": {g: [l[0] for l in QUILT_LOADERS[g]] for g in GENERATIONS},
            "versions": [
                {"id": v.id, "type": v.type, "style": v.style, "lwjgl": v.lwjgl,
                 "intermediary": {g: v.intermediary.get(g) for g in GENERATIONS},
                 "manifests": list(v.manifest_gens), "client": v.client, "server": v.server,
                 "lwjgl_outside": v.lwjgl_outside}
                for v in GAME_VERSIONS
            ],
        }


_DIGESTS = {"md5": hashlib.md5, "sha1": hashlib.sha1, "sha256": hashlib.sha256, "sha512": hashlib.sha512}


def _content_type(path: str) -> str:
    if path.endswith(".jar"):
        return "application/java-archive"
    if path.endswith(".xml"):
        return "application/xml"
    return "application/octet-stream"
