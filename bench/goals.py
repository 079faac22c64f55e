#!/usr/bin/env python3
"""Sets each speed and memory goal beside its figure from the benchmark programs' JSON results.

    goals.py RESULTS...   each RESULTS is the --benchmark_out file of one <program>.json

Every figure is worked out from those files. A time goal is judged by processor time, which the
load of a shared machine disturbs much less than the time that passes, of the quickest repetition;
the wall-clock figure is printed beside it where the program measured one. Answers 1 when a file cannot be read, else 0,
whether or not every goal is met.
"""

import json
import sys
from dataclasses import dataclass
from pathlib import Path

SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


class NoFigure(Exception):
    """The runs hold no figure for a goal, for the reason given."""


class Results:
    """The runs of every program, by program and by benchmark name without its options."""

    def __init__(self, paths):
        self.runs = {}
        for path in paths:
            program = Path(path).stem
            with open(path, encoding="utf-8") as file:
                for run in json.load(file)["benchmarks"]:
                    self.runs.setdefault((program, base_name(run)), []).append(run)

    def run(self, program, name):
        """The one run of a benchmark, aggregates left aside."""
        runs = self.repetitions(program, name)
        if len(runs) > 1:
            raise NoFigure("repeated")
        return runs[0]

    def repetitions(self, program, name):
        runs = [run for run in self.runs.get((program, name), ()) if run["run_type"] == "iteration"]
        if not runs:
            raise NoFigure("not run")
        failed = [run for run in runs if run.get("error_occurred")]
        if failed:
            raise NoFigure("failed: " + failed[0].get("error_message", ""))
        return runs

    def seconds(self, program, name):
        """The wall-clock and the processor seconds of one iteration, each of the quickest
        repetition, which other work on the machine has disturbed least."""
        runs = self.repetitions(program, name)
        unit = SECONDS_PER_UNIT[runs[0]["time_unit"]]
        # A program that runs others counts their processor time itself.
        processor = [run["processor_ms"] / 1e3 if "processor_ms" in run else run["cpu_time"] * unit
                     for run in runs]
        return min(run["real_time"] for run in runs) * unit, min(processor)


def base_name(run):
    """"List/smartphone/500/iterations:1/repeats:5/real_time" gives "List/smartphone/500"."""
    name = run.get("run_name", run["name"])
    options = ("real_time", "process_time", "manual_time")
    return "/".join(part for part in name.split("/") if ":" not in part and part not in options)


class TimeGoal:
    """A ratio of times, at most the limit."""

    def shown(self, figure):
        return f"{figure:.2f}x"

    def met(self, figure):
        return figure <= self.limit

    def bound(self):
        return f"at most {self.limit:g}x"


@dataclass
class Ratio(TimeGoal):
    """The time of one benchmark over that of a reference."""

    program: str
    measured: str
    reference: str
    limit: float

    def measure(self, results):
        wall, processor = results.seconds(self.program, self.measured)
        reference_wall, reference_processor = results.seconds(self.program, self.reference)
        return processor / reference_processor, wall / reference_wall


@dataclass
class Counter(TimeGoal):
    """A ratio that the program has worked out itself, in processor time."""

    program: str
    benchmark: str
    counter: str
    limit: float

    def measure(self, results):
        run = results.run(self.program, self.benchmark)
        if self.counter not in run:
            raise NoFigure("no counter " + self.counter)
        return run[self.counter], None


@dataclass
class Peak:
    """The benchmark process's largest resident size so far, in MiB, below the limit."""

    program: str
    benchmark: str
    limit: float

    def measure(self, results):
        return Counter(self.program, self.benchmark, "peak_MiB", self.limit).measure(results)

    def shown(self, figure):
        return f"{figure:.0f} MiB"

    def met(self, figure):
        return figure < self.limit

    def bound(self):
        return f"below {self.limit:g} MiB"


def tenfold(program, benchmark, smaller):
    """Ten times the items at most twelve times the time."""
    return Ratio(program, f"{benchmark}/{smaller * 10}", f"{benchmark}/{smaller}", 12)


