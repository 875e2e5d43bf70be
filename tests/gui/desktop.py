"""A private desktop for driving the window as a person does: an X server (Xvfb), a session bus with the
accessibility bus behind it, and the window program read and worked through AT-SPI, or by keyboard where
AT-SPI would block (buttons that open a modal dialog).

Every process here is started by the Desktop and ended by it through its own process ids; nothing of the
machine's own display or session bus is touched. Used by the tests, the benchmark and the screenshots.
"""

from __future__ import annotations

import ctypes
import os
import signal
import subprocess
import tempfile
import time
from pathlib import Path

# A hang guard only: every wait ends as soon as what it waits for is there.
PATIENCE = 90.0


class Desktop:
    def __init__(self, root: Path, size: str = "1280x1024x24"):
        self.root = Path(root)
        self.size = size
        self.xvfb: subprocess.Popen | None = None
        self.bus: subprocess.Popen | None = None
        self.env: dict[str, str] = {}

    def start(self) -> "Desktop":
        runtime = self.root / "runtime"
        runtime.mkdir(parents=True, exist_ok=True)
        runtime.chmod(0o700)
        # -displayfd: Xvfb picks a free display itself, so no other X server is ever shared.
        reader, writer = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", self.size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=open(self.root / "xvfb.log", "wb"),
            start_new_session=True)
        os.close(writer)
        number = b""
        with os.fdopen(reader, "rb") as announced:
            while not number.endswith(b"\n"):
                chunk = announced.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start: " + (self.root / "xvfb.log").read_text())
                number += chunk
        self.env = {
            "DISPLAY": ":" + number.decode().strip(),
            "XDG_RUNTIME_DIR": str(runtime),
            "XDG_CONFIG_HOME": str(self.root / "config"),
            "XDG_CACHE_HOME": str(self.root / "cache"),
            "XDG_DATA_HOME": str(self.root / "data"),
            "GTK_THEME": "Adwaita",
            "NO_AT_BRIDGE": "",
        }
        # The session bus starts the accessibility bus (at-spi-bus-launcher) when the window asks for it;
        # those helpers are in the bus's process group, which stop() ends.
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, env={**os.environ, **self.env},
                                    start_new_session=True)
        address = self.bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # This process reads the accessibility tree on the same bus.
        os.environ.update(self.env)
        os.environ.pop("NO_AT_BRIDGE", None)
        return self

    def stop(self) -> None:
        for process in (self.bus, self.xvfb):
            if process is None or process.poll() is not None:
                continue
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    def xdotool(self, *args: str) -> str:
        return subprocess.run(["xdotool", *args], env={**os.environ, **self.env}, capture_output=True,
                              text=True, check=False).stdout

    def window_titles(self, pid: int) -> dict[int, str]:
        """The titles of the visible X windows of process `pid`, by window id."""
        found = self.xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "")
        titles = {}
        for line in found.split():
            titles[int(line)] = self.xdotool("getwindowname", line).rstrip("\n")
        return titles

    def close_window(self, window: int) -> None:
        """Asks the X window `window` to close as a window manager does for its close button: a
        WM_DELETE_WINDOW client message (xdotool has no command that sends it)."""
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):  # XEvent: 24 longs
            _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = x.XOpenDisplay(self.env["DISPLAY"].encode())
        if not display:
            raise RuntimeError("cannot open the test display")
        try:
            event = Event()
            event.message.type = 33  # ClientMessage
            event.message.window = window
            event.message.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.message.format = 32
            event.message.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.message.data[1] = 0  # CurrentTime
            x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            x.XFlush(display)
        finally:
            x.XCloseDisplay(display)

    def screenshot(self, path: Path, window: int | None = None) -> None:
        """A PNG of the screen, or of one X window with its frame-less area."""
        import gi  # noqa: PLC0415 - only once the desktop's DISPLAY is in the environment
        gi.require_version("Gdk", "3.0")
        from gi.repository import Gdk  # noqa: PLC0415

        root = Gdk.get_default_root_window()
        x, y, width, height = 0, 0, root.get_width(), root.get_height()
        if window is not None:
            geometry = self.xdotool("getwindowgeometry", "--shell", str(window))
            values = dict(line.split("=", 1) for line in geometry.split())
            x, y, width, height = (int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        picture = Gdk.pixbuf_get_from_window(root, x, y, width, height)
        picture.savev(str(path), "png", [], [])


def wait_until(condition, what: str, process: subprocess.Popen | None = None, patience: float = PATIENCE):
    """Polls `condition` until it gives a true value, which it returns; fails when the process ends first or
    after the hang guard."""
    deadline = time.monotonic() + patience
    while True:
        value = condition()
        if value:
            return value
        if process is not None and process.poll() is not None:
            raise AssertionError(f"the window ended ({process.returncode}) while waiting for {what}")
        if time.monotonic() > deadline:
            raise AssertionError(f"hang guard: no {what} after {patience} s")
        time.sleep(0.05)


class Window:
    """The window program, started on `desktop` and read through AT-SPI."""

    def __init__(self, desktop: Desktop, binary: Path, env: dict[str, str], cwd: Path, log: Path):
        with open(log, "wb") as errors:
            process = subprocess.Popen([str(binary)], env={**env, **desktop.env}, cwd=cwd,
                                       stdout=subprocess.DEVNULL, stderr=errors)
        self._attach(desktop, process)

    @classmethod
    def attach(cls, desktop: Desktop, process: subprocess.Popen) -> "Window":
        """A Window for a window program started elsewhere on `desktop`."""
        window = cls.__new__(cls)
        window._attach(desktop, process)
        return window

    def _attach(self, desktop: Desktop, process: subprocess.Popen) -> None:
        import gi  # noqa: PLC0415 - only once the desktop's bus is in the environment
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: PLC0415

        self.Atspi = Atspi
        self.desktop = desktop
        self.process = process
        self.app = wait_until(self._find_application, "accessible application", self.process)

    # -- the accessibility tree

    def _find_application(self):
        desktop = self.Atspi.get_desktop(0)
        desktop.clear_cache()
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:  # noqa: BLE001 - an application that went away meanwhile
                continue
        return None

    def _walk(self, node, depth=0):
        yield node
        if depth > 40:
            return
        try:
            count = node.get_child_count()
        except Exception:  # noqa: BLE001 - gone meanwhile
            return
        for index in range(count):
            try:
                child = node.get_child_at_index(index)
            except Exception:  # noqa: BLE001
                continue
            if child is not None:
                yield from self._walk(child, depth + 1)

    def _showing(self, node) -> bool:
        states = node.get_state_set()
        return states.contains(self.Atspi.StateType.SHOWING) and states.contains(self.Atspi.StateType.VISIBLE)

    def find_now(self, name: str, role: str | None = None, within=None):
        """The first showing accessible called `name` (with `role`, e.g. "push button", "combo box"), or
        None."""
        self.app.clear_cache()
        for node in self._walk(within or self.app):
            try:
                if node.get_name() == name and (role is None or node.get_role_name() == role) and \
                        self._showing(node):
                    return node
            except Exception:  # noqa: BLE001 - gone meanwhile
                continue
        return None

    def find(self, name: str, role: str | None = None, within=None):
        return wait_until(lambda: self.find_now(name, role, within), f"{role or 'control'} {name!r}", self.process)

    # -- reading

    def items(self, choice_name: str) -> list[str]:
        """The item texts of the list (a combo box) called `choice_name`."""
        choice = self.find(choice_name, "combo box")
        menu = choice.get_child_at_index(0) if choice.get_child_count() else None
        if menu is None:
            return []
        return [menu.get_child_at_index(i).get_name() for i in range(menu.get_child_count())]

    def selected(self, choice_name: str) -> str | None:
        choice = self.find(choice_name, "combo box")
        selection = self.Atspi.Selection
        if selection.get_n_selected_children(choice) == 0:
            return None
        return selection.get_selected_child(choice, 0).get_name()

    def text(self, name: str, role: str | None = None) -> str:
        node = self.find(name, role)
        return self.Atspi.Text.get_text(node, 0, self.Atspi.Text.get_character_count(node))

    def checked(self, name: str) -> bool:
        return self.find(name, "check box").get_state_set().contains(self.Atspi.StateType.CHECKED)

    def enabled(self, name: str, role: str | None = None) -> bool:
        return self.find(name, role).get_state_set().contains(self.Atspi.StateType.SENSITIVE)

    def labels(self) -> list[str]:
        """The names of every showing label, in tree order (the status line is one of them)."""
        self.app.clear_cache()
        return [node.get_name() for node in self._walk(self.app)
                if node.get_role_name() == "label" and self._showing(node)]

    # -- acting

    def choose(self, choice_name: str, item: str) -> None:
        """Selects `item` in the list called `choice_name` through the selection interface."""
        items = wait_until(lambda: item in self.items(choice_name) and self.items(choice_name),
                           f"{item!r} in {choice_name!r}", self.process)
        choice = self.find(choice_name, "combo box")
        self.Atspi.Selection.select_child(choice, items.index(item))
        # The same control, whose name may have changed meanwhile (the language list names itself anew).
        selection = self.Atspi.Selection

        def chosen():
            choice.clear_cache()
            return selection.get_n_selected_children(choice) == 1 and \
                selection.get_selected_child(choice, 0).get_name() == item

        wait_until(chosen, f"{item!r} chosen in {choice_name!r}", self.process)

    def click(self, name: str, role: str = "push button", within=None) -> None:
        """Activates a button, check box or radio button through its action (not for buttons that open a
        modal dialog: press() those)."""
        self.Atspi.Action.do_action(self.find(name, role, within), 0)

    def set_checked(self, name: str, value: bool) -> None:
        if self.checked(name) != value:
            self.click(name, "check box")
            wait_until(lambda: self.checked(name) == value, f"{name!r} set to {value}", self.process)

    def type_into(self, name: str, value: str) -> None:
        """Replaces the text of the field called `name`."""
        field = self.find(name, "text")
        self.Atspi.EditableText.set_text_contents(field, value)
        wait_until(lambda: self.text(name, "text") == value, f"{value!r} in {name!r}", self.process)

    def press(self, name: str, role: str = "push button", within=None) -> None:
        """Presses a button by keyboard: its window focused, the button focused, then Space."""
        button = self.find(name, role, within)
        window = self._x_window_of(button)
        self.desktop.xdotool("windowfocus", "--sync", str(window))
        self.Atspi.Component.grab_focus(button)
        wait_until(lambda: button.get_state_set().contains(self.Atspi.StateType.FOCUSED),
                   f"focus on {name!r}", self.process)
        self.desktop.xdotool("key", "--window", str(window), "--clearmodifiers", "space")

    def _x_window_of(self, node) -> int:
        """The X window of the top-level that holds `node`, matched by title."""
        top = node
        while top.get_parent() is not None and top.get_parent().get_role_name() != "application":
            top = top.get_parent()
        title = top.get_name()
        for window, name in self.desktop.window_titles(self.process.pid).items():
            if name == title:
                return window
        # GTK names a message dialog by its kind: its window is the one that is not the main window.
        windows = self.desktop.window_titles(self.process.pid)
        return max(windows) if windows else 0

    # -- dialogs (same process; their titles are read from X)

    def dialog(self, title_prefix: str):
        """Waits for a top-level X window whose title starts with `title_prefix`; returns (title, its
        accessible)."""
        def found():
            for window, name in self.desktop.window_titles(self.process.pid).items():
                if name.startswith(title_prefix):
                    return window, name
            return None

        window, title = wait_until(found, f"a dialog titled {title_prefix!r}...", self.process)
        accessible = wait_until(self._dialog_accessible, "the dialog's accessible", self.process)
        return title, accessible

    def _dialog_accessible(self):
        self.app.clear_cache()
        for index in range(self.app.get_child_count()):
            top = self.app.get_child_at_index(index)
            if top is not None and top.get_role_name() != "frame" and self._showing(top):
                return top
        return None

    def dialog_texts(self, dialog) -> list[str]:
        return [node.get_name() for node in self._walk(dialog) if node.get_role_name() == "label"]

    def kill(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def temporary_root() -> Path:
    return Path(tempfile.mkdtemp(prefix="veltane-gui-"))
