"""The Windows window program under Wine, seen and driven as a person would: an X server of our own, what the
window shows read through window_probe.exe (Wine has no accessibility bus to ask), and keys pressed with
xdotool. Shared by the Wine tests and scripts/screenshots-windows.py.

Waiting is always for a state the probe reports (a list filled, the focus moved, a dialog shown), never for
a length of time: the time limits only turn a hang into a failure."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent


def start_x_server(size: str = "1280x1024x24") -> tuple[subprocess.Popen, str]:
    """A private X server and its display name; -displayfd lets it pick a free display and say when it is
    ready."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", size],
                              pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announcement:
        number = announcement.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RuntimeError("Xvfb did not start")
    return server, f":{number}"


def stop(process: subprocess.Popen) -> None:
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def build_probe(folder: Path) -> Path:
    """window_probe.exe, compiled with MinGW into `folder`."""
    compiler = shutil.which("x86_64-w64-mingw32-gcc")
    if compiler is None:
        raise RuntimeError("no MinGW compiler for window_probe.exe")
    probe = folder / "window_probe.exe"
    subprocess.run([compiler, "-O1", "-o", str(probe), str(HERE / "window_probe.c"), "-municode",
                    "-lgdi32"], check=True, timeout=300)
    return probe


# Chinese and Japanese in the window need a CJK font behind the one its controls use: the dialog font
# "MS Shell Dlg", which Wine substitutes with Tahoma and links to Windows' CJK fonts, none of which a fresh
# prefix has (nor Tahoma itself here). A link on Tahoma does not last either: Wine writes the link lists of
# Windows' own fonts anew whenever a program with another ANSI code page starts, and the window runs with
# UTF-8 where reg.exe and the probe run with 1252. So the dialog font becomes DejaVu Sans (fonts-dejavu-core),
# a Linux font whose links Wine leaves alone, linked to WenQuanYi Micro Hei (fonts-wqy-microhei).
FONTS_KEY = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion"
DIALOG_FONT = "DejaVu Sans"
CJK_FONT = "wqy-microhei.ttc,WenQuanYi Micro Hei"


