"""Client installations for the official launcher, run with the real binary against the emulator.

Every test works in its own HOME with a fresh game data folder. Expected documents are rebuilt here
from what the emulator serves, so a fault in the installer's edits shows as a difference in bytes.
"""

import json
import os
import re
import urllib.request

import pytest

from conftest import run_in_terminal

FABRIC_LATEST = "0.17.0-beta.2"  # the first listed Fabric loader: "latest" takes it, beta or not
QUILT_LATEST = "0.28.0-beta.5"
STABLE_GEN = 2
COMPLETION = [
    "Installation complete!",
    "Veltane has been successfully installed.",
    "Most mods require that you also download the Veltane Standard Libraries mod and place it in your mods "
    "folder.",
    "You can find it at https://modrinth.com/mod/veltane-standard-libraries",
    'Next: start the Minecraft launcher and choose the profile "Veltane Gen2 Fabric 1.8.9".',
]
PROFILES = {"profiles": {"abc": {"name": "Latest release", "type": "latest-release"}}, "version": 3}


def compact(document) -> str:
    return json.dumps(document, separators=(",", ":"), ensure_ascii=False)


def fetch(emulator, path: str) -> bytes:
    with urllib.request.urlopen(emulator.base_url + path, context=emulator.ssl_context()) as answer:
        return answer.read()


def fetch_json(emulator, path: str):
    return json.loads(fetch(emulator, path))


def gen_segment(gen) -> str:
    return f"/gen{gen}" if gen is not None else ""


def expected_vanilla(emulator, game: str, gen) -> tuple[str, str]:
    name = f"{game}-gen{gen if gen is not None else STABLE_GEN}"
    document = fetch_json(emulator, f"/mc-versions/versions/{game}/{game}.json")
    document["id"] = name
    return name, compact(document)


def expected_loader(emulator, metadata_game: str, loader: str, loader_version: str, gen, vanilla_name: str):
    """The loader document as the metadata layer hands it over: Brisel intermediary, library upgrades,
    and "inheritsFrom" naming the vanilla entry that the installation writes."""
    seg = gen_segment(gen)
    document = fetch_json(emulator, f"/v3/versions{seg}/{loader}-loader/{metadata_game}/{loader_version}/profile/json")
    release = emulator.env()["VELTANE_MAVEN_URL"] + "/releases"
    for library in document.get("libraries", []):
        for prefix in ("net.fabricmc:intermediary", "org.quiltmc:hashed"):
            if library["name"].startswith(prefix):
                library["name"] = "net.veltanemc:brisel-intermediary" + library["name"][len(prefix):]
                library["url"] = release + "/"
                break
    document["libraries"] += [{"name": lib["name"], "url": lib["url"]}
                              for lib in fetch_json(emulator, f"/v3/versions{seg}/libraries/{metadata_game}")]
    document["inheritsFrom"] = vanilla_name
    return document


@pytest.fixture
def minecraft(home):
    """A game data folder as the launcher leaves it after its first start."""
    folder = home / ".minecraft"
    folder.mkdir()
    (folder / "launcher_profiles.json").write_text(json.dumps(PROFILES, indent=2))
    return folder


def install(run_installer, minecraft, *args, status=0):
    """Runs a client installation; `status` 1 for one that must end with the error line."""
    result = run_installer("client", "--dir", minecraft, *args)
    assert result.returncode == status, result
    return result