# (issues, what is measured, how)
GOALS = [
    ("4, 5", "contacts, feature phone: listing 5,000 / 500",
     tenfold("contacts_bench", "List/feature_phone", 500)),
    ("4, 5", "contacts, feature phone: reading 5,000 from the database / 500",
     tenfold("contacts_bench", "Read/feature_phone_database", 500)),
    ("4, 5", "contacts, feature phone: reading 5,000 from the phone / 500",
     tenfold("contacts_bench", "Read/feature_phone", 500)),
    ("4, 5", "contacts, feature phone: committing 5,000 / 500",
     tenfold("contacts_bench", "Commit/feature_phone", 500)),
    ("4, 5", "contacts, smartphone: listing 5,000 / 500",
     tenfold("contacts_bench", "List/smartphone", 500)),
    ("4, 5", "contacts, smartphone: listing 50,000 / 5,000",
     tenfold("contacts_bench", "List/smartphone", 5_000)),
    ("4, 5", "contacts, smartphone: reading 5,000 from the database / 500",
     tenfold("contacts_bench", "Read/smartphone_database", 500)),
    ("4, 5", "contacts, smartphone: reading 50,000 from the database / 5,000",
     tenfold("contacts_bench", "Read/smartphone_database", 5_000)),
    ("4, 5", "contacts, smartphone: reading 5,000 from the phone / 500",
     tenfold("contacts_bench", "Read/smartphone", 500)),
    ("4, 5", "contacts, smartphone: reading 50,000 from the phone / 5,000",
     tenfold("contacts_bench", "Read/smartphone", 5_000)),
    ("4, 5", "contacts, smartphone: committing 5,000 / 500",
     tenfold("contacts_bench", "Commit/smartphone", 500)),
    ("4, 5", "contacts, smartphone: committing 50,000 / 5,000",
     tenfold("contacts_bench", "Commit/smartphone", 5_000)),
    ("4", "the simulator's share: mirroring 5,000 contacts / 500",
     tenfold("phone_database_bench", "MirrorContacts", 500)),
    ("4", "the simulator's share: mirroring 50,000 contacts / 5,000",
     tenfold("phone_database_bench", "MirrorContacts", 5_000)),
    ("6", "checking a backup of 256 MiB of photos / a plain loop of one table step a byte",
     Counter("backup_bench", "Photos", "check / loop", 1.1)),
    ("6", "backing up 256 MiB of photos / (tar cf + that loop)",
     Counter("backup_bench", "Photos", "backup / (tar + loop)", 1.25)),
    ("6", "backing up 20,000 small files / 2,000",
     Counter("backup_bench", "SmallFiles", "backup 20,000 / 2,000", 12)),
    ("6", "restoring 20,000 small files / 2,000",
     Counter("backup_bench", "SmallFiles", "restore 20,000 / 2,000", 12)),
    ("6", "peak of backing up, checking and restoring a file of 1 GiB",
     Peak("backup_bench", "HugeFile", limit=64)),
    ("7", "sync, nothing to do, 50,000 files in 500 folders / unison -batch -times",
     Ratio("folder_sync_bench", "NothingToDo/qvapi/50000/500", "NothingToDo/unison/50000/500", 1)),
    ("22", "sync, nothing to do, 50,000 files in 500 folders / rsync -a",
     Ratio("folder_sync_bench", "NothingToDo/qvapi/50000/500", "NothingToDo/rsync/50000/500", 1)),
    ("7, 22", "sync, first run, 50,000 files in 500 folders / rsync -a",
     Ratio("folder_sync_bench", "FirstRun/qvapi/50000/500", "FirstRun/rsync/50000/500", 1.1)),
    ("7", "sync, first run, 50,000 files in 500 folders / 5,000 in 50",
     Ratio("folder_sync_bench", "FirstRun/qvapi/50000/500", "FirstRun/qvapi/5000/50", 12)),
    ("7", "sync, first run, 50,000 files in one folder / 5,000",
     Ratio("folder_sync_bench", "FirstRun/qvapi/50000/1", "FirstRun/qvapi/5000/1", 12)),
    ("7", "sync, nothing to do, 50,000 files in 500 folders / 5,000 in 50",
     Ratio("folder_sync_bench", "NothingToDo/qvapi/50000/500", "NothingToDo/qvapi/5000/50", 12)),
    ("7, 22", "sync, nothing to do, 50,000 files in one folder / 5,000",
     Ratio("folder_sync_bench", "NothingToDo/qvapi/50000/1", "NothingToDo/qvapi/5000/1", 11)),
    ("7, 22", "peak of synchronising 50,000 files",
     Peak("folder_sync_bench", "NothingToDo/qvapi/50000/500", limit=100)),
    ("8", "export: finding, fetching and logging 20,000 files / 2,000",
     tenfold("file_export_bench", "Export/fetch_all", 2_000)),
    ("8", "export: a second find that skips 20,000 files by the log / 2,000",
     tenfold("file_export_bench", "Export/skip_all", 2_000)),
    ("9", "calendar, feature phone: listing 5,000 / 500",
     tenfold("kel_calendar_bench", "List", 500)),
    ("9", "calendar, feature phone: reading 5,000 from the database / 500",
     tenfold("kel_calendar_bench", "Read/database", 500)),
    ("9", "calendar, feature phone: reading 5,000 from the phone / 500",
     tenfold("kel_calendar_bench", "Read/phone", 500)),
    ("9", "calendar, smartphone: listing 5,000 / 500",
     tenfold("mav_calendar_bench", "List/calendar", 500)),
    ("9", "calendar, smartphone: reading 5,000 from the database / 500",
     tenfold("mav_calendar_bench", "Read/calendar_database", 500)),
    ("9", "calendar, smartphone: reading 5,000 from the phone / 500",
     tenfold("mav_calendar_bench", "Read/calendar", 500)),
    ("9", "notes, smartphone: listing 5,000 / 500",
     tenfold("mav_calendar_bench", "List/notes", 500)),
    ("9", "notes, smartphone: reading 5,000 / 500",
     tenfold("mav_calendar_bench", "Read/notes", 500)),
    ("10", "SMS by numbered requests: listing 5,000 / 500", tenfold("sms_bench", "List", 500)),
    ("10", "SMS by numbered requests: reading 5,000 / 500", tenfold("sms_bench", "Read", 500)),
    ("10", "SMS as files: listing 5,000 / 500", tenfold("file_messages_bench", "List", 500)),
    ("10", "SMS as files: reading 5,000 / 500", tenfold("file_messages_bench", "Read", 500)),
    ("10", "SMS, smartphone: listing and reading 5,000 / 500",
     tenfold("messages_bench", "ListAndReadSms", 500)),
    ("10", "MMS, smartphone: listing and reading 5,000 / 500",
     tenfold("messages_bench", "ListAndReadMms", 500)),
    ("11", "bookmarks, feature phone: committing 3,000 / 300",
     tenfold("bookmarks_bench", "Commit", 300)),
    ("11", "bookmarks, feature phone: listing 3,000 / 300",
     tenfold("bookmarks_bench", "List", 300)),
    ("11", "bookmarks, smartphone: a tree of 3,000 folders / 300",
     tenfold("bookmarks_bench", "Folders", 300)),
    ("12", "backup of 10,000 contacts in 100 groups / 1,000, pauses left out",
     Counter("content_type_bench", "ContactsInGroups", "backup 10,000 / 1,000", 12)),
    ("12", "restore of 10,000 contacts in 100 groups / 1,000, pauses left out",
     Counter("content_type_bench", "ContactsInGroups", "restore 10,000 / 1,000", 12)),
    ("12", "item find in 10,000 contacts in 100 groups / 1,000",
     Counter("content_type_bench", "ContactsInGroups", "find 10,000 / 1,000", 12)),
    ("13", "feature phone round trip: 5,000 contacts / 500",
     Counter("backup_bench", "FeaturePhoneItems", "contacts 5,000 / 500", 12)),
    ("13", "feature phone round trip: 5,000 folder files / 500",
     Counter("backup_bench", "FeaturePhoneItems", "folder files 5,000 / 500", 12)),
    ("14", "smartphone round trip: 10,000 listed files / 1,000",
     Counter("backup_bench", "ManyFilesAndOwners", "listed files 10,000 / 1,000", 12)),
    ("14", "smartphone round trip: 10,000 public files / 1,000",
     Counter("backup_bench", "ManyFilesAndOwners", "public files 10,000 / 1,000", 12)),
    ("14", "smartphone round trip: 10,000 data owners / 1,000",
     Counter("backup_bench", "ManyFilesAndOwners", "owners 10,000 / 1,000", 12)),
    ("14", "peak of a round trip of one owner's 256 MiB of data",
     Peak("backup_bench", "HugeOwner", limit=96)),
]