def link_cjk_font(env: dict) -> None:
    settings = [("FontSubstitutes", name, "REG_SZ", DIALOG_FONT) for name in ("MS Shell Dlg", "MS Shell Dlg 2")]
    settings.append(("FontLink\\SystemLink", DIALOG_FONT, "REG_MULTI_SZ", CJK_FONT))
    for key, name, kind, value in settings:
        subprocess.run(["wine", "reg", "add", f"{FONTS_KEY}\\{key}", "/v", name, "/t", kind, "/d", value, "/f"],
                       env=env, check=True, timeout=120, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


@dataclass
class Control:
    kind: str
    text: str
    enabled: bool
    focused: bool
    role: str = ""  # of a Button: "push", "check" or "radio"
    checked: bool = False
    items: list[str] = field(default_factory=list)
    selected: int = -1

    @property
    def selected_text(self) -> str | None:
        return self.items[self.selected] if 0 <= self.selected < len(self.items) else None


@dataclass
class TopLevel:
    handle: int
    kind: str
    text: str
    active: bool
    rect: tuple[int, int, int, int]  # x, y, width, height on the screen
    client: tuple[int, int, int, int]  # the same of the client area (inside the frame and title bar)
    controls: list[Control]

    def after_label(self, label: str) -> Control:
        """The control that follows the static text `label` (the window's labels stand before their
        controls, in the order of creation)."""
        for i, control in enumerate(self.controls):
            if control.kind == "Static" and control.text == label:
                return self.controls[i + 1]
        raise LookupError(f"no label {label!r} in {[c.text for c in self.controls]}")

    def button(self, label: str) -> Control:
        return next(c for c in self.controls if c.kind == "Button" and c.text.replace("&", "") == label)

    @property
    def focused(self) -> Control | None:
        return next((c for c in self.controls if c.focused), None)

    def position(self, control: Control) -> int:
        return self.controls.index(control)


def is_main_window(window: TopLevel) -> bool:
    return window.kind != "#32770" and any(c.kind == "ComboBox" for c in window.controls)


def lists_filled(window: TopLevel) -> bool:
    """Every list has its items: the services have answered and the window has shown their answers."""
    return all(c.items for c in window.controls if c.kind == "ComboBox")


class WineWindow:
    """The window program started under Wine; `env` must hold WINEPREFIX and DISPLAY."""

    def __init__(self, program: Path, probe: Path, env: dict, cwd: Path, timeout: float = float(os.environ.get("VELTANE_WINE_PATIENCE", "300"))):
        self.probe = probe
        self.env = env
        self.timeout = timeout
        self.log = tempfile.TemporaryFile()
        # Output into a file: Wine's helper processes may hold a pipe open after the program ends.
        self.process = subprocess.Popen(["wine", str(program)], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def close(self) -> None:
        stop(self.process)
        self.log.close()

    def output(self) -> str:
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def _probe(self, *args: str) -> str:
        # Into a file, not a pipe: a Wine helper process started by the probe may hold a pipe open.
        with tempfile.TemporaryFile() as out:
            subprocess.run(["wine", str(self.probe), *args], env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                           stderr=subprocess.DEVNULL, timeout=120)
            out.seek(0)
            return out.read().decode()

    def clipboard(self) -> str | None:
        """The clipboard's text as Windows programs see it."""
        shown = self._probe("--clipboard")
        return json.loads(shown) if shown.strip() else None

    def drawn(self, text: str) -> list[bool]:
        """For each character of `text`, whether the font of the window's controls draws it (rather than
        the box of a missing glyph)."""
        return json.loads(self._probe("--renders", text))

    def windows(self) -> list[TopLevel]:
        shown = self._probe()
        result = []
        for line in shown.splitlines():
            record = json.loads(line)
            controls = [Control(kind=c["class"], text=c["text"], enabled=c["enabled"], focused=c["focused"],
                                role=c.get("role", ""), checked=c.get("checked", False), items=c.get("items", []),
                                selected=c.get("selected", -1)) for c in record["controls"]]
            result.append(TopLevel(record["window"], record["class"], record["text"], record["active"],
                                   tuple(record["rect"]), tuple(record["client"]), controls))
        return result

    def wait_for(self, condition, what: str):
        """Asks the probe until `condition(windows)` gives something other than None or False; returns it."""
        deadline = time.monotonic() + self.timeout
        while True:
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended ({self.process.returncode}) while waiting for {what}:\n"
                                     f"{self.output()}")
            windows = self.windows()
            found = condition(windows)
            if found not in (None, False):
                return found
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what}: {windows}")

    def main_window(self, condition=lambda window: True, what: str = "main window") -> TopLevel:
        """The installer's window (in any language: the one top-level window with lists in it)."""
        return self.wait_for(
            lambda windows: next((w for w in windows if is_main_window(w) and condition(w)), None), what)

    def dialog(self, condition, what: str) -> TopLevel:
        return self.wait_for(lambda windows: next((w for w in windows if w.kind == "#32770" and condition(w)), None),
                             what)

    def x_window(self, title: str) -> int:
        """The X window of this program's visible top-level window titled `title` (Wine gives each
        top-level window its own X window, marked with the process id)."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                               env=self.env, capture_output=True, text=True, timeout=60).stdout.split()
        for window in found:
            name = subprocess.run(["xdotool", "getwindowname", window], env=self.env, capture_output=True,
                                  text=True, timeout=60).stdout.rstrip("\n")
            if name == title:
                return int(window)
        raise LookupError(f"no X window titled {title!r} among {found}")

    def take_keyboard(self) -> TopLevel:
        """Gives the main window the X keyboard focus, as a click on it would. Without a window manager the
        focus otherwise follows the pointer, and the keys pressed would reach no window of ours. Dialogs
        the window opens get their keys through Wine then, which passes them to its active window."""
        window = self.main_window()
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.x_window(window.text))], env=self.env,
                       check=True, timeout=60)
        return window

    def keys(self, *keys: str) -> None:
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=self.env, check=True, timeout=60)

    def focus(self, find, top=None) -> TopLevel:
        """Presses Tab until the control `find(window)` has the keyboard focus in the top-level window
        `top(windows)` (default: the main window); returns that window then."""
        top = top or (lambda windows: next((w for w in windows if is_main_window(w)), None))
        window = self.wait_for(top, "the window to type into")
        for _ in range(len(window.controls) + 1):
            target = find(window)
            current = window.focused
            if current is not None and window.position(current) == window.position(target):
                return window
            before = window.position(current) if current is not None else None
            self.keys("Tab")
            window = self.wait_for(
                lambda windows: next((w for w in [top(windows)] if w is not None and w.focused is not None
                                      and w.position(w.focused) != before), None), "focus moved by Tab")
        raise AssertionError(f"Tab never reached {find(window)}")

    def choose(self, find, item: str) -> TopLevel:
        """Focuses the list `find(window)` and moves its selection with the arrow keys to `item`."""
        window = self.focus(find)
        items = find(window).items
        if item not in items:
            raise AssertionError(f"{item!r} is not among {items}")
        self.keys("Home")
        window = self.main_window(lambda w: find(w).selected == 0, "first item selected")
        while find(window).selected_text != item:
            index = find(window).selected
            self.keys("Down")
            window = self.main_window(lambda w, index=index: find(w).selected == index + 1, "next item selected")
        return window

    def choose_mode(self, label: str) -> TopLevel:
        """Selects the mode radio button `label`: Tab reaches the group at its checked button, the arrow
        keys move along the group, Space checks the one reached."""
        window = self.focus(lambda w: next(c for c in w.controls if c.role == "radio" and c.checked))
        while window.focused.text != label:
            index = window.position(window.focused)
            self.keys("Right")
            window = self.main_window(lambda w, index=index: w.focused is not None and w.position(w.focused) != index,
                                      "focus moved along the modes")
        self.keys("space")
        return self.main_window(lambda w: w.button(label).checked, f"{label} checked")

    def set_checked(self, label: str, value: bool) -> TopLevel:
        window = self.focus(lambda w: w.button(label))
        if window.button(label).checked != value:
            self.keys("space")
            window = self.main_window(lambda w: w.button(label).checked == value, f"{label} set to {value}")
        return window

    def paste_into(self, find, text: str) -> TopLevel:
        """Replaces the text of the field `find(window)` with `text` as a person enters a name their
        keyboard cannot type: copied to the clipboard (by xclip, on the X side), then Ctrl+A, Ctrl+V in the
        field. (xdotool can type a letter beyond the keyboard's layout only by remapping a key for a moment,
        which Wine does not always see in time.)"""
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], env=self.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            owner.stdin.write(text.encode())
            owner.stdin.close()
            # Wine takes the X clipboard over on its own time: Ctrl+V only once Windows programs see it.
            self.wait_for(lambda _: self.clipboard() == text, f"{text!r} on the clipboard")
            self.focus(find)
            self.keys("ctrl+a", "ctrl+v")
            return self.main_window(lambda w: find(w).text == text, f"{text!r} pasted")
        finally:
            stop(owner)

    def press(self, label: str, top=None) -> None:
        """Presses the button `label` (of the top-level window `top(windows)`, default the main window) by
        keyboard: Tab to it, then Space."""
        self.focus(lambda w: w.button(label), top)
        self.keys("space")
