#!/usr/bin/python3
"""A change survives the program being killed: the real bundle against a slow Canvas simulator
(2.5 s an answer), a claim made, the program killed (SIGKILL) while the claim is on its way;
started again, it sends the claim without the course being opened.

Usage: killed_with_a_change.py BUNDLE_DIR CANVAS_SIM
"""
import glob
import os
import sys
import tempfile

import pyatspi

from atspi_session import (enter_settings, find, named, press, program_environment, run_test,
                           running, showing, simulator, start_on_bus, wait_for)
from installed_flow import COURSE, STUDENT, STUDENT_ID, claimed

def main():
    program = os.path.join(sys.argv[1], "gradeloom")
    work = tempfile.mkdtemp(prefix="gradeloom-e2e-")
    # In the folder of the account Canvas named for the token (host, user id).
    pending_files = os.path.join(work, "data", "org.gradeloom.Gradeloom", "accounts", "*", "*",
                                 "pending-118.json")

    def kept():
        return any(STUDENT_ID in open(path).read() for path in glob.glob(pending_files))
    with simulator(sys.argv[2], work, "--latency", "2500") as values:
        env = program_environment(work, values)
        process, app = start_on_bus(program, env)
        try:
            enter_settings(app, values)
            press(find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Reload Courses")))
            row = wait_for("the course in the list", lambda: find(app, lambda n: n is not None and
                           n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name == COURSE), seconds=90)
            press(row)
            claim = wait_for("the student's claim cell", lambda: find(
                app, lambda n: n is not None and n.getRole() == pyatspi.ROLE_TABLE_CELL and
                n.name == "Claim " + STUDENT and showing(n)), seconds=90)
            press(claim)
            wait_for("the claim kept on this computer",
                     kept)
        finally:
            process.kill()
            process.wait()
        assert not claimed(values), "the claim was still on its way when the program was killed"

        with running(program, env) as app:
            wait_for("the claim in the server's shared file, sent at the start",
                     lambda: claimed(values), seconds=120)
            course_page = find(app, lambda n: n is not None and n.name == "Students (8)")
            assert not showing(course_page), "the course was not opened"


if __name__ == "__main__":
    run_test(main)
