#!/usr/bin/python3
"""web-serve (and scripts/web's command line) as scripts and people meet it: bad usage is status 2 in one
line, a folder that is not there or a port that is taken is status 1 with the
reason and no "serving" line, and no request makes it print a traceback."""
import gzip
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
SERVE = os.path.join(SCRIPTS, "web-serve")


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
        for words, said in [(["--port", "70000"], "--port wants a port number 0..65535, not '70000'"),
                            (["--port=-1"], "--port wants a port number 0..65535, not '-1'"),
                            (["--port", "x"], "--port wants a port number 0..65535, not 'x'"),
                            (["--port", "1e3"], "--port wants a port number 0..65535, not '1e3'"),
                            (["--port="], "--port needs a value"),
                            (["--x"], "unknown option '--x'"),
                            ([], "say the folder to serve")]:
            answer = run(*words, *([self.folder.name] if words else []))
            self.assertEqual((answer.returncode, answer.stdout), (2, ""), words)
            self.assertEqual(answer.stderr, f"web-serve: {said} (try 'web-serve --help')\n")

    def test_help_says_the_usage_and_the_exit_statuses(self):
        answer = run("--help")
        self.assertEqual(answer.returncode, 0)
        self.assertTrue(answer.stdout.startswith("Usage: web-serve "))
        self.assertIn("\nExit status: 0 ", answer.stdout)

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


    def test_a_copy_still_current_gets_no_body_and_the_log_counts_the_bodies(self):
        with open(os.path.join(self.folder.name, "b.txt"), "w") as f:
            f.write("plain\n")
        with gzip.open(os.path.join(self.folder.name, "b.txt.gz"), "wb") as f:
            f.write(b"plain\n")
        server = subprocess.Popen([SERVE, "--port", "0", "--log", self.folder.name], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        try:
            url = server.stdout.readline().split()[-1]
            for name, headers in [("a.txt", {}), ("b.txt", {"Accept-Encoding": "gzip"})]:
                with urllib.request.urlopen(urllib.request.Request(url + name, headers=headers)) as reply:
                    body, stamp = reply.read(), reply.headers["Last-Modified"]
                    self.assertEqual(reply.headers["Cache-Control"], "no-cache", name)
                self.assertTrue(body and stamp, name)
                with self.assertRaises(urllib.error.HTTPError, msg=name) as kept:
                    urllib.request.urlopen(urllib.request.Request(url + name,
                                                                  headers={**headers, "If-Modified-Since": stamp}))
                self.assertEqual((kept.exception.code, kept.exception.read()), (304, b""), name)
            gzipped = os.path.getsize(os.path.join(self.folder.name, "b.txt.gz"))
        finally:
            server.terminate()
            out, errors = server.communicate(timeout=10)
        self.assertEqual(out.splitlines(), ["200 6 /a.txt", "304 0 /a.txt", f"200 {gzipped} /b.txt", "304 0 /b.txt"])
        self.assertNotIn("Traceback", errors)


class Web(unittest.TestCase):
    def test_bad_usage_is_one_line_and_status_2_before_anything_is_built(self):
        for words, said in [(["--port", "70000"], "--port wants a port number 1..65535, not '70000'"),
                            (["--port="], "--port needs a value"),
                            (["--serve"], "unknown option '--serve'")]:
            answer = subprocess.run([os.path.join(SCRIPTS, "web"), *words], capture_output=True, text=True, timeout=30)
            self.assertEqual((answer.returncode, answer.stdout), (2, ""), words)
            self.assertEqual(answer.stderr, f"scripts/web: {said} (try 'scripts/web --help')\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
