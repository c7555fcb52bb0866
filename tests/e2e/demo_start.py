#!/usr/bin/python3
"""The demo's start: the demo course set in the simulator, the sign-in step of ./run demo, then
the program opens straight onto its home page with the three taught courses listed, each row
whole on the screen, and no Preferences screen.

Usage: demo_start.py BUNDLE_DIR CANVAS_SIM DEMO_SIGN_IN
"""
import os
import subprocess
import sys
import tempfile

import pyatspi

from atspi_session import (assert_settings_stay_closed, drawn_area, find, named,
                           program_environment, run_test, running, simulator, wait_for)

TAUGHT = ["Introduction to Programming", "Data Structures", "Software Engineering Studio"]


def main():
    bundle, canvas_sim, sign_in = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="gradeloom-e2e-")
    with simulator(canvas_sim, work, "--demo") as values:
        env = program_environment(work, values)
        subprocess.run([sign_in, values["host"], values["token"]], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        with running(os.path.join(bundle, "gradeloom"), env) as app:
            courses = wait_for("the course list", lambda: find(app, named(pyatspi.ROLE_LIST_BOX, "Courses")))
            wait_for("the taught courses", lambda: sorted(row.name for row in courses) == sorted(TAUGHT))
            for row in courses:
                drawn_area(row)
            assert_settings_stay_closed(app, "the demo starts signed in")


if __name__ == "__main__":
    run_test(main)
