"""What every benchmark of bench/ shares: timing our program against a
reference side by side, the statistics of the ratios, the build's tools, and
the summary that scripts/bench prints at the end.

A comparison runs ours and each reference once untimed (warm-up: the page
cache holds what they read, the files they replace exist), then in rounds:
every round runs each contender once, back to back, and the order alternates
from round to round (ours first, then ours last), so that a slow moment of
the machine, or the write-back one run leaves behind, falls on both sides
alike. Each round gives one ratio per reference (our time over its time in
the same round); the benchmark reports their median and their spread
(min..max over the rounds).

Beside each elapsed time the processor time is measured: user + system time
of the program and of every child process it waited for (wait4), threads
included. Where a server takes the upload, the server's processor time over
the same run is shown too (its process and the session processes it forks
and reaps, where they stay its children); the processor-time ratio of the
summary counts the client side only, since the server is the same for both
and would only dilute it.
"""
import argparse
import json
import os
import statistics
import sys
import tempfile
import time

SUMMARY_ENV = "RAVELIN_BENCH_SUMMARY"  # scripts/bench collects the rows here
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class BenchError(Exception):
    pass


# --- arguments and the build's tools ---------------------------------------

def arguments(description, default_rounds, extra=None, rounds_help=None):
    """The command line every benchmark takes: <build-dir> [--rounds N]
    [--only TEXT]. `extra(parser)` adds a benchmark's own options."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("build", help="the release build folder (build-release)")
    parser.add_argument("--rounds", type=int, default=default_rounds,
                        help="timed rounds of each comparison (default %s)" % (rounds_help or default_rounds))
    parser.add_argument("--only", default="",
                        help="run only the comparisons whose name contains this text")
    if extra:
        extra(parser)
    args = parser.parse_args()
    if args.rounds is not None and args.rounds < 1:
        parser.error("--rounds must be at least 1")
    args.build = os.path.abspath(args.build)
    return args


class Tools:
    """The programs of the release build the benchmarks run."""
    PATHS = {
        "ravelin_pass": "src/ravelin-pass/ravelin-pass",
        "make_inventory": "tools/make_inventory",
        "make_settings": "tools/make_settings",
        "export_bench": "bench/export_bench",
    }

    def __init__(self, build, *needed):
        self.build = build
        for name in needed:
            path = os.path.join(build, self.PATHS[name])
            if not os.access(path, os.X_OK):
                raise SystemExit("%s is missing: build the target %s of the release preset first"
                                 % (path, os.path.basename(path)))
            setattr(self, name, path)

    def inventory(self, path, records):
        """An inventory of `records` generated items (seed 1), left alone long
        enough ago that a pass reads it at once (a pass waits until an
        inventory has been left alone for a second)."""
        run([self.make_inventory, path, str(records), "1"])
        old = time.time() - 3600
        os.utime(path, (old, old))

    def settings(self, path, *options):
        run([self.make_settings, path] + [str(o) for o in options])


# --- one timed run -------------------------------------------------------------

_stderr_file = None


def run(argv):
    """Runs argv with standard output discarded; returns (seconds, processor
    seconds of it and its waited-for children). Raises BenchError with the
    program's error output when it fails."""
    global _stderr_file
    if _stderr_file is None:
        _stderr_file = tempfile.TemporaryFile()
    _stderr_file.seek(0)
    _stderr_file.truncate()
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_DUP2, _stderr_file.fileno(), 2)]
    start = time.perf_counter()
    try:
        pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    except OSError as e:
        raise BenchError("cannot start %s: %s" % (argv[0], e))
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        _stderr_file.seek(0)
        text = _stderr_file.read().decode(errors="replace").strip()
        raise BenchError("%s failed (exit %s)%s" % (" ".join(argv[:3]), os.waitstatus_to_exitcode(status),
                                                    ": " + text[-2000:] if text else ""))
    return elapsed, usage.ru_utime + usage.ru_stime


def peak_memory(argv):
    """The peak resident memory of one run of argv, in MiB, run untimed under
    GNU time. (The ru_maxrss wait4 gives for a child of this process would
    start from this Python process's own size: a process keeps the peak of
    the memory it had before its exec. GNU time forks the program from its
    own small image.)"""
    with tempfile.NamedTemporaryFile("r") as out:
        run(["/usr/bin/time", "-f", "%M", "-o", out.name] + list(argv))
        return int(out.read().split()[-1]) / 1024


def server_seconds(pid):
    """Processor seconds a server process has used so far, with the children
    it has reaped. Waits (up to 2 s) until the session processes it forked
    have ended, so that their time is in."""
    deadline = time.monotonic() + 2
    children = "/proc/%d/task/%d/children" % (pid, pid)
    while time.monotonic() < deadline:
        try:
            with open(children) as f:
                if not f.read().strip():
                    break
        except OSError:
            break
        time.sleep(0.01)
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    # utime, stime, cutime, cstime: fields 14..17 of the line, 12..15 after the name
    return sum(int(x) for x in fields[11:15]) / CLOCK_TICKS


# --- a comparison ----------------------------------------------------------------

