#!/usr/bin/python3
"""End to end, as a person would: the real bundle against the Canvas simulator, driven through
the accessibility tree. First start opens Preferences; entering the simulator's host name and
token and pressing Submit closes it; a second start finds both values and stays on the home
page.

Usage: settings_flow.py BUNDLE_DIR CANVAS_SIM
"""
import os
import sys
import tempfile
import time

import pyatspi

from atspi_session import (enter_settings, find, named, program_environment, run_test, showing,
                           start_on_bus, start_simulator, stop, wait_for)


def main():
    program = os.path.join(sys.argv[1], "gradeloom")
    work = tempfile.mkdtemp(prefix="gradeloom-e2e-")
    sim, values = start_simulator(sys.argv[2], work)
    try:
        env = program_environment(work, values)
        # Start the accessibility registry before the program, so the program finds it.
        pyatspi.Registry.getDesktop(0).childCount
        app_process, app = start_on_bus(program, env)
        try:
            wait_for("the host name field",
                     lambda: find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname")))
            back = find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Back"))
            assert back is not None, "the back control has an accessible name"
            enter_settings(app, values)
            heading = find(app, named(pyatspi.ROLE_LABEL, "Gradeloom"))
            assert showing(heading), "back on the home page"
        finally:
            stop(app_process)

        settings = open(os.path.join(work, "data", "org.gradeloom.Gradeloom", "settings.json")).read()
        assert values["host"] in settings and values["token"] not in settings, settings

        app_process, app = start_on_bus(program, env)
        try:
            wait_for("the home page", lambda: showing(find(app, named(pyatspi.ROLE_LABEL, "Gradeloom"))))
            time.sleep(1.5)  # well past the 700 ms check
            field = find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname"))
            assert not showing(field), "the stored values keep the settings screen closed"
        finally:
            stop(app_process)
    finally:
        stop(sim)


if __name__ == "__main__":
    run_test(main)
