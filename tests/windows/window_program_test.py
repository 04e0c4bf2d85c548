"""The Windows window program under Wine on a virtual X server (Xvfb),
driven from outside as a user would: by clicks and keys (xdotool), with the
windows read through window_probe.exe on the same Wine desktop.

    window_program_test.py --wine-run scripts/wine-run --program ravelin.exe
        --probe window_probe.exe --specimen-folder resources/web
        --ftp-server tests/support/ftp_server.py [--screenshot docs/screenshot-windows.png]

WINEPREFIX names the Wine prefix to use; the data folder is the one the
program derives in it. Each test starts from a fresh data folder.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import wine_tests

ARGS = None
SETTINGS_SIZE = 40320
REFUSAL = "Unable to locate Tillbook data folder, Tillbook must be installed."
STAMP = re.compile(r"^\d{1,2}:\d\d \S+ \S+ \d{1,2} \d{4}$")


def wine(*args):
    return wine_tests.wine(ARGS.wine_run, *args)


def wait_until(what, condition, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


class Window:
    def __init__(self, fields):
        self.handle, self.cls = fields[0], fields[1]
        self.x, self.y, self.w, self.h = (int(v) for v in fields[2:6])
        # One pass, so that a path's "\\t" (a backslash and a t) stays itself.
        self.text = re.sub(r"\\(.)", lambda m: {"r": "\r", "n": "\n", "t": "\t"}.get(m.group(1), m.group(1)),
                           fields[6])
        self.children = []


def probe(timeout=10):
    """The visible top-level windows of the desktop, with their children; none
    when the probe did not answer in time (it is tried again)."""
    try:
        out = subprocess.run([ARGS.wine_run, ARGS.probe], capture_output=True, text=True, timeout=timeout).stdout
    except subprocess.TimeoutExpired:
        print("window_probe did not answer within %d s" % timeout, file=sys.stderr)
        return []
    tops = []
    for line in out.splitlines():
        fields = line.split("\t")
        if fields[0] == "top" and len(fields) >= 8:
            tops.append(Window(fields[1:]))
        elif fields[0] == "child" and len(fields) >= 9 and tops:
            child = Window([fields[1]] + fields[3:])
            child.id = int(fields[2])
            tops[-1].children.append(child)
    return tops


def find_window(title, cls=None):
    for w in probe():
        if w.text == title and (cls is None or w.cls == cls):
            return w
    return None


def child(window, control_id):
    return next(c for c in window.children if c.id == control_id)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def settings_block(local_only=2, help_shown=2, exclude_all=True, marker=b"", server="", user="", password=""):
    block = bytearray(SETTINGS_SIZE)
    wine_tests.put_text(block, 4960, server)
    wine_tests.put_text(block, 35120, user)
    wine_tests.put_text(block, 35640, password)
    struct.pack_into("<i", block, 8, local_only)
    struct.pack_into("<i", block, 16, help_shown)
    if exclude_all:
        for i in range(21):
            struct.pack_into("<i", block, 1048 + 4 * i, 2)
    block[20:20 + len(marker)] = marker  # a reserved area
    return bytes(block)


def inventory(items):
    """Records of `number` and `description`; every other byte zero."""
    out = bytearray()
    for number, description in items:
        record = bytearray(2113)
        struct.pack_into("<q", record, 0, number)
        record[8:8 + len(description)] = description
        out += record
    return bytes(out)


def escape(text):
    for a, b in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&apos;")):
        text = text.replace(a, b)
    return text


class WindowProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The first program on the virtual desktop makes it; the probe does so
        # here, before two programs would race to make it.
        probe(timeout=120)
        appdata = wine("cmd", "/c", "echo %APPDATA%").stdout.strip()
        cls.data = os.path.join(wine("winepath", "-u", appdata).stdout.strip(), "Quillet", "Tillbook")
        # The web browser is a script that notes what it was asked to open.
        # Web pages open with it, as on any Windows with a browser.
        cls.browser_folder = tempfile.mkdtemp(prefix="ravelin-browser-")
        cls.browser_log = os.path.join(cls.browser_folder, "opened")
        browser = os.path.join(cls.browser_folder, "browser")
        with open(browser, "w") as f:
            f.write('#!/bin/sh\necho "$1" >> "%s"\n' % cls.browser_log)
        os.chmod(browser, 0o755)
        wine("reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers", "/d", browser, "/f")
        wine("reg", "add", r"HKCR\.html", "/ve", "/d", "htmlfile", "/f")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.browser_folder, ignore_errors=True)

    def setUp(self):
        shutil.rmtree(self.data, ignore_errors=True)
        os.makedirs(self.data)
        self.program = None

    def tearDown(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def start(self):
        # Started in the folder of the specimen page, as the Start-menu entry
        # does, so that the page is copied into the data folder.
        self.program = subprocess.Popen([ARGS.wine_run, ARGS.program], cwd=ARGS.specimen_folder)
        xdotool("mousemove", "450", "330")  # keys go to the window under the pointer

    def path(self, name):
        return os.path.join(self.data, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def test_refuses_to_start_without_inventory(self):
        saved = settings_block(marker=b"keep me")
        self.write("rv.cfg", saved)
        self.start()
        box = wait_until("the refusal", lambda: find_window("Problem"))
        self.assertIn(REFUSAL, [c.text for c in box.children])
        xdotool("key", "Return")
        self.assertEqual(self.program.wait(timeout=30), 0)
        # The settings were never loaded, so the file stays as it was.
        self.assertEqual(self.read("rv.cfg"), saved)
        self.assertFalse(os.path.exists(self.path("inventor.htm")))

    def test_banner_manual_upload_and_exit_save(self):
        items = [(1, b"Tea & <biscuits>"), (0, b"empty"), (42, b'"Quoted" it\'s')]
        self.write("inventory.dat", inventory(items))
        self.write("rv.cfg", settings_block(marker=b"reserved"))
        self.start()
        window = wait_until("the main window", lambda: find_window("Ravelin", "ZAZADI"))
        log = child(window, 4)
        self.assertEqual(log.cls, "ClientWndProc")
        lines = log.text.split("\r\n")
        self.assertEqual(lines[:4], ["  ", "Live website inventory utility for Tillbook", "  ", "Session start:"])
        self.assertRegex(lines[4], STAMP)
        self.assertEqual(lines[5:], ["  ", "Upload frequency:", "Manual", "  "])
        self.assertTrue(os.path.exists(self.path("inventor.htm")))

        # The buttons stand in the strip left of the log view, which starts
        # 110 pixels into the client area; the top one is "Manual upload".
        left, top = log.x - 110, log.y
        places = {c.id: (c.x - left, c.y - top, c.w, c.h) for c in window.children if c.cls.lower() == "button"}
        self.assertEqual(places, {111: (15, 32, 80, 80), 113: (15, 132, 80, 80), 32774: (15, 232, 80, 80),
                                  110: (15, 332, 80, 80)})
        button = child(window, 111)
        xdotool("mousemove", str(button.x + 40), str(button.y + 40), "click", "1")
        expected = b'<?xml version="1.0" encoding="WINDOWS-1252"?>\r\n<document>\r\n'
        for number, description in items:
            if number > 0:
                expected += b"<item>\r\n<number>%d</number>\r\n<description>%s</description>\r\n</item>\r\n" % (
                    number, escape(description.decode()).encode())
        expected += b"</document>"
        try:
            wait_until("the export file", lambda: os.path.exists(self.path("inventor.xml")))
        except AssertionError:
            shown = find_window("Ravelin", "ZAZADI")
            print("log view after the click: %r" % (shown and child(shown, 4).text), file=sys.stderr)
            print("data folder: %r" % sorted(os.listdir(self.data)), file=sys.stderr)
            raise
        self.assertEqual(self.read("inventor.xml"), expected)
        log_lines = wait_until("the log entry", lambda: "Local file produced." in child(
            find_window("Ravelin", "ZAZADI"), 4).text and child(find_window("Ravelin", "ZAZADI"), 4).text)
        self.assertTrue(log_lines.endswith("Local file produced.\r\n    "))
        if ARGS.screenshot:
            xdotool("mousemove", "850", "600")
            time.sleep(0.5)
            subprocess.run(["import", "-window", "root", "-crop", "900x660+0+0", ARGS.screenshot], check=True)

        # File, Exit by the keyboard: the settings are saved.
        xdotool("mousemove", "450", "330")
        xdotool("key", "alt+f")
        time.sleep(0.5)
        xdotool("key", "x")
        self.assertEqual(self.program.wait(timeout=30), 0)
        saved = self.read("rv.cfg")
        self.assertEqual(len(saved), SETTINGS_SIZE)
        self.assertEqual(saved[5480:5480 + 26], "inventor.xml".encode("utf-16-le") + b"\0\0")
        self.assertEqual(saved[20:28], b"reserved")
        self.assertEqual(struct.unpack_from("<i", saved, 8)[0], 2)

    def opened_pages(self):
        if not os.path.exists(self.browser_log):
            return []
        with open(self.browser_log) as f:
            return f.read().split()

    def test_first_start_and_the_help_command_open_the_help_book(self):
        if os.path.exists(self.browser_log):
            os.remove(self.browser_log)
        self.write("inventory.dat", inventory([(1, b"x")]))
        self.start()  # no settings file: the first start
        window = wait_until("the main window", lambda: find_window("Ravelin", "ZAZADI"))
        pages = wait_until("the help book", self.opened_pages)
        self.assertEqual(len(pages), 1)
        self.assertTrue(pages[0].startswith("file://") and pages[0].endswith("/help/index.html"), pages[0])
        self.assertIn("Manual", child(window, 4).text.split("\r\n"))
        # Help, Help opens it again.
        xdotool("key", "alt+h")
        time.sleep(0.5)
        xdotool("key", "Return")
        wait_until("the help book again", lambda: len(self.opened_pages()) == 2)
        xdotool("key", "alt+f")
        time.sleep(0.5)
        xdotool("key", "x")
        self.assertEqual(self.program.wait(timeout=30), 0)
        # The help counts as shown from now on.
        saved = self.read("rv.cfg")
        self.assertEqual(struct.unpack_from("<i", saved, 16)[0], 2)
        self.assertEqual(saved[13280:13290], "item".encode("utf-16-le") + b"\0\0")

    def test_help_without_a_browser_says_where_the_book_is(self):
        # A prefix where no program opens web pages, as a fresh one is.
        wine("reg", "delete", r"HKCR\.html", "/f")
        try:
            if os.path.exists(self.browser_log):
                os.remove(self.browser_log)
            self.write("inventory.dat", inventory([(1, b"x")]))
            self.start()  # the first start
            box = wait_until("the help's message", lambda: find_window("Ravelin Help"))
            page = next(c.text for c in box.children if "index.html" in c.text).split("\n")[1]
            self.assertRegex(page, r"^[A-Z]:\\.*\\help\\index\.html$")
            self.assertIn("No program on this computer is set to open web pages.", "".join(
                c.text for c in box.children))
            xdotool("key", "Return")
            wait_until("the message to close", lambda: find_window("Ravelin Help") is None)
            # The first start's log says so too.
            window = wait_until("the main window", lambda: find_window("Ravelin", "ZAZADI"))
            lines = child(window, 4).text.split("\r\n")
            at = lines.index("Unable to open the help book:")
            self.assertEqual(lines[at + 1:at + 3], [page, "    "])
            # Help, Help tells again; nothing was handed to a browser.
            xdotool("key", "alt+h")
            time.sleep(0.5)
            xdotool("key", "Return")
            wait_until("the help's message again", lambda: find_window("Ravelin Help"))
            xdotool("key", "Return")
            wait_until("the message to close", lambda: find_window("Ravelin Help") is None)
            self.assertEqual(self.opened_pages(), [])
            xdotool("key", "alt+f")
            time.sleep(0.5)
            xdotool("key", "x")
            self.assertEqual(self.program.wait(timeout=30), 0)
        finally:
            wine("reg", "add", r"HKCR\.html", "/ve", "/d", "htmlfile", "/f")

    def test_connection_dialog_edits_ravelin_conf_and_tests_a_login(self):
        home = tempfile.mkdtemp(prefix="ravelin-ftp-home-")
        server = subprocess.Popen(["/usr/bin/python3", ARGS.ftp_server, "--home", home, "--user", "shop",
                                   "--password", "s3cret pass"], stdout=subprocess.PIPE, text=True)
        try:
            port = int(server.stdout.readline())
            self.write("inventory.dat", inventory([(1, b"x")]))
            self.write("rv.cfg", settings_block(server="127.0.0.1:%d" % port, user="shop", password="s3cret pass"))
            self.write("ravelin.conf", b"# kept\n\nprotocol = ftp\n")
            self.start()
            wait_until("the main window", lambda: find_window("Ravelin", "ZAZADI"))
            # Configuration, Connection: the last entry of the third menu.
            xdotool("key", "F10")
            time.sleep(0.3)
            xdotool("key", "Right", "Right", "Down", "Up", "Return")
            dialog = wait_until("the Connection dialog", lambda: find_window("Connection"))
            self.assertEqual(child(dialog, 1100).text, "ftp (plain FTP)")
            self.assertEqual(child(dialog, 1101).text, "active (PORT)")
            # Test connection, with the configuration's server and account.
            test = child(dialog, 1107)
            xdotool("mousemove", str(test.x + test.w // 2), str(test.y + test.h // 2), "click", "1")
            def test_result():
                text = child(find_window("Connection"), 1108).text
                return text if text not in ("", "Testing the connection...") else None

            result = wait_until("the test's result", test_result)
            self.assertEqual(result, "Connected and logged in.")
            # Passive, and skip unchanged, by the keyboard; OK writes the file.
            data = child(dialog, 1101)
            xdotool("mousemove", str(data.x + 20), str(data.y + data.h // 2), "click", "1")
            time.sleep(0.3)
            xdotool("key", "Up", "Return")
            skip = child(dialog, 1103)
            xdotool("mousemove", str(skip.x + 5), str(skip.y + skip.h // 2), "click", "1")
            xdotool("key", "Return")
            wait_until("the dialog to close", lambda: find_window("Connection") is None)
            conf = self.read("ravelin.conf").decode()
            self.assertTrue(conf.startswith("# kept\n\nprotocol = ftp\n"), conf)
            self.assertIn("data_connection = passive\n", conf)
            self.assertIn("skip_unchanged = yes\n", conf)
            xdotool("key", "alt+f")
            time.sleep(0.5)
            xdotool("key", "x")
            self.assertEqual(self.program.wait(timeout=30), 0)
        finally:
            server.terminate()
            server.wait()
            server.stdout.close()
            shutil.rmtree(home, ignore_errors=True)

    def test_tray_icon_runs_a_pass_tells_it_and_exits(self):
        self.write("inventory.dat", inventory([(1, b"one"), (2, b"two")]))
        self.write("rv.cfg", settings_block())
        self.start()
        wait_until("the main window", lambda: find_window("Ravelin", "ZAZADI"))
        # The icon is the last one in the notification area of Wine's taskbar.
        tray = wait_until("the tray", lambda: next((w for w in probe() if w.cls == "Shell_TrayWnd"), None))
        icon = (str(tray.x + tray.w - 10), str(tray.y + tray.h // 2))
        xdotool("mousemove", *icon, "click", "3")
        time.sleep(0.5)
        xdotool("key", "Down", "Return")  # Manual upload
        wait_until("the export file", lambda: os.path.exists(self.path("inventor.xml")))

        def tooltip():
            xdotool("mousemove", "450", "330")
            time.sleep(0.3)
            xdotool("mousemove", *icon)
            time.sleep(1.5)
            return next((w.text for w in probe() if w.cls == "tooltips_class32" and "Last" in w.text), None)

        tip = wait_until("the tooltip", tooltip)
        self.assertRegex(tip, r"^Ravelin\nLast local file: \d{1,2}:\d\d .*, 2 items, \d+ bytes\nNo timed uploads$")

        # ravelin-pass records an upload and then a failure while the window
        # runs: the window reads the state file on its own timer.
        with open(self.path("ravelin.state.new"), "w") as f:
            f.write("last_pass=failed\nsuccess_time=1700000000\nsuccess_items=7\nsuccess_bytes=2048\n"
                    "success_server=ftp.shop.example\nsuccess_name=inventor.xml\n"
                    "failure_time=1700000300\nfailure_line=Internet ftp connect error 12029\nfailure_line=  \n")
        os.replace(self.path("ravelin.state.new"), self.path("ravelin.state"))
        tip = wait_until("the tooltip of ravelin-pass's passes",
                         lambda: (lambda t: t if t and t.startswith("Failed") else None)(tooltip()))
        # Why, in plain words, first; within the notification area's buffer.
        self.assertRegex(tip, r"^Failed: The server refused the connection\.\nLast upload: .*, 7 items, 2.0 kB\n")
        self.assertLessEqual(len(tip.encode("utf-16-le")) // 2, 127)
        xdotool("mousemove", *icon, "click", "3")
        time.sleep(0.5)
        xdotool("key", "Up", "Return")  # Exit
        self.assertEqual(self.program.wait(timeout=30), 0)
        self.assertEqual(len(self.read("rv.cfg")), SETTINGS_SIZE)

    def test_alt_question_mark_opens_about(self):
        self.write("inventory.dat", inventory([(1, b"x")]))
        self.write("rv.cfg", settings_block())
        self.start()
        wait_until("the main window", lambda: find_window("Ravelin", "ZAZADI"))
        xdotool("key", "alt+question")
        about = wait_until("the About dialog", lambda: find_window("About Ravelin"))
        self.assertIn("Version 2.0", [c.text for c in about.children])
        xdotool("key", "Return")
        wait_until("the About dialog to close", lambda: find_window("About Ravelin") is None)
        xdotool("key", "alt+f")
        time.sleep(0.5)
        xdotool("key", "x")
        self.assertEqual(self.program.wait(timeout=30), 0)


if __name__ == "__main__":
    wine_tests.run_tests(["--wine-run", "--program", "--probe", "--specimen-folder", "--ftp-server"],
                         optional=["--screenshot"])