def test_fresh_install_writes_both_entries_the_agent_and_the_profile(run_installer, emulator, minecraft):
    result = install(run_installer, minecraft, "-m", "1.8.9")
    assert result.stdout.splitlines() == COMPLETION

    versions = minecraft / "versions"
    vanilla_name, vanilla_json = expected_vanilla(emulator, "1.8.9", None)
    profile_id = f"fabric-loader-{FABRIC_LATEST}-1.8.9"
    assert sorted(p.name for p in versions.iterdir()) == sorted([vanilla_name, profile_id])
    assert (versions / vanilla_name / f"{vanilla_name}.json").read_text() == vanilla_json
    assert [p.name for p in (versions / vanilla_name).iterdir()] == [f"{vanilla_name}.json"]

    jar = versions / profile_id / "wendle.jar"
    assert jar.read_bytes() == fetch(emulator, "/api/maven/latest/file/releases/net/veltanemc/wendle")
    loader = expected_loader(emulator, "1.8.9", "fabric", FABRIC_LATEST, None, vanilla_name)
    served_jvm = list(loader["arguments"]["jvm"])
    assert served_jvm, "the fixture should carry JVM arguments of its own"
    loader["arguments"]["jvm"] = [f"-javaagent:{jar}"] + served_jvm
    assert (versions / profile_id / f"{profile_id}.json").read_text() == compact(loader)

    profiles = json.loads((minecraft / "launcher_profiles.json").read_text())
    assert list(profiles["profiles"]) == ["abc", "Veltane Gen2 Fabric 1.8.9"]
    profile = profiles["profiles"]["Veltane Gen2 Fabric 1.8.9"]
    assert list(profile) == ["name", "type", "created", "lastUsed", "icon", "lastVersionId"]
    assert profile["lastVersionId"] == profile_id
    assert profile["icon"].startswith("data:image/png;base64,iVBORw0KGgo")
    assert profiles["profiles"]["abc"] == PROFILES["profiles"]["abc"]


def test_second_run_replaces_both_entries_completely(run_installer, emulator, minecraft):
    install(run_installer, minecraft, "-m", "1.8.9")
    versions = minecraft / "versions"
    entries = sorted(p.name for p in versions.iterdir())
    for entry in entries:
        (versions / entry / "stray.txt").write_text("left from an older installation")
        (versions / entry / "mods").mkdir()
    (versions / "1.7.10").mkdir()  # another version stays untouched
    first_profiles = json.loads((minecraft / "launcher_profiles.json").read_text())

    install(run_installer, minecraft, "-m", "1.8.9")

    assert sorted(p.name for p in versions.iterdir()) == sorted(entries + ["1.7.10"])
    for entry in entries:
        assert not (versions / entry / "stray.txt").exists()
        assert not (versions / entry / "mods").exists()
    assert (versions / f"fabric-loader-{FABRIC_LATEST}-1.8.9" / "wendle.jar").is_file()
    assert json.loads((minecraft / "launcher_profiles.json").read_text()) == first_profiles


WENDLE_FILE = "/api/maven/latest/file/releases/net/veltanemc/wendle"


@pytest.mark.parametrize("how, downloaded", [
    (None, False),
    ("same size", True),
    ("shorter", True),
    ("link", True),  # the right bytes through a link: a download replaces it
    ("folder", True),
], ids=["unchanged", "same-size", "shorter", "link", "folder"])
def test_installing_again_downloads_the_wendle_jar_only_when_it_differs(run_installer, emulator, minecraft, how,
                                                                        downloaded):
    install(run_installer, minecraft, "-m", "1.8.9")
    jar = minecraft / "versions" / f"fabric-loader-{FABRIC_LATEST}-1.8.9" / "wendle.jar"
    served = jar.read_bytes()
    identity = (jar.stat().st_ino, jar.stat().st_mtime_ns)
    if how == "same size":
        jar.write_bytes(bytes(b ^ 0xFF for b in served[:16]) + served[16:])
    elif how == "shorter":
        jar.write_bytes(served[:-1])
    elif how == "link":
        real = minecraft / "wendle-elsewhere.jar"
        jar.rename(real)
        jar.symlink_to(real)
    elif how == "folder":
        jar.unlink()
        (jar / "inside").mkdir(parents=True)
    first_loader = (jar.parent / f"{jar.parent.name}.json").read_text()
    emulator.clear_log()

    result = install(run_installer, minecraft, "-m", "1.8.9")
    assert result.stdout.splitlines() == COMPLETION
    assert emulator.paths().count(WENDLE_FILE) == (1 if downloaded else 0)
    assert not jar.is_symlink() and jar.read_bytes() == served
    if not downloaded:
        assert (jar.stat().st_ino, jar.stat().st_mtime_ns) == identity
    assert (jar.parent / f"{jar.parent.name}.json").read_text() == first_loader
    assert sorted(p.name for p in jar.parent.iterdir()) == sorted(["wendle.jar", f"{jar.parent.name}.json"])