class Contender:
    """A named side of a comparison: one or more commands run one after the
    other and timed together (e.g. cp, then curl). `processor_counted` is
    false for a program whose helper processes outlive it (their time never
    reaches wait4): its processor time is shown but no ratio of it."""

    def __init__(self, name, *commands, processor_counted=True):
        self.name = name
        self.commands = [list(map(str, c)) for c in commands]
        self.processor_counted = processor_counted

    def run(self, servers):
        before = [server_seconds(p) for p in servers]
        elapsed = cpu = 0.0
        for argv in self.commands:
            e, c = run(argv)
            elapsed, cpu = elapsed + e, cpu + c
        server = sum(server_seconds(p) for p in servers) - sum(before)
        return {"elapsed": elapsed, "cpu": cpu, "server": server}


def wanted(measure, only):
    """Whether --only lets the comparison `measure` run."""
    return only.lower() in measure.lower()


def compare(measure, ours, references, rounds, before=None, servers=(), check=None, note="", warm_up=True):
    """Times `ours` against each of `references` (Contenders) in `rounds`
    alternating rounds, after one warm-up run of each unless `warm_up` is
    false (where no cache can warm, as over a slow line); `before()` runs before
    every run (e.g. os.sync), `servers` are the pids of the servers whose
    processor time is shown, `check()` is called at the end (to compare what
    arrived), `note` (a text, or a function giving it after the runs) is
    printed beside the name. Prints the result and adds one summary row per
    reference."""
    contenders = [ours] + list(references)
    for c in contenders if warm_up else ():
        if before:
            before()
        c.run(servers)
    samples = {c.name: [] for c in contenders}
    for r in range(rounds):
        for c in (contenders if r % 2 == 0 else contenders[::-1]):
            if before:
                before()
            samples[c.name].append(c.run(servers))
    if check:
        check()

    note = note() if callable(note) else note
    print(measure + (" (%s)" % note if note else ""))
    for c in contenders:
        s = samples[c.name]
        elapsed = [x["elapsed"] for x in s]
        line = "  %-22s %s   processor %s%s" % (c.name, spread_text(elapsed, seconds_text),
                                                seconds_text(statistics.median(x["cpu"] for x in s)),
                                                "" if c.processor_counted else " (not all counted)")
        if servers:
            line += " + server %s" % seconds_text(statistics.median(x["server"] for x in s))
        print(line)
    for ref in references:
        mine, theirs = samples[ours.name], samples[ref.name]
        ratios = [a["elapsed"] / b["elapsed"] for a, b in zip(mine, theirs)]
        cpu = both = None
        if ref.processor_counted:
            cpu = ratio_median([a["cpu"] for a in mine], [b["cpu"] for b in theirs])
            both = ratio_median([a["cpu"] + a["server"] for a in mine],
                                [b["cpu"] + b["server"] for b in theirs])
        text = "  %s / %s = %s; processor %s" % (ours.name, ref.name, spread_text(ratios, ratio_text),
                                                 ratio_text(cpu))
        if servers:
            text += " (with the server's: %s)" % ratio_text(both)
        print(text)
        add_summary_row(measure + " / " + ref.name, ratios=ratios, cpu=cpu)
    sys.stdout.flush()
    return samples


def ratio_median(a, b):
    pairs = [x / y for x, y in zip(a, b) if y > 0]
    return statistics.median(pairs) if pairs else None


def seconds_text(s):
    return "%.0f ms" % (s * 1000) if s < 10 else "%.1f s" % s


def ratio_text(r):
    return "-" if r is None else "%.2f" % r


def spread_text(values, fmt):
    text = fmt(statistics.median(values))
    if len(values) > 1:
        text += " (%s..%s, %d)" % (fmt(min(values)), fmt(max(values)), len(values))
    return text


# --- the summary -------------------------------------------------------------------

def add_summary_row(measure, ratios=None, cpu=None, value=None):
    """One row of the table scripts/bench prints: a ratio with its spread and
    processor-time ratio, or a plain value (e.g. a peak memory)."""
    path = os.environ.get(SUMMARY_ENV)
    if not path:
        return
    row = {"measure": measure}
    if ratios:
        row.update(ratio=statistics.median(ratios), low=min(ratios), high=max(ratios), n=len(ratios), cpu=cpu)
    if value is not None:
        row["value"] = value
    with open(path, "a") as f:
        f.write(json.dumps(row) + "\n")


def print_table(path):
    """The summary rows as one Markdown table, as the README quotes it."""
    rows = []
    if os.path.exists(path):
        with open(path) as f:
            rows = [json.loads(line) for line in f if line.strip()]
    cells = [("measure", "ratio", "spread (min..max, rounds)", "processor")]
    for r in rows:
        if "value" in r:
            cells.append((r["measure"], r["value"], "", ""))
        else:
            cells.append((r["measure"], "%.2f" % r["ratio"], "%.2f..%.2f (%d)" % (r["low"], r["high"], r["n"]),
                          ratio_text(r["cpu"])))
    widths = [max(len(row[i]) for row in cells) for i in range(4)]
    align = ["<", ">", "<", ">"]

    def line(row):
        return "| " + " | ".join("%*s" % (w if a == ">" else -w, c) for c, w, a in zip(row, widths, align)) + " |"
    print(line(cells[0]))
    print("|" + "|".join(("-" * (w + 1) + ":") if a == ">" else "-" * (w + 2) for w, a in zip(widths, align)) + "|")
    for row in cells[1:]:
        print(line(row))
    print("\nratio: our elapsed time over the reference's, the median of the rounds' ratios; processor: the"
          " same for the user+system time of the client programs and the children they wait for (servers"
          " not counted; '-' where not all of it reaches the benchmark)")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--table":
        print_table(sys.argv[2])
    else:
        sys.exit("usage: benchlib.py --table SUMMARY-FILE")
