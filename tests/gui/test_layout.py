"""The window's layout as a person sees it: in every mode, language and scale each button, check box, radio
button, list and field is shown inside the window and at least as large as its text; a status line quoting
a folder of thousands of characters never widens the window.

Sizes come from the accessibility interface (AT-SPI component and text extents, in screen pixels). The
desktop here is larger than the other tests' so that a window at twice the scale fits on it.
"""

from __future__ import annotations

import json

import pytest

from conftest import REPO
from desktop import Desktop, wait_until

SCREEN = (3000, 2200)
LANGUAGES = ("en", "de", "zh-CN")
SCALES = (1, 2)
CONTROL_ROLES = {"push button", "check box", "radio button", "combo box", "text"}


def catalogue(language: str) -> dict[str, str]:
    return json.loads((REPO / "src" / "locales" / f"{language}.json").read_text(encoding="utf-8"))


@pytest.fixture(scope="module")
def desktop(tmp_path_factory):
    screen = Desktop(tmp_path_factory.mktemp("desktop"), size=f"{SCREEN[0]}x{SCREEN[1]}x24").start()
    yield screen
    screen.stop()


def extents(window, node) -> tuple[int, int, int, int]:
    box = window.Atspi.Component.get_extents(node, window.Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def text_size(text: str) -> tuple[int, int]:
    """The size `text` takes in the desktop's font (the toolkit's own measure, in this process on the same
    display and theme), in the same units as the accessibility interface's extents."""
    import gi  # noqa: PLC0415 - only once the desktop's DISPLAY is in the environment
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk  # noqa: PLC0415

    label = Gtk.Label(label=text)
    return label.get_preferred_width()[1], label.get_preferred_height()[1]


def shown_text(window, node, role: str) -> str | None:
    """The text a control shows: its label, or a list's chosen item."""
    if role == "combo box":
        selection = window.Atspi.Selection
        if selection.get_n_selected_children(node) == 0:
            return None
        return selection.get_selected_child(node, 0).get_name()
    if role == "text":
        return None  # a field's content may be longer than the field by design
    return node.get_name()


def inside(inner, outer, slack: int = 0) -> bool:
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox - slack and y >= oy - slack and x + w <= ox + ow + slack and y + h <= oy + oh + slack


def frame_of(window):
    window.app.clear_cache()
    for index in range(window.app.get_child_count()):
        top = window.app.get_child_at_index(index)
        if top is not None and top.get_role_name() == "frame":
            return top
    raise AssertionError("no main window")


def layout_faults(window) -> list[str]:
    """Every control shown that is outside the window or smaller than its text, described."""
    frame = frame_of(window)
    outer = extents(window, frame)
    faults = []
    seen = 0
    line_height = text_size("Ag")[1]
    for node in window._walk(frame):
        try:
            role = node.get_role_name()
            if role not in CONTROL_ROLES or not window._showing(node):
                continue
            # The items of a list's closed menu are not drawn.
            parent = node.get_parent()
            if parent is not None and parent.get_role_name() in ("menu", "combo box"):
                continue
            name = node.get_name()
            box = extents(window, node)
        except Exception:  # noqa: BLE001 - gone meanwhile
            continue
        seen += 1
        what = f"{role} {name!r} at {box}"
        if not inside(box, outer):
            faults.append(f"{what} is outside the window {outer}")
        text = shown_text(window, node, role)
        if text:
            width, height = text_size(text)
            if box[2] < width or box[3] < height:
                faults.append(f"{what} is smaller than its text {text!r} ({width}x{height})")
        elif box[3] < line_height:
            faults.append(f"{what} is lower than a line of text ({line_height} px)")
    assert seen >= 8, "too few controls seen to judge the layout"
    return faults


@pytest.mark.parametrize("scale", SCALES, ids=[f"{s}x" for s in SCALES])
@pytest.mark.parametrize("language", LANGUAGES)
def test_every_control_is_inside_the_window_and_as_large_as_its_text(open_window, language, scale):
    words = catalogue(language)
    window = open_window(env={"VELTANE_LANG": language, "GDK_SCALE": str(scale)})
    wait_until(lambda: window.selected(words["gui.ui.loader_version"]), "the lists", window.process)
    for mode in ("gui.mode.client", "gui.mode.prism", "gui.mode.server", "gui.mode.client"):
        window.click(words[mode], "radio button")
        # The click is carried out when the window is next idle: judge the layout once the mode is chosen.
        wait_until(lambda: window.find(words[mode], "radio button").get_state_set().contains(
            window.Atspi.StateType.CHECKED), "the mode chosen", window.process)
        faults = settled_faults(window)
        assert faults == [], f"{mode}: " + "\n".join(faults)


def settled_faults(window) -> list[str]:
    """The layout's faults once the window has had the time to lay itself out anew (a frame or two): the
    faults of the last look when they do not go away."""
    last: list[str] = []

    def clean():
        nonlocal last
        last = layout_faults(window)
        return not last

    try:
        wait_until(clean, "a clean layout", window.process, patience=5)
    except AssertionError:
        return last
    return []


def test_a_long_folder_in_the_status_line_never_widens_the_window(open_window, tmp_path):
    # 3,847 characters: folders of at most 200 characters, none of which exists.
    location = str(tmp_path)
    while len(location) < 3847:
        location += "/" + "f" * min(200, 3847 - len(location) - 1)
    assert len(location) == 3847
    window = open_window()
    wait_until(lambda: window.selected("Loader version"), "the lists", window.process)
    width_before = extents(window, frame_of(window))[2]
    window.type_into("Install location", location)
    wait_until(lambda: window.enabled("Install"), "Install enabled", window.process)
    window.press("Install")
    _, dialog = window.dialog("Failed to install")
    window.press(catalogue("en")["gui.button.ok"], within=dialog)
    wait_until(lambda: window._dialog_accessible() is None, "the dialog gone", window.process)

    status = wait_until(lambda: next((n for n in window._walk(frame_of(window)) if n.get_role_name() == "label"
                                      and "…" in n.get_name()), None), "the shortened status line", window.process)
    assert extents(window, frame_of(window))[2] == width_before
    assert settled_faults(window) == []
    # The whole text is the line's tooltip, which screen readers read as its description.
    assert location in status.get_description()