def test_another_entrys_wendle_jar_is_not_taken_for_this_one(run_installer, emulator, minecraft):
    install(run_installer, minecraft, "-m", "1.8.9")
    emulator.clear_log()
    install(run_installer, minecraft, "-m", "1.12.2")
    assert emulator.paths().count(WENDLE_FILE) == 1
    assert ((minecraft / "versions" / f"fabric-loader-{FABRIC_LATEST}-1.12.2" / "wendle.jar").read_bytes() ==
            fetch(emulator, WENDLE_FILE))


@pytest.mark.parametrize("args, game, loader, loader_version, gen, arguments_before", [
    # Fabric documents of launchwrapper-era versions carry no "arguments" at all.
    (["-m", "1.6.4"], "1.6.4", "fabric", FABRIC_LATEST, None, None),
    # Quilt documents of modern versions carry "arguments" without "jvm".
    (["-m", "1.13.2", "--loader-type", "quilt", "--gen", "3"], "1.13.2", "quilt", QUILT_LATEST, 3, {"game": []}),
])
def test_agent_argument_is_added_where_the_document_lacks_it(run_installer, emulator, minecraft, args, game,
                                                             loader, loader_version, gen, arguments_before):
    install(run_installer, minecraft, *args)
    vanilla_name, _ = expected_vanilla(emulator, game, gen)
    profile_id = f"{loader}-loader-{loader_version}-{game}"
    expected = expected_loader(emulator, game, loader, loader_version, gen, vanilla_name)
    assert expected.get("arguments") == arguments_before
    agent = f"-javaagent:{minecraft / 'versions' / profile_id / 'wendle.jar'}"
    expected["arguments"] = {**(arguments_before or {}), "jvm": [agent]}
    text = (minecraft / "versions" / profile_id / f"{profile_id}.json").read_text()
    assert text == compact(expected)
    if arguments_before is None:
        assert text.endswith(compact({"arguments": {"jvm": [agent]}})[1:])


# The game folder as given with -d, from the working directory `cwd` (both relative to the test's folder),
# and the game folder the agent argument names: absolute, "." parts left out, links not resolved, since
# the launcher starts the game with the game folder as its working directory.
AGENT_FOLDERS = [
    ("absolute", "home", "{root}/home/.minecraft", "{root}/home/.minecraft"),
    ("relative", "home", ".minecraft", "{root}/home/.minecraft"),
    ("dot-relative", "home", "./.minecraft/.", "{root}/home/.minecraft"),
    ("parent-relative", "work", "../home/.minecraft", "{root}/work/../home/.minecraft"),
    ("through-a-link", ".", "link", "{root}/link"),
]


@pytest.mark.parametrize("given_cwd, given_dir, named", [c[1:] for c in AGENT_FOLDERS],
                         ids=[c[0] for c in AGENT_FOLDERS])
def test_agent_path_is_absolute_whatever_the_directory_given(run_installer, minecraft, home, given_cwd,
                                                               given_dir, named):
    root = home.parent
    (root / "work").mkdir()
    (root / "link").symlink_to(minecraft)
    given = given_dir.replace("{root}", str(root))
    result = run_installer("client", "-m", "1.8.9", "-d", given, cwd=root / given_cwd)
    assert result.returncode == 0, result
    profile_id = f"fabric-loader-{FABRIC_LATEST}-1.8.9"
    document = json.loads((minecraft / "versions" / profile_id / f"{profile_id}.json").read_text())
    agent = document["arguments"]["jvm"][0]
    assert agent == f"-javaagent:{named.replace('{root}', str(root))}/versions/{profile_id}/wendle.jar"
    # From the game folder, where the launcher starts the game, the path names the jar written.
    jar = agent[len("-javaagent:"):]
    assert os.path.isabs(jar)
    assert os.path.samefile(jar, minecraft / "versions" / profile_id / "wendle.jar")
    # The files went where -d said, and nowhere else.
    assert sorted(p.name for p in root.iterdir()) == ["home", "link", "work"]


