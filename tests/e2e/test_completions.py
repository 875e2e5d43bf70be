"""Shell completions made by `veltane-installer completions SHELL`: partial command lines go through each
shell's own completion machinery (bash's COMP_WORDS and compgen, fish's `complete -C`, zsh's completion
widget in a pseudo-terminal) and the answers are compared with what may come next on that line."""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

import pytest

from conftest import installer_path

GENERATED = {}


def script(shell: str, folder: Path) -> Path:
    """The script as the program prints it, kept once per shell."""
    if shell not in GENERATED:
        result = subprocess.run([str(installer_path()), "completions", shell], capture_output=True, text=True,
                                timeout=60, check=True)
        GENERATED[shell] = result.stdout
    path = folder / shell / ("_veltane-installer" if shell == "zsh" else "veltane-installer")
    path.parent.mkdir(exist_ok=True)
    path.write_text(GENERATED[shell])
    return path


@pytest.fixture
def workdir(tmp_path):
    """What -d and --java may complete: two folders and a file."""
    folder = tmp_path / "work"
    for name in ("mods", "worlds"):
        (folder / name).mkdir(parents=True)
    (folder / "notes.txt").write_text("")
    return folder


TOP = {"client", "mmc", "prism", "server", "game-versions", "loader-versions", "intermediary-generations", "help"}

# The line typed so far (its last word is the one completed) and every answer the shells should give.
CASES = [
    ("cl", {"client"}),
    ("", TOP),
    ("--li", {"--list-game-versions", "--list-loader-versions"}),
    # hidden spellings (--help-all, --list-minecraft-versions) are accepted but not offered
    ("--", {"--help", "--version", "--client", "--mmc", "--prism", "--server", "--list-game-versions",
            "--list-loader-versions", "--intermediary-generations"}),
    ("client --loader-type ", {"fabric", "quilt"}),
    ("client -p ", {"true", "false"}),
    ("mmc -c t", {"true"}),
    ("client -d ", {"mods", "worlds"}),
    ("client --dir=w", {"worlds"}),
    ("server -m 1.8.9 run --java ", {"mods", "worlds", "notes.txt"}),
    ("server -m 1.8.9 run --", {"--args", "--java", "--help"}),
    ("server -d run r", {"run"}),  # the first "run" is the folder
    ("game-versions --s", {"--show-snapshots", "--show-historical"}),
    ("minecraft-versions --js", {"--json"}),
    ("loader-versions --", {"--help", "--show-betas", "--loader-type", "--gen", "--json"}),
]


def bash_words(line: str) -> list[str]:
    """COMP_WORDS as bash splits the line: at spaces, and around "=" (in COMP_WORDBREAKS)."""
    words = ["veltane-installer"]
    for word in line.split(" "):
        if "=" in word and word.startswith("-"):
            name, value = word.split("=", 1)
            words += [name, "=", value]
        else:
            words.append(word)
    return words


def bash_answers(path: Path, line: str, cwd: Path) -> set[str]:
    program = 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _veltane_installer; ' \
              'printf "%s\\n" "${COMPREPLY[@]}"'
    result = subprocess.run(["bash", "-c", program, "bash", str(path), *bash_words(line)], cwd=cwd,
                            capture_output=True, text=True, timeout=60, check=True)
    return {answer for answer in result.stdout.splitlines() if answer}


def fish_answers(path: Path, line: str, cwd: Path) -> set[str]:
    result = subprocess.run(["fish", "--no-config", "-c", 'source $argv[1]; complete -C "$argv[2]"', str(path),
                             "veltane-installer " + line],
                            cwd=cwd, capture_output=True, text=True, timeout=60, check=True)
    # "candidate<TAB>description"; fish marks folders with a slash and repeats a joined option's name.
    current = line.split(" ")[-1]
    prefix = current.split("=", 1)[0] + "=" if current.startswith("-") and "=" in current else ""
    return {answer.split("\t")[0].removeprefix(prefix).rstrip("/") for answer in result.stdout.splitlines()}


ZSH_DRIVER = r"""
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D; setopt nobeep"
zpty -w z "_dump() { print -r -- \"\$BUFFER\" > $2; }; zle -N _dump; bindkey '^Xp' _dump"
zpty -w z "$3"$'\t\x18p'
for i in {1..300}; do [[ -s $2 ]] && break; sleep 0.1; done
zpty -d z
"""


def zsh_line(path: Path, line: str, cwd: Path, tmp_path: Path) -> str:
    """The line after pressing Tab in zsh: completed when the answer is unique."""
    driver = tmp_path / "driver.zsh"
    driver.write_text(ZSH_DRIVER)
    buffer = tmp_path / "buffer"
    buffer.unlink(missing_ok=True)
    subprocess.run(["zsh", "-f", str(driver), str(path.parent), str(buffer), "veltane-installer " + line],
                   cwd=cwd, timeout=60, check=True, env={**os.environ, "HOME": str(tmp_path)})
    return buffer.read_text().rstrip("\n")


@pytest.mark.parametrize("line, expected", CASES, ids=[line or "(empty)" for line, _ in CASES])
def test_bash_and_fish_offer_what_may_come_next(line, expected, workdir, tmp_path):
    assert bash_answers(script("bash", tmp_path), line, workdir) == expected
    assert fish_answers(script("fish", tmp_path), line, workdir) == expected


@pytest.mark.parametrize("line, expected", [case for case in CASES if len(case[1]) == 1],
                         ids=[line for line, answers in CASES if len(answers) == 1])
def test_zsh_completes_a_unique_answer(line, expected, workdir, tmp_path):
    typed = "veltane-installer " + line
    current = line.split(" ")[-1]
    kept = typed[:len(typed) - len(current)] + (current.split("=", 1)[0] + "=" if "=" in current else "")
    assert zsh_line(script("zsh", tmp_path), line, workdir, tmp_path).startswith(kept + next(iter(expected)))
