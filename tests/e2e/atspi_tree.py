"""Walks the running browser's accessibility tree through AT-SPI, as a screen reader does, and
checks what it would read: the list by its name, each entry one sentence with its place, its
buttons and its menu as three actions with their keys, the search field, its clear button and
the boxes by their labels; a move in the list with the keyboard announces the entry it lands on,
and once the focus has gone on to a box no entry claims it; the open action does what the open
button does (a missing paper shows its message box); a search in the papers' text refills the
list with "children changed", and the entry it finds reads the passage as its description.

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
EXPECTED_ACTIONS = ["نمایش مقاله", "ذخیره نسخه", "منوی مقاله"]
EXPECTED_KEYS = ["Return", "Ctrl+S", "Menu;Shift+F10"]
LIST_NAME = "فهرست مقاله‌ها"
CLEAR_BUTTON = "پاک کردن جستجو"
PAPER_TEXT_BOX = "متن مقاله"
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


def run_loop(seconds, done):
    """Runs the event loop until done() holds, or for at most the given seconds."""
    def poll():
        if done():
            pyatspi.Registry.stop()
            return False
        return True

    def give_up():
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(100, poll)
    GLib.timeout_add(int(seconds * 1000), give_up)
    pyatspi.Registry.start()


def program_windows(pid):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                          capture_output=True, text=True).stdout.split()


def focus_leaves_the_list(entries, box):
    """Tab from the list to the paper text box: the box holds the focus, and no entry."""
    subprocess.run(["xdotool", "key", "Tab"])
    run_loop(5, lambda: box.getState().contains(pyatspi.STATE_FOCUSED))
    if not box.getState().contains(pyatspi.STATE_FOCUSED):
        fail("the paper text box did not take the focus")
    claiming = [e.name for e in entries if e.getState().contains(pyatspi.STATE_FOCUSED)]
    if claiming:
        fail("with the focus on a box, entries claim it too: %r" % claiming)


def close_box(pid):
    """Answers the message box the program shows beside its main window."""
    main_window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Velmora"],
                                 capture_output=True, text=True).stdout.split()
    for window in program_windows(pid):
        if window not in main_window:
            subprocess.run(["xdotool", "windowfocus", "--sync", window])
            subprocess.run(["xdotool", "key", "Return"])


def paper_text_search(app, the_list, field, box):
    """Checks the paper text box, types a word only a paper's text holds into the field and
    presses Return: the list says its children changed, and its one entry reads the passage."""
    action = box.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("Toggle", "Press"):
        if wanted in names:
            action.doAction(names.index(wanted))
            break
    else:
        fail("the paper text box offers no action to check it: %r" % names)
    run_loop(5, lambda: box.getState().contains(pyatspi.STATE_CHECKED))
    if not box.getState().contains(pyatspi.STATE_CHECKED):
        fail("the paper text box was not checked")

    changes = []

    def on_children(event):
        if event.source == the_list:
            changes.append(event.type)

    pyatspi.Registry.registerEventListener(on_children, "object:children-changed")
    x, y, w, h = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"])
    subprocess.run(["xdotool", "type", "--delay", "50", "quokka"])
    subprocess.run(["xdotool", "key", "Return"])
    run_loop(10, lambda: changes and the_list.childCount == 1)
    pyatspi.Registry.deregisterEventListener(on_children, "object:children-changed")
    if not changes:
        fail("the refill sent no children-changed of the list")
    if the_list.childCount != 1:
        fail("the search listed %d entries" % the_list.childCount)
    entry = the_list.getChildAtIndex(0)
    if not entry.name.startswith("Third paper"):
        fail("the search found %r" % entry.name)
    if "quokka sightings" not in entry.description:
        fail("the entry's description is %r, not the passage" % entry.description)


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
        keys = [action.getKeyBinding(i) for i in range(action.nActions)]
        if keys != EXPECTED_KEYS:
            fail("an entry's actions have the keys %r" % keys)
    if lists[0].name != LIST_NAME:
        fail("the list is named %r" % lists[0].name)

    def named(role, name):
        return [n for n in nodes if n.getRole() == role and n.name == name]

    fields = named(pyatspi.ROLE_TEXT, "جستجو") + named(pyatspi.ROLE_ENTRY, "جستجو")
    if not fields:
        dump(app)
        fail("no search field named جستجو")
    if not named(pyatspi.ROLE_PUSH_BUTTON, CLEAR_BUTTON):
        dump(app)
        fail("no clear button named " + CLEAR_BUTTON)
    for caption in ("عنوان", "مولفین", PAPER_TEXT_BOX):
        if not named(pyatspi.ROLE_CHECK_BOX, caption):
            dump(app)
            fail("no check box named " + caption)

    announced = focused_entries(pid)
    if not announced or announced[-1] != EXPECTED_ENTRIES[1]:
        fail("moving to the second entry announced %r" % announced)
    paper_text_box = named(pyatspi.ROLE_CHECK_BOX, PAPER_TEXT_BOX)[0]
    focus_leaves_the_list(entries, paper_text_box)

    # The second entry's paper is missing: its open action shows the message box.
    windows = app.childCount
    entries[1].queryAction().doAction(0)
    deadline = time.monotonic() + 10
    while app.childCount <= windows:
        if time.monotonic() > deadline:
            fail("the open action showed no message for the missing paper")
        time.sleep(0.1)
    close_box(pid)
    run_loop(5, lambda: app.childCount <= windows)
    paper_text_search(app, lists[0], fields[0], paper_text_box)
    print("ok: the tree as a screen reader reads it")


main()
