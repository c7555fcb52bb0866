#!/usr/bin/python3
"""The demo's start: the demo course set in the simulator, the sign-in step of ./run demo, then
the program opens straight onto its home page with the three taught courses listed and no
Preferences screen.

Usage: demo_start.py BUNDLE_DIR CANVAS_SIM DEMO_SIGN_IN
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

from atspi_session import (find, named, program_environment, run_test, showing, start_on_bus,
                           start_simulator, stop, wait_for)

TAUGHT = ["Introduction to Programming", "Data Structures", "Software Engineering Studio"]


def main():
    bundle, canvas_sim, sign_in = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="gradeloom-e2e-")
    sim, values = start_simulator(canvas_sim, work, "--demo")
    try:
        env = program_environment(work, values)
        subprocess.run([sign_in, values["host"], values["token"]], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        pyatspi.Registry.getDesktop(0).childCount
        app_process, app = start_on_bus(os.path.join(bundle, "gradeloom"), env)
        try:
            courses = wait_for("the course list", lambda: find(app, named(pyatspi.ROLE_LIST_BOX, "Courses")))
            wait_for("the taught courses", lambda: sorted(row.name for row in courses) == sorted(TAUGHT))
            time.sleep(1.5)  # well past the 700 ms check for missing settings
            field = find(app, named(pyatspi.ROLE_TEXT, "Canvas server hostname"))
            assert not showing(field), "the demo starts signed in"
        finally:
            stop(app_process)
    finally:
        stop(sim)


if __name__ == "__main__":
    run_test(main)