def goal_rows(results):
    for issues, text, goal in GOALS:
        goal_text = f"{text}, {goal.bound()}"
        try:
            figure, wall = goal.measure(results)
        except NoFigure as reason:
            yield issues, goal_text, "", "", str(reason)
            continue
        yield (issues, goal_text, goal.shown(figure), "" if wall is None else goal.shown(wall),
               "met" if goal.met(figure) else "MISSED")


def main(paths):
    try:
        results = Results(paths)
    except (OSError, ValueError, KeyError) as error:
        print(f"goals.py: {error}", file=sys.stderr)
        return 1
    rows = [("issue", "goal", "measured", "wall", "result")] + list(goal_rows(results))
    widths = [max(len(row[column]) for row in rows) for column in range(len(rows[0]))]
    for row in rows[:1] + [tuple("-" * width for width in widths)] + rows[1:]:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    verdicts = [row[4] for row in rows[1:]]
    met, missed = verdicts.count("met"), verdicts.count("MISSED")
    print(f"\n{met} met, {missed} missed, {len(verdicts) - met - missed} without a figure.")
    print("A time is judged in processor time, by the quickest repetition; \"wall\" is the same")
    print("ratio in wall-clock time.")
    print("A peak is the benchmark process's largest resident size, the simulator's included.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
