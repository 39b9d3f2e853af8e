"""Walks the running browser's accessibility tree through AT-SPI, as a screen reader does, and
checks what it would read: each entry of the list one sentence with its place, its buttons as
two actions, the search field and the boxes by their labels; a move in the list with the
keyboard announces the entry it lands on; the open action does what the open button does (a
missing paper shows its message box).

Usage: atspi_tree.py PID"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

AUTHORS = "نویسندگان: "
EXPECTED_ENTRIES = [
    "First paper، " + AUTHORS + "A. Author، نوع ارائه: پوستر، تعداد صفحات: 12، ۱ از ۳",
    "Second paper، " + AUTHORS + "B. Author، نوع ارائه: شفاهی، تعداد صفحات: 8، ۲ از ۳",
    "Third paper، " + AUTHORS + "C. Author، نوع ارائه: شفاهی، تعداد صفحات: 4، ۳ از ۳",
]
EXPECTED_ACTIONS = ["نمایش مقاله", "ذخیره نسخه"]
MAX_DEPTH = 40


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def application(pid):
    """The program's application object, once it has registered (at most 30 seconds)."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:  # an application going away meanwhile
                pass
        time.sleep(0.2)
    fail("the program never appeared on the accessibility bus")


def descendants(node, depth=0):
    if node is None or depth > MAX_DEPTH:
        return
    yield node
    for i in range(min(node.childCount, 1000)):
        yield from descendants(node.getChildAtIndex(i), depth + 1)


def dump(app):
    for node in descendants(app):
        print("  %s %r" % (node.getRoleName(), node.name))


def focused_entries(pid):
    """The names of the list items announced as focused while the keyboard moves in the list:
    the window takes the focus, which lands in the list, and Down is pressed twice. It stops
    when the second entry is announced, or after 10 seconds."""
    announced = []

    def on_focus(event):
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_LIST_ITEM:
            announced.append(event.source.name)
            if event.source.name == EXPECTED_ENTRIES[1]:
                stop()

    def press_keys():
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                capture_output=True, text=True).stdout.split()
        if window:
            subprocess.run(["xdotool", "windowfocus", "--sync", window[0]])
            subprocess.run(["xdotool", "key", "--delay", "200", "Down", "Down"])
        GLib.timeout_add(10000, stop)
        return False

    def stop():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(200, press_keys)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    return announced


def main():
    pid = int(sys.argv[1])
    app = application(pid)
    nodes = list(descendants(app))

    lists = [n for n in nodes if n.getRole() == pyatspi.ROLE_LIST]
    if len(lists) != 1:
        dump(app)
        fail("%d lists in the window" % len(lists))
    entries = [lists[0].getChildAtIndex(i) for i in range(lists[0].childCount)]
    names = [e.name for e in entries]
    if names != EXPECTED_ENTRIES:
        fail("the entries read %r" % names)
    for entry in entries:
        if entry.getRole() != pyatspi.ROLE_LIST_ITEM:
            fail("an entry is a %s" % entry.getRoleName())
        action = entry.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
        if actions != EXPECTED_ACTIONS:
            fail("an entry's actions are %r" % actions)

    def named(role, name):
        return [n for n in nodes if n.getRole() == role and n.name == name]

    if not (named(pyatspi.ROLE_TEXT, "جستجو") or named(pyatspi.ROLE_ENTRY, "جستجو")):
        dump(app)
        fail("no search field named جستجو")
    for caption in ("عنوان", "مولفین"):
        if not named(pyatspi.ROLE_CHECK_BOX, caption):
            dump(app)
            fail("no check box named " + caption)

    announced = focused_entries(pid)
    if not announced or announced[-1] != EXPECTED_ENTRIES[1]:
        fail("moving to the second entry announced %r" % announced)

    # The second entry's paper is missing: its open action shows the message box.
    windows = app.childCount
    entries[1].queryAction().doAction(0)
    deadline = time.monotonic() + 10
    while app.childCount <= windows:
        if time.monotonic() > deadline:
            fail("the open action showed no message for the missing paper")
        time.sleep(0.1)
    print("ok: the tree as a screen reader reads it")


main()
