#!/usr/bin/python3
"""End to end from an installed prefix: the `gradeloom` that `cmake --install` put in
PREFIX/bin, against the Canvas simulator, driven through the accessibility tree. First start
→ Preferences → Reload Courses → open a course → claim a student → the shared file on the
server names the signed-in user as that student's grader. Buttons, the course row and the claim
cell are pressed with the pointer where they are drawn.

Usage: installed_flow.py PREFIX CANVAS_SIM
"""
import json
import os
import ssl
import sys
import tempfile
import urllib.parse
import urllib.request

import pyatspi

from atspi_session import (enter_settings, find, named, press, program_environment, run_test,
                           running, showing, simulator, wait_for)

COURSE_ID, COURSE = "118", "Data Structures (Fall)"
STUDENT_ID, STUDENT = "3101", "Amara Okafor"
ME = "2411"


def server_file(values):
    """The course's shared file as Canvas serves it, or None when there is none."""
    context = ssl.create_default_context(cafile=values["certificate"])
    headers = {"Authorization": "Bearer " + values["token"]}

    def get(url):
        request = urllib.request.Request(url, headers=headers)
        with urllib.request.urlopen(request, context=context) as reply:
            return reply.read()

    query = urllib.parse.urlencode({"search_term": "gradeloom_config.json"})
    files = json.loads(get("https://%s/api/v1/courses/%s/files?%s" % (values["host"], COURSE_ID, query)))
    return json.loads(get(files[0]["url"])) if files else None


def claimed(values):
    contents = server_file(values)
    return contents is not None and \
        contents.get("students", {}).get(STUDENT_ID, {}).get("graderId") == ME


def main():
    program = os.path.join(sys.argv[1], "bin", "gradeloom")
    assert os.path.exists(program), program
    work = tempfile.mkdtemp(prefix="gradeloom-e2e-")
    with simulator(sys.argv[2], work) as values:
        with running(program, program_environment(work, values)) as app:
            enter_settings(app, values)
            press(find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Reload Courses")))
            row = wait_for("the course in the list", lambda: find(app, lambda n: n is not None and
                           n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name == COURSE))
            press(row)
            claim = wait_for("the student's claim cell", lambda: find(
                app, lambda n: n is not None and n.getRole() == pyatspi.ROLE_TABLE_CELL and
                n.name == "Claim " + STUDENT and showing(n)))
            assert server_file(values) is None, "nothing is stored before the claim"
            press(claim)
            wait_for("the claim in the server's shared file", lambda: claimed(values))


if __name__ == "__main__":
    run_test(main)
