#!/usr/bin/python3
"""End to end, as a person would: the real bundle against the Canvas simulator, driven through
the accessibility tree. First start opens Preferences; entering the simulator's host name and
token and pressing Submit closes it; a second start finds both values and stays on the home
page.

Usage: settings_flow.py BUNDLE_DIR CANVAS_SIM
"""
import os
import signal
import subprocess
import sys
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


def start(bundle, env):
    return subprocess.Popen([os.path.join(bundle, "gradeloom")], env=env)


def start_on_bus(bundle, env):
    """Starts the program and waits for it on the accessibility bus. A program that came up
    while the bus was still starting is sometimes never listed: start it again then."""
    for attempt in range(3):
        process = start(bundle, env)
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


def main():
    bundle, canvas_sim = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="gradeloom-e2e-")
    info = os.path.join(work, "sim.info")
    sim = subprocess.Popen([canvas_sim, "--info", info], stdout=subprocess.DEVNULL)
    try:
        wait_for("the simulator", lambda: os.path.exists(info) and os.path.getsize(info) > 0)
        values = dict(line.split("=", 1) for line in open(info).read().split())
        env = dict(os.environ)
        env.pop("NO_AT_BRIDGE", None)
        env["XDG_DATA_HOME"] = os.path.join(work, "data")
        env["SSL_CERT_FILE"] = values["certificate"]

        # Start the accessibility registry before the program, so the program finds it.
        pyatspi.Registry.getDesktop(0).childCount
        app_process, app = start_on_bus(bundle, env)
        try:
            host = wait_for("the host name field",
                            lambda: find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname")))
            token = find(app, named(pyatspi.ROLE_PASSWORD_TEXT, "Canvas API token"))
            assert token is not None, "the token field is a password field with its label as name"
            submit = find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Submit"))
            back = find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Back"))
            assert back is not None, "the back control has an accessible name"

            host.queryEditableText().setTextContents(values["host"])
            token.queryEditableText().setTextContents(values["token"])
            submit.queryAction().doAction(0)
            wait_for("the settings screen to close", lambda: not showing(
                find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname"))))
            heading = find(app, named(pyatspi.ROLE_LABEL, "Gradeloom"))
            assert showing(heading), "back on the home page"
        finally:
            stop(app_process)

        settings = open(os.path.join(work, "data", "org.gradeloom.Gradeloom", "settings.json")).read()
        assert values["host"] in settings and values["token"] not in settings, settings

        app_process, app = start_on_bus(bundle, env)
        try:
            wait_for("the home page", lambda: showing(find(app, named(pyatspi.ROLE_LABEL, "Gradeloom"))))
            time.sleep(1.5)  # well past the 700 ms check
            field = find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname"))
            assert not showing(field), "the stored values keep the settings screen closed"
        finally:
            stop(app_process)
    finally:
        stop(sim)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as error:
        print("FAILED:", error)
        print("0 passed, 1 failed")
        sys.exit(1)
