#!/usr/bin/python3
"""web-serve as scripts and people meet it: bad usage is status 2 in one
line, a folder that is not there or a port that is taken is status 1 with the
reason and no "serving" line, and no request makes it print a traceback."""
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "web-serve")


def run(*args):
    return subprocess.run([SERVE, *args], capture_output=True, text=True, timeout=30)


class WebServe(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        with open(os.path.join(self.folder.name, "a.txt"), "w") as f:
            f.write("hello\n")

    def tearDown(self):
        self.folder.cleanup()

    def test_bad_usage_is_status_2_without_a_traceback(self):
        for port in ["70000", "-1", "x", "1e3"]:
            answer = run("--port", port, self.folder.name)
            self.assertEqual(answer.returncode, 2, port)
            self.assertIn(f"a port number 0..65535, not '{port}'", answer.stderr)
            self.assertNotIn("Traceback", answer.stderr)

    def test_a_missing_folder_is_status_1_with_the_reason(self):
        for folder, why in [(os.path.join(self.folder.name, "gone"), "no such folder"),
                            (os.path.join(self.folder.name, "a.txt"), "not a folder")]:
            answer = run("--port", "0", folder)
            self.assertEqual((answer.returncode, answer.stdout), (1, ""))
            self.assertEqual(answer.stderr, f"web-serve: cannot serve {folder}: {why}\n")

    def test_serves_files_and_answers_404_to_names_no_file_has(self):
        server = subprocess.Popen([SERVE, "--port", "0", self.folder.name], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        try:
            url = server.stdout.readline().split()[-1]
            with urllib.request.urlopen(url + "a.txt") as reply:
                self.assertEqual(reply.read(), b"hello\n")
            for name in ["a%00.txt", "%00", "a.txt%00", "../../etc/passwd", "%2e%2e/%2e%2e/etc/passwd", "missing"]:
                with self.assertRaises(urllib.error.HTTPError, msg=name) as refused:
                    urllib.request.urlopen(url + name)
                self.assertEqual(refused.exception.code, 404, name)

            # The port it holds cannot be served twice: no "serving" line.
            port = url.rstrip("/").rsplit(":", 1)[1]
            taken = run("--port", port, self.folder.name)
            self.assertEqual((taken.returncode, taken.stdout), (1, ""))
            self.assertIn(f"web-serve: cannot listen on 127.0.0.1:{port}:", taken.stderr)
        finally:
            server.terminate()
            _, errors = server.communicate(timeout=10)
        self.assertNotIn("Traceback", errors)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
