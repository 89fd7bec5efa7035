"""The reader of scripts/a11y_tree.sh: drives the console through AT-SPI only and prints its tree."""
import os
import subprocess
import sys
import time

import pyatspi

GENERIC = {pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_INVALID,
           pyatspi.ROLE_REDUNDANT_OBJECT}
SCREENS = ["signin", "devices", "device", "digest", "actions"]


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def states(node):
    try:
        return node.getState()
    except Exception:
        return None


def showing(node):
    s = states(node)
    return bool(s) and s.contains(pyatspi.STATE_SHOWING)


def actions(node):
    try:
        act = node.queryAction()
        return [act.getName(i) for i in range(act.nActions)]
    except Exception:
        return []


def role_of(node):
    try:
        return node.getRole()
    except Exception:
        return None


def name_of(node):
    try:
        return node.name
    except Exception:
        return None


def walk(node, depth=0):
    """Yields (depth, node) for every node on show, depth first."""
    if node is None or not showing(node):
        return
    yield depth, node
    for child in children(node):
        yield from walk(child, depth + 1)


def describe(node):
    s = states(node)
    words = [pyatspi.stateToString(x) for x in s.getStates()] if s else []
    keep = [w for w in words if w in ("focusable", "focused", "selected", "checked", "expandable",
                                      "expanded", "collapsed", "editable", "selectable")]
    if s and not s.contains(pyatspi.STATE_SENSITIVE):
        keep.append("disabled")
    text = "%s %r" % (node.getRoleName(), node.name)
    if node.description:
        text += " (%s)" % node.description
    if keep:
        text += " [%s]" % ",".join(keep)
    names = actions(node)
    if names:
        text += " {%s}" % ",".join(names)
    return text


def report(title, window):
    print("=== %s ===" % title)
    focusable = unnamed = generic = 0
    for depth, node in walk(window):
        try:
            line = describe(node)
        except Exception:
            continue  # gone while it was read
        print("  " * depth + line)
        s = states(node)
        if s.contains(pyatspi.STATE_FOCUSABLE) and s.contains(pyatspi.STATE_SENSITIVE):
            focusable += 1
            if not node.name.strip():
                unnamed += 1
            if node.getRole() in GENERIC:
                generic += 1
    print("--- %s: %d focusable controls on show, %d unnamed, %d generic\n" %
          (title, focusable, unnamed, generic))
    return unnamed + generic


def find(root, role=None, name=None, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        for _, node in walk(root):
            if (role is None or role_of(node) == role) and (name is None or name_of(node) == name):
                return node
        time.sleep(0.2)
    raise SystemExit("not found on screen: %s %r" % (role if role is not None else "any role", name))


def press(node):
    act = node.queryAction()
    for i in range(act.nActions):
        if act.getName(i).lower() == "press":
            act.doAction(i)
            return
    raise SystemExit("no press action on %s" % describe(node))


def type_into(root, name, text):
    for role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY):
        try:
            field = find(root, role, name, timeout=0.5)
            break
        except SystemExit:
            field = None
    if field is None:
        field = find(root, None, name)
    field.queryEditableText().setTextContents(text)


def sign_in(window, user):
    type_into(window, "User", user)
    type_into(window, "Password", "demo")
    type_into(window, "TOTP code", "123456")
    press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Sign in"))


def main():
    wanted = sys.argv[1:] or SCREENS
    launcher = subprocess.Popen([os.environ["ORVEL_A11Y_LAUNCHER"], "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    console = subprocess.Popen([os.environ["ORVEL_A11Y_PROGRAM"]], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    heard = []
    # What a screen reader would speak without focus moving: alerts and names that change.
    def listener(event):
        if role_of(event.source) in (pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_ALERT, pyatspi.ROLE_STATUS_BAR):
            heard.append("%s: %s %r" % (event.type, event.source.getRoleName(), name_of(event.source)))

    faults = 0
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        window = None
        end = time.time() + 20
        while window is None and time.time() < end:
            for app in children(desktop):
                if app is not None and app.name.lower() == "orvel":
                    window = next((w for w in children(app) if showing(w)), None)
            time.sleep(0.3)
        if window is None:
            raise SystemExit("the console did not appear on the accessibility bus")
        pyatspi.Registry.registerEventListener(listener, "object:state-changed:showing")

        find(window, pyatspi.ROLE_PUSH_BUTTON, "Sign in")
        if "signin" in wanted:
            faults += report("sign-in", window)
        sign_in(window, "anvik")
        press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Devices", timeout=15))
        rows = find(window, pyatspi.ROLE_LIST, "Devices")
        end = time.time() + 10
        while time.time() < end and not any(role_of(c) == pyatspi.ROLE_LIST_ITEM for c in children(rows)):
            time.sleep(0.2)
        time.sleep(0.5)
        if "devices" in wanted:
            faults += report("devices", window)
        first = next(c for c in children(rows) if role_of(c) == pyatspi.ROLE_LIST_ITEM)
        press(first)
        back = find(window, pyatspi.ROLE_PUSH_BUTTON, "Back to Devices")
        time.sleep(1.0)
        if "device" in wanted:
            faults += report("device page", window)
        press(back)
        press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Sign out"))
        find(window, pyatspi.ROLE_PUSH_BUTTON, "Sign in")
        sign_in(window, "cadmo")
        press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Owner's console", timeout=15))
        tabs = find(window, pyatspi.ROLE_PAGE_TAB_LIST)
        time.sleep(1.5)
        if "digest" in wanted:
            faults += report("owner's console: Digest", window)
        press(find(tabs, pyatspi.ROLE_PAGE_TAB, "Actions"))
        time.sleep(1.5)
        if "actions" in wanted:
            faults += report("owner's console: Actions", window)
        if heard:
            print("=== heard without a focus change ===")
            for line in heard:
                print("  " + line)
    finally:
        console.terminate()
        launcher.terminate()
        try:
            console.wait(5)
        except subprocess.TimeoutExpired:
            console.kill()
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