def test_library_url_ends_with_slash_and_joins_by_concatenation(run_installer, emulator, minecraft):
    install(run_installer, minecraft, "-m", "1.8.9")
    profile_id = f"fabric-loader-{FABRIC_LATEST}-1.8.9"
    text = (minecraft / "versions" / profile_id / f"{profile_id}.json").read_text()
    release = emulator.env()["VELTANE_MAVEN_URL"] + "/releases"
    library = '{"name":"net.veltanemc:brisel-intermediary:1.8.9","url":"' + release + '/"}'
    assert library in text
    # A launcher that appends the artifact's path to the url as it stands reaches the jar.
    path = "net/veltanemc/brisel-intermediary/1.8.9/brisel-intermediary-1.8.9.jar"
    with urllib.request.urlopen(release + "/" + path, context=emulator.ssl_context()) as answer:
        assert answer.status == 200


@pytest.mark.parametrize("game, metadata_game", [("1.8.9", "1.8.9"), ("1.2.5", "1.2.5-client")])
def test_without_wendle_the_loader_document_is_written_as_fetched(run_installer, emulator, minecraft, game,
                                                                   metadata_game):
    install(run_installer, minecraft, "-m", game, "--exclude-wendle")
    vanilla_name, vanilla_json = expected_vanilla(emulator, game, None)
    profile_id = f"fabric-loader-{FABRIC_LATEST}-{metadata_game}"
    entry = minecraft / "versions" / profile_id
    assert [p.name for p in entry.iterdir()] == [f"{profile_id}.json"]
    expected = expected_loader(emulator, metadata_game, "fabric", FABRIC_LATEST, None, vanilla_name)
    assert (entry / f"{profile_id}.json").read_text() == compact(expected)
    assert (minecraft / "versions" / vanilla_name / f"{vanilla_name}.json").read_text() == vanilla_json
    assert not any("wendle" in path for path in emulator.paths())


def test_client_only_version_starts_from_the_vanilla_entry_it_wrote(run_installer, emulator, minecraft):
    install(run_installer, minecraft, "-m", "1.2.5")
    versions = minecraft / "versions"
    profile_id = f"fabric-loader-{FABRIC_LATEST}-1.2.5-client"
    assert sorted(p.name for p in versions.iterdir()) == sorted(["1.2.5-gen2", profile_id])
    loader = json.loads((versions / profile_id / f"{profile_id}.json").read_text())
    assert loader["inheritsFrom"] == "1.2.5-gen2"
    assert (versions / loader["inheritsFrom"] / f"{loader['inheritsFrom']}.json").is_file()
    profiles = json.loads((minecraft / "launcher_profiles.json").read_text())
    assert profiles["profiles"]["Veltane Gen2 Fabric 1.2.5"]["lastVersionId"] == profile_id


def test_generate_profile_false_leaves_the_profiles_file_alone(run_installer, minecraft):
    before = (minecraft / "launcher_profiles.json").read_bytes()
    install(run_installer, minecraft, "-m", "1.8.9", "-p", "false")
    assert (minecraft / "launcher_profiles.json").read_bytes() == before
    assert (minecraft / "versions" / f"fabric-loader-{FABRIC_LATEST}-1.8.9").is_dir()


def test_missing_profiles_file_fails_before_anything_is_written(run_installer, emulator, minecraft):
    (minecraft / "launcher_profiles.json").unlink()
    result = install(run_installer, minecraft, "-m", "1.8.9", status=1)
    assert result.stdout == (
        "Error while running Veltane Installer CLI: Could not find a launcher_profiles json! "
        f"{minecraft}/launcher_profiles.json is missing: start the Minecraft launcher once (it creates that file), "
        "or pass -p false to install without a launcher profile.\n")
    assert list(minecraft.iterdir()) == []


