"""Screenshots of the Windows program under Wine at 96, 120 and 144 DPI
(Wine's "LogPixels"), on a 1024 x 768 desktop: the main window with the XML
tag names dialog open at each DPI (docs/screenshot-windows-<dpi>dpi.png), and
the Configuration dialog, the tallest, at 120 DPI
(docs/screenshot-windows-120dpi-configuration.png).

    windows_dpi.py --wine-run scripts/wine-run --program ravelin.exe
        --probe window_probe.exe --specimen-folder resources/web --out docs

Run by scripts/test-windows --screenshot, after the tests: WINEPREFIX and
DISPLAY (an X server of at least 1024 x 768) are set. The prefix's desktop
size and DPI are put back afterwards.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "windows"))
import window_program_test as w  # noqa: E402  (the window tests' helpers)

DESKTOP = (1024, 768)
DESKTOP_KEY = r"HKCU\Software\Wine\Explorer\Desktops"
DPI_KEY = r"HKCU\Control Panel\Desktop"


def wine(*args, check=True):
    return subprocess.run([w.ARGS.wine_run, *args], check=check, capture_output=True, text=True, timeout=120)


def query(key, value):
    """A registry value's data as `reg query` prints it, or None."""
    fields = wine("reg", "query", key, "/v", value, check=False).stdout.split()
    return fields[-1] if value in fields else None


def restart_wine():
    """Ends every Wine process of the prefix, so that the next program starts
    Wine with the prefix's desktop size and DPI anew."""
    wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
    subprocess.run([wineserver, "-k"], check=False)
    subprocess.run([wineserver, "-w"], check=False)


def shoot(path):
    w.xdotool("mousemove", str(DESKTOP[0] - 5), str(DESKTOP[1] - 60))
    time.sleep(1.0)
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+0+0" % DESKTOP, path], check=True)
    print("wrote", path)


def run_at(dpi, out):
    wine("reg", "add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    restart_wine()
    w.probe(timeout=120)  # makes the desktop before the program starts
    program = subprocess.Popen([w.ARGS.wine_run, w.ARGS.program], cwd=w.ARGS.specimen_folder)
    try:
        window = w.wait_until("the main window", lambda: w.find_window("Ravelin", "ZAZADI"))
        w.xdotool("mousemove", str(window.x + 200), str(window.y + 200))
        dialogs = [("XML tag field output names", 32774, "screenshot-windows-%ddpi.png" % dpi)]
        if dpi == 120:
            dialogs.append(("Ravelin configuration", 110, "screenshot-windows-120dpi-configuration.png"))
        for title, button_id, name in dialogs:
            window = w.find_window("Ravelin", "ZAZADI")
            button = w.child(window, button_id)
            w.xdotool("mousemove", str(button.x + button.w // 2), str(button.y + button.h // 2), "click", "1")
            w.wait_until(title, lambda: w.find_window(title))
            shoot(os.path.join(out, name))
            w.xdotool("key", "Escape")
            w.wait_until(title + " to close", lambda: w.find_window(title) is None)
        w.xdotool("key", "alt+f")
        time.sleep(0.5)
        w.xdotool("key", "x")
        program.wait(timeout=30)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def main():
    parser = argparse.ArgumentParser()
    for option in ("--wine-run", "--program", "--probe", "--specimen-folder", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    for name in ("wine_run", "program", "probe", "specimen_folder", "out"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    w.ARGS = args

    appdata = wine("cmd", "/c", "echo %APPDATA%").stdout.strip()
    data = os.path.join(wine("winepath", "-u", appdata).stdout.strip(), "Quillet", "Tillbook")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    with open(os.path.join(data, "inventory.dat"), "wb") as f:
        f.write(w.inventory([(1, b"Tea"), (2, b"Biscuits")]))
    with open(os.path.join(data, "rv.cfg"), "wb") as f:
        f.write(w.settings_block(local_only=2, server="ftp.shop.example", user="shop"))

    old_size = query(DESKTOP_KEY, "Default")
    old_dpi = query(DPI_KEY, "LogPixels")
    wine("reg", "add", DESKTOP_KEY, "/v", "Default", "/d", "%dx%d" % DESKTOP, "/f")
    try:
        for dpi in (96, 120, 144):
            run_at(dpi, args.out)
    finally:
        if old_dpi:
            wine("reg", "add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(int(old_dpi, 0)), "/f")
        else:
            wine("reg", "delete", DPI_KEY, "/v", "LogPixels", "/f", check=False)
        if old_size:
            wine("reg", "add", DESKTOP_KEY, "/v", "Default", "/d", old_size, "/f")
        restart_wine()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
