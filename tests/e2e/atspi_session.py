"""Driving the real program through the accessibility tree: starting it with a private data
folder against the Canvas simulator, finding controls by role and accessible name, waiting."""
import contextlib
import os
import signal
import subprocess
import time

import pyatspi


def wait_for(what, condition, seconds=45):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    tree = "".join(describe(app) for app in pyatspi.Registry.getDesktop(0) if app is not None)
    raise AssertionError("timed out waiting for %s; the accessible tree:\n%s" % (what, tree))


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def find(root, predicate):
    return pyatspi.findDescendant(root, predicate, True)


def named(role, name):
    return lambda node: node is not None and node.getRole() == role and node.name == name


def showing(node):
    return node is not None and node.getState().contains(pyatspi.STATE_SHOWING)


def start(program, env):
    return subprocess.Popen([program], env=env)


def start_on_bus(program, env):
    """Starts the program (its executable's path) and waits for it on the accessibility bus. A program that came up
    while the bus was still starting is sometimes never listed: start it again then."""
    for attempt in range(3):
        process = start(program, env)
        try:
            app = wait_for("the application on the accessibility bus",
                           lambda: application(process.pid), seconds=15)
            return process, app
        except AssertionError:
            stop(process)
            print("note: the program did not appear on the accessibility bus; starting it again")
    raise AssertionError("the program never appeared on the accessibility bus")


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()


def describe(node, depth=0):
    """The accessible tree below `node`, for the failure report."""
    if node is None or depth > 30:
        return ""
    try:
        line = "  " * depth + "%s %r%s\n" % (node.getRoleName(), node.name,
                                           "" if showing(node) else " (hidden)")
        return line + "".join(describe(child, depth + 1) for child in node)
    except Exception as error:
        return "  " * depth + "<%s>\n" % error


@contextlib.contextmanager
def simulator(canvas_sim, work, *arguments):
    """canvas-sim while the block runs; gives its host, token and certificate."""
    info = os.path.join(work, "sim.info")
    sim = subprocess.Popen([canvas_sim, "--info", info, *arguments], stdout=subprocess.DEVNULL)
    try:
        wait_for("the simulator", lambda: os.path.exists(info) and os.path.getsize(info) > 0)
        yield dict(line.split("=", 1) for line in open(info).read().split())
    finally:
        stop(sim)


@contextlib.contextmanager
def running(program, env):
    """The program while the block runs; gives its application on the accessibility bus."""
    # Start the accessibility registry before the program, so the program finds it.
    pyatspi.Registry.getDesktop(0).childCount
    process, app = start_on_bus(program, env)
    try:
        yield app
    finally:
        stop(process)


def assert_settings_stay_closed(app, why):
    """The Preferences screen has not opened by itself (it would 700 ms after start)."""
    time.sleep(1.5)
    field = find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname"))
    assert not showing(field), why


def program_environment(work, values):
    """The program's environment: its own data folder, the simulator's certificate trusted,
    the accessibility bridge on."""
    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    env["XDG_DATA_HOME"] = os.path.join(work, "data")
    env["XDG_CACHE_HOME"] = os.path.join(work, "cache")
    env["SSL_CERT_FILE"] = values["certificate"]
    return env


def enter_settings(app, values):
    """Fills in the first start's Preferences screen and submits it."""
    host = wait_for("the host name field",
                    lambda: find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname")))
    token = find(app, named(pyatspi.ROLE_PASSWORD_TEXT, "Canvas API token"))
    assert token is not None, "the token field is a password field with its label as name"
    host.queryEditableText().setTextContents(values["host"])
    token.queryEditableText().setTextContents(values["token"])
    press(find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Submit")))
    wait_for("the settings screen to close", lambda: not showing(
        find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname"))))


def drawn_area(node):
    """Where the node is drawn on the screen (x, y, width, height), after making sure that all
    of it can be seen: every ancestor up to the window holds it whole, so a row scrolled out of
    its list, or a list cut by the window's edge, fails here."""
    def extents(n):
        e = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    # A page slides in when it opens: wait until the node stays where it is.
    previous = None
    deadline = time.time() + 5
    while time.time() < deadline:
        current = extents(node)
        if current == previous:
            break
        previous = current
        time.sleep(0.1)
    x, y, width, height = current
    assert width > 0 and height > 0, "%s %r is not drawn" % (node.getRoleName(), node.name)
    parent = node.parent
    while parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
        try:
            px, py, pw, ph = extents(parent)
        except NotImplementedError:
            parent = parent.parent
            continue
        if pw > 0 and ph > 0:
            assert px <= x and py <= y and x + width <= px + pw and y + height <= py + ph, \
                "%s %r at %s is not wholly inside %s %r at %s" % (
                    node.getRoleName(), node.name, (x, y, width, height),
                    parent.getRoleName(), parent.name, (px, py, pw, ph))
        parent = parent.parent
    return x, y, width, height


def press(node):
    """Presses the node with the pointer where it is drawn, as a person would."""
    x, y, width, height = drawn_area(node)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2),
                    "click", "1"], check=True)


def run_test(main):
    try:
        main()
    except AssertionError as error:
        print("FAILED:", error)
        print("0 passed, 1 failed")
        raise SystemExit(1)
    print("1 passed, 0 failed")