def test_server_only_version_is_refused_before_anything_is_written(run_installer, minecraft):
    result = install(run_installer, minecraft, "-m", "1.0", status=1)
    assert result.stdout == ("Error while running Veltane Installer CLI: "
                             "Cannot install 1.0 for the client! This version is server-only!\n")
    assert sorted(p.name for p in minecraft.iterdir()) == ["launcher_profiles.json"]


# --- In a real terminal: progress lines above the bar, then the bar cleared and the outcome. ---

ERASE = "\r\x1b[2K"
COLOUR = re.compile(r"\x1b\[\d+m")


def shown_in_terminal(emulator, home, cwd, *args, columns=120, status=0) -> str:
    """Runs the installer with standard output and error on one pseudo-terminal; returns what it showed."""
    shown = run_in_terminal(emulator, home, cwd, *args, columns=columns, stdout_on_terminal=True,
                            keep_newlines=True)
    assert shown.returncode == status, shown
    return shown.terminal.decode()


def test_terminal_shows_progress_in_order_then_clears_the_bar(emulator, home, minecraft, tmp_path):
    shown = shown_in_terminal(emulator, home, tmp_path, "client", "-m", "1.8.9", "--dir", minecraft, columns=120)

    # Every write starts by erasing the line: a progress line ends with a newline, a bar does not.
    before, *drawn, last = COLOUR.sub("", shown).split(ERASE)
    assert before == ""
    assert [segment[:-1] for segment in drawn if segment.endswith("\n")] == [
        f"Installing client for 1.8.9 using Fabric Loader {FABRIC_LATEST} to {minecraft}",
        "Fetching launch jsons...",
        "Setting up destination...",
        "Creating Files...",
        "Done!",
    ]
    bars = [segment for segment in drawn if not segment.endswith("\n")]
    percents = [int(re.fullmatch(r"\[[#>-]*\] \[(\d+)%\]", bar).group(1)) for bar in bars]
    # Two columns short of the terminal: room for an echoed ^C.
    assert all(len(bar) == 118 for bar in bars)
    assert percents == sorted(percents) and percents[-1] == 100
    assert drawn[-1] == "[" + "#" * 109 + "] [100%]"
    # The last erase removed the full bar; only the completion lines follow it.
    assert last == "".join(line + "\n" for line in COMPLETION)


def test_missing_directory_fails_before_any_progress(emulator, home, tmp_path):
    missing = home / "no-such-folder"
    shown = COLOUR.sub("", shown_in_terminal(emulator, home, tmp_path, "client", "-m", "1.8.9", "--dir", missing,
                                           status=1))
    error = (f"Error while running Veltane Installer CLI: The directory {missing} does not exist. Make sure you "
             "selected the correct folder and that you have started the game at least once before.\n")
    assert shown.endswith(error)
    assert "Installing client" not in shown
    assert not missing.exists()


@pytest.mark.parametrize("profile_id", ["..", ".", "", "../../outside", "a/b", "a\\b"])
def test_a_loader_id_that_is_not_a_plain_folder_name_deletes_nothing(run_installer, emulator, minecraft,
                                                                      profile_id):
    path = f"/v3/versions/fabric-loader/1.8.9/{FABRIC_LATEST}/profile/json"
    document = fetch_json(emulator, path)
    document["id"] = profile_id
    emulator.add_fault(path, body=document)
    (minecraft / "versions" / "1.8.9-gen2").mkdir(parents=True)
    (minecraft / "versions" / "1.8.9-gen2" / "keep.txt").write_text("old")
    before = sorted(str(p.relative_to(minecraft)) for p in minecraft.rglob("*"))

    result = install(run_installer, minecraft, "-m", "1.8.9", status=1)

    assert result.stdout.startswith("Error while running Veltane Installer CLI: The loader profile id ")
    assert "cannot be used as a file name" in result.stdout
    assert sorted(str(p.relative_to(minecraft)) for p in minecraft.rglob("*")) == before
