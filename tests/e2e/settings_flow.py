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

import pyatspi

from atspi_session import (assert_settings_stay_closed, enter_settings, find, named,
                           program_environment, run_test, running, showing, simulator, wait_for)


def main():
    program = os.path.join(sys.argv[1], "gradeloom")
    work = tempfile.mkdtemp(prefix="gradeloom-e2e-")
    with simulator(sys.argv[2], work) as values:
        env = program_environment(work, values)
        with running(program, env) as app:
            wait_for("the host name field",
                     lambda: find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname")))
            back = find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Back"))
            assert back is not None, "the back control has an accessible name"
            enter_settings(app, values)
            heading = find(app, named(pyatspi.ROLE_LABEL, "Gradeloom"))
            assert showing(heading), "back on the home page"

        settings = open(os.path.join(work, "data", "org.gradeloom.Gradeloom", "settings.json")).read()
        assert values["host"] in settings and values["token"] not in settings, settings

        with running(program, env) as app:
            wait_for("the home page", lambda: showing(find(app, named(pyatspi.ROLE_LABEL, "Gradeloom"))))
            assert_settings_stay_closed(app, "the stored values keep the settings screen closed")


if __name__ == "__main__":
    run_test(main)
