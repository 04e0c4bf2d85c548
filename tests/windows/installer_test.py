"""The installer under Wine: a silent per-user install puts the programs, the
web page and the help book into the user's program folder with a Start-menu
entry and an uninstall entry; the installed programs run; a silent removal
takes all of it away and leaves the user's data folder alone.

    installer_test.py --wine-run scripts/wine-run --setup build-windows/ravelin-setup.exe
"""
import os
import subprocess
import time
import unittest

import wine_tests

ARGS = None
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ravelin"


def wine(*args, check=True):
    return wine_tests.wine(ARGS.wine_run, *args, check=check)


def unix(path):
    return wine("winepath", "-u", path).stdout.strip()


def folder_of(variable):
    return wine("cmd", "/c", "echo %" + variable + "%").stdout.strip()


class InstallerTest(unittest.TestCase):
    def test_silent_install_and_removal(self):
        install = unix(folder_of("LOCALAPPDATA") + r"\Programs\Ravelin")
        start_menu = unix(folder_of("APPDATA") + r"\Microsoft\Windows\Start Menu\Programs\Ravelin.lnk")
        data = unix(folder_of("APPDATA") + r"\Quillet\Tillbook")
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "rv.cfg"), "wb") as f:
            f.write(b"\0" * 40320)

        self.assertEqual(wine(ARGS.setup, "/S").returncode, 0)
        for name in ("ravelin.exe", "ravelin-pass.exe", "inventor.htm", "uninstall.exe", "help/index.html",
                     "help/messages.html", "help/help.css"):
            self.assertTrue(os.path.isfile(os.path.join(install, name)), name)
        self.assertTrue(os.path.isfile(start_menu))
        entry = wine("reg", "query", UNINSTALL_KEY).stdout
        self.assertIn("uninstall.exe", entry)
        self.assertIn("QuietUninstallString", entry)

        # The installed pass runner starts and answers.
        run = subprocess.run([ARGS.wine_run, os.path.join(install, "ravelin-pass.exe"), "--help"],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0)
        self.assertIn("Usage: ravelin-pass", run.stdout)

        # The uninstaller hands over to a copy of itself and returns at once.
        wine(os.path.join(install, "uninstall.exe"), "/S")
        end = time.monotonic() + 60
        while os.path.exists(install) and time.monotonic() < end:
            time.sleep(0.3)
        self.assertFalse(os.path.exists(install))
        self.assertFalse(os.path.exists(start_menu))
        self.assertNotEqual(wine("reg", "query", UNINSTALL_KEY, check=False).returncode, 0)
        self.assertTrue(os.path.isfile(os.path.join(data, "rv.cfg")))


if __name__ == "__main__":
    wine_tests.run_tests(["--wine-run", "--setup"])
