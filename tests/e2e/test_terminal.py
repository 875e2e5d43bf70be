"""Terminal manners: no colour when the user asks for none, and a progress bar that leaves nothing behind
when ^C is typed over it, on a terminal that wraps lines as real ones do."""

from __future__ import annotations

import re

import pytest

CSI = re.compile(r"\x1b\[(\??)([0-9;]*)([A-Za-z])")
BAR = re.compile(r"\[[#>-]*\] \[\d+%\]")
STALLED_WENDLE = "/api/maven/latest/file/releases/net/veltanemc/wendle"


def screen(shown: str, columns: int) -> list[str]:
    """The lines a terminal `columns` wide shows after `shown`. Like xterm, writing into the last column
    leaves the cursor there, and the next character wraps to a new line first."""
    lines, row, column, pending_wrap = [[]], 0, 0, False
    i = 0
    while i < len(shown):
        control = CSI.match(shown, i)
        if control:
            if control.group(2, 3) == ("2", "K"):
                lines[row] = []
            i = control.end()
            continue
        char = shown[i]
        if char == "\r":
            column, pending_wrap = 0, False
        elif char == "\n":
            row, pending_wrap = row + 1, False
        else:
            if pending_wrap:
                row, column, pending_wrap = row + 1, 0, False
            while len(lines) <= row:
                lines.append([])
            cells = lines[row] + [" "] * max(0, column + 1 - len(lines[row]))
            cells[column] = char
            lines[row] = cells
            if column == columns - 1:
                pending_wrap = True
            else:
                column += 1
        while len(lines) <= row:
            lines.append([])
        i += 1
    return ["".join(cells).rstrip() for cells in lines]


def minecraft_folder(home):
    folder = home / ".minecraft"
    folder.mkdir()
    (folder / "launcher_profiles.json").write_text('{"profiles": {}}')


def test_ctrl_c_over_the_bar_leaves_no_bar_characters(in_terminal, emulator, home):
    minecraft_folder(home)
    emulator.add_fault(STALLED_WENDLE, "stall")
    columns = 60
    result = in_terminal("client", "-m", "1.8.9", columns=columns, env={"VELTANE_STALL_TIMEOUT": "3600"},
                         act_when=lambda shown: b"%]" in shown)
    text = result.terminal.decode()
    assert result.returncode == 130, text
    assert "^C" in text  # the terminal echoed it after the bar
    lines = screen(text, columns)
    assert [line for line in lines if line][-1] == "Installation interrupted.", lines
    assert not any(BAR.search(line) or "%]" in line or "--" in line for line in lines), lines


COLOUR = re.compile(r"\x1b\[[0-9;]*m")


@pytest.mark.parametrize("env, bar_coloured, log_coloured", [
    ({}, True, True),
    ({"NO_COLOR": "1"}, False, False),
    ({"NO_COLOR": ""}, True, True),  # empty: not a request
    ({"TERM": "dumb"}, False, False),
    ({"NO_COLOR": "1", "VELTANE_LOG_STYLE": "always"}, False, True),  # the log's own setting wins there
], ids=["default", "NO_COLOR", "NO_COLOR-empty", "TERM=dumb", "NO_COLOR-log-always"])
def test_colour_in_the_bar_and_the_log_follows_the_environment(in_terminal, home, env, bar_coloured,
                                                               log_coloured):
    minecraft_folder(home)
    columns = 70
    install = in_terminal("client", "-m", "1.8.9", columns=columns, env=env)
    shown = install.terminal.decode()
    assert install.returncode == 0, install.stdout + shown
    bars = [segment for segment in COLOUR.sub("", shown).replace("\r\x1b[2K", "\n").split("\n")
            if BAR.fullmatch(segment)]
    assert bars and all(len(bar) == columns - 2 for bar in bars), shown
    assert (re.search(r"\[\x1b\[3[26]m[#>-]", shown) is not None) == bar_coloured, shown

    # A listing draws no bar: what colour there is belongs to the log.
    listing = in_terminal("intermediary-generations", env={"VELTANE_LOG": "debug", **env})
    logged = listing.terminal.decode()
    assert listing.returncode == 0 and "debug" in logged, logged
    assert (COLOUR.search(logged) is not None) == log_coloured, logged
