"""Driving the real program through the accessibility tree: starting it with a private data
folder against the Canvas simulator, finding controls by role and accessible name, waiting."""
import contextlib
import os
import signal
import subprocess
import tempfile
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
    find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Submit")).queryAction().doAction(0)
    wait_for("the settings screen to close", lambda: not showing(
        find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname"))))


def do_action(node, action_name):
    """Runs the accessible action of that name (for example a tree cell's "activate")."""
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) == action_name:
            return action.doAction(index)
    raise AssertionError("%s %r has no action %r" % (node.getRoleName(), node.name, action_name))


def run_test(main):
    try:
        main()
    except AssertionError as error:
        print("FAILED:", error)
        print("0 passed, 1 failed")
        raise SystemExit(1)
    print("1 passed, 0 failed")
